// The throttled message pump.
#include "base/message_pump.h"

#include "base/front_end.h"
#include "os/os.h"

// Clears `started` so the next pumpIfDue takes a fresh first tick and the quiet period starts
// over.
void pumpReset(MessagePump* pump) {
  pump->started = false;
  pump->firstTick = 0;
  pump->quietMs = PUMP_QUIET_MS;
}

bool pumpIfDue(MessagePump* pump) {
  const uint32_t now = osTickCount();
  if (!pump->started) {
    pump->started = true;
    pump->firstTick = now;
  }
  // Unsigned subtraction keeps this test right even when the tick count wraps between the first
  // call and now.
  if (now - pump->firstTick < pump->quietMs) return true;
  if (cancelState() != 0) return false;
  pumpOneMessage();
  return true;
}
