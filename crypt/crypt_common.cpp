// The shared reject reason and the secret wipe of crypt_common.h.
#include "crypt/crypt_common.h"

CryptReject cryptLastReject = CRYPT_ACCEPTED;

void wipeSecret(void* block, size_t size) {
  // Writes through a volatile pointer are observable behaviour, so they survive even when
  // the buffer is never read again.
  volatile uint8_t* bytes = static_cast<volatile uint8_t*>(block);
  while (size-- != 0) *bytes++ = 0;
}
