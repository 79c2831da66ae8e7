// What the cipher code shares: the one way it turns away unusable input (so a test can tell
// which check fired), and wiping of buffers that held passwords or keys.
#pragma once

#include "base/types.h"

// Why a crypt routine last declined its input. Only tests read it; callers see the
// documented result of each routine.
enum CryptReject {
  CRYPT_ACCEPTED = 0,
  CRYPT_REJECT_NO_INPUT,        // null data pointer
  CRYPT_REJECT_NO_LENGTH,       // length zero or negative
  CRYPT_REJECT_EMPTY_PASSWORD,  // no password: the cipher keeps its key
  CRYPT_REJECT_NO_KEY,          // the caller's data is too old to carry a key
};

// The reason of the most recent rejection; never reset by an accepted call.
extern CryptReject cryptLastReject;

// Every check on input from outside goes through this: when `condition` fails the reason is
// recorded and the function returns `result` (write CRYPT_VOID for a void function).
#define CRYPT_REQUIRE(condition, reason, ...) \
  do {                                       \
    if (!(condition)) {                      \
      cryptLastReject = (reason);            \
      return __VA_ARGS__;                    \
    }                                        \
  } while (false)
#define CRYPT_VOID

// Overwrites `size` bytes with zeros in a way the compiler may not drop as a dead store.
void wipeSecret(void* block, size_t size);
