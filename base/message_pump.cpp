// The throttled message pump.
#include "base/message_pump.h"

#include "base/front_end.h"
#include "os/os.h"

// The pump stays quiet for this long after the first call.
const uint32_t PUMP_QUIET_MS = 100;

void pumpReset(MessagePump* pump) {
  pump->started = false;
  pump->firstTick = 0;
}

bool pumpIfDue(MessagePump* pump) {
  const uint32_t now = osTickCount();
  if (!pump->started) {
    pump->started = true;
    pump->firstTick = now;
  }
  if (now - pump->firstTick <= PUMP_QUIET_MS) return true;
  if (cancelState() != 0) return false;
  pumpOneMessage();
  return true;
}
