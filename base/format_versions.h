// The versions of the archive format that the writer, the reader, the decoder and the
// decryption must agree on. An entry's unpack version is the format version times ten.
#pragma once

#include "base/types.h"

// Compressed data this program decodes; the two differ only in how a password becomes a
// key, so the decoder takes both.
const uint8_t UNPACK_VERSION_29 = 29;
const uint8_t UNPACK_VERSION_36 = 36;
// What the writer records for stored entries.
const uint8_t STORED_UNPACK_VERSION = 20;

// Encryption: entries of versions before this carry no key derived from the password.
const uint8_t FIRST_KEYED_VERSION = UNPACK_VERSION_29;
// From this version on (of an entry, or the main block's cryptVersion) keys come from the
// newer key derivation.
const uint8_t NEWER_CRYPT_VERSION = UNPACK_VERSION_36;
// The newest key scheme this program knows; a main block asking for a newer one is refused.
const uint8_t NEWEST_CRYPT_VERSION = UNPACK_VERSION_36;
