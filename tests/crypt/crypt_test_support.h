// Helpers shared by the crypt tests: byte strings from hex text or a fixed sequence, and
// readable comparisons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// Published AES-128 answers, used by the decryption and the encryption tests alike.
// FIPS-197 appendix C.1.
inline const char* const FIPS_KEY = "000102030405060708090a0b0c0d0e0f";
inline const char* const FIPS_PLAIN = "00112233445566778899aabbccddeeff";
inline const char* const FIPS_CIPHER = "69c4e0d86a7b0430d8cdb78070b4c55a";
// NIST SP 800-38A F.2.1 / F.2.2 (CBC-AES128), four blocks.
inline const char* const CBC_KEY = "2b7e151628aed2a6abf7158809cf4f3c";
inline const char* const CBC_IV = "000102030405060708090a0b0c0d0e0f";
inline const char* const CBC_PLAIN =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
inline const char* const CBC_CIPHER =
    "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
    "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7";

// Bytes from a linear congruential sequence: the same for the same seed on every system.
inline Bytes pseudoRandomBytes(size_t size, uint32_t seed) {
  Bytes data(size);
  for (uint8_t& b : data) {
    seed = seed * 1103515245 + 12345;
    b = uint8_t(seed >> 16);
  }
  return data;
}

inline Bytes fromHex(const std::string& hex) {
  Bytes bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

inline std::string toHex(const uint8_t* data, size_t size) {
  static const char DIGITS[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += DIGITS[data[i] >> 4];
    text += DIGITS[data[i] & 15];
  }
  return text;
}

inline std::string toHex(const Bytes& bytes) { return toHex(bytes.data(), bytes.size()); }
