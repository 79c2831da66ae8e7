// What the compiler calls for 64-bit division in the module's 32-bit build, which has no
// instruction for it. The compiler's own library brings unwinding tables along with its
// routines; these few lines do not. Divisions are rare here (sizes, times, percentages),
// so bit by bit is fast enough. Only the module links this file.
#include "base/types.h"

extern "C" {

static uint64_t divideWithRemainder(uint64_t dividend, uint64_t divisor, uint64_t* remainder) {
  uint64_t quotient = 0;
  uint64_t rest = 0;
  for (int bit = 63; bit >= 0; --bit) {
    // With a divisor above 2^63 the shifted rest can need 65 bits; the bit shifted out
    // then means it exceeds the divisor, and the subtraction wraps to the right value.
    const bool overflow = rest >> 63 != 0;
    rest = rest << 1 | (dividend >> bit & 1);
    if (overflow || rest >= divisor) {
      rest -= divisor;
      quotient |= uint64_t(1) << bit;
    }
  }
  *remainder = rest;
  return quotient;
}

uint64_t __udivmoddi4(uint64_t dividend, uint64_t divisor, uint64_t* remainder) {
  uint64_t rest;
  const uint64_t quotient = divideWithRemainder(dividend, divisor, &rest);
  if (remainder != nullptr) *remainder = rest;
  return quotient;
}

uint64_t __udivdi3(uint64_t dividend, uint64_t divisor) {
  uint64_t remainder;
  return divideWithRemainder(dividend, divisor, &remainder);
}

uint64_t __umoddi3(uint64_t dividend, uint64_t divisor) {
  uint64_t remainder;
  divideWithRemainder(dividend, divisor, &remainder);
  return remainder;
}

// Truncates toward zero, as the language's division does.
int64_t __divdi3(int64_t dividend, int64_t divisor) {
  const bool negative = (dividend < 0) != (divisor < 0);
  const uint64_t magnitude = __udivdi3(dividend < 0 ? 0 - uint64_t(dividend) : uint64_t(dividend),
                                       divisor < 0 ? 0 - uint64_t(divisor) : uint64_t(divisor));
  return negative ? int64_t(0 - magnitude) : int64_t(magnitude);
}

int64_t __moddi3(int64_t dividend, int64_t divisor) { return dividend - __divdi3(dividend, divisor) * divisor; }

}  // extern "C"
