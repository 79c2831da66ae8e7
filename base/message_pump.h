// The throttled message pump of long operations: the window of the program stays responsive
// and can take a cancel request while data moves, without looking for messages on every
// small read or write. One pump belongs to one run and starts quiet with it.
#pragma once

#include "base/types.h"

struct MessagePump {
  bool started;  // the first call has been made
  uint32_t firstTick;  // osTickCount of the first call
};

// Quiet again, as at the start of a run.
void pumpReset(MessagePump* pump);
// Nothing within 100 ms of the first call, so short runs never process window messages in
// the middle of their data. After that: false when the user has cancelled, else processes
// one pending window message and returns true.
bool pumpIfDue(MessagePump* pump);
