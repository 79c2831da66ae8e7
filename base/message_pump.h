// The throttled message pump of long operations: the window of the program stays responsive
// and can take a cancel request while data moves, without looking for messages on every
// small read or write. One pump belongs to one run and starts quiet with it.
#pragma once

#include "base/types.h"

// The pump stays quiet for this long after its first call.
const uint32_t PUMP_QUIET_MS = 100;

struct MessagePump {
  bool started;  // the first call has been made
  uint32_t firstTick;  // osTickCount of the first call
  uint32_t quietMs;  // PUMP_QUIET_MS; a test that cancels mid-stream sets 0
};

// Quiet again, as at the start of a run.
void pumpReset(MessagePump* pump);
// Nothing within quietMs of the first call, so short runs never process window messages in
// the middle of their data. After that: false when the user has cancelled, else processes
// one pending window message and returns true.
bool pumpIfDue(MessagePump* pump);
