// Our password key derivation and AES-128-CBC decryption next to OpenSSL's libcrypto doing
// the same work in the same run: the same SHA-1 input stream (so the same number of
// compressions) and the same 32 KiB CBC buffers. Every iteration checks its result. At the
// end each "ours" benchmark is divided by its "openssl" twin.
//
// OpenSSL picks its fastest code for the CPU (SHA and AES instructions when present). To
// compare against its other paths, mask CPU features in the environment:
//   OPENSSL_ia32cap="~0:~0x20000000"                      no SHA instructions (SSSE3/AVX2 SHA-1)
//   OPENSSL_ia32cap="~0x200000000000000"                  no AES-NI (vector-permute AES)
//   OPENSSL_ia32cap="~0x200020000000000:~0x20000020"      integer code only: no AES-NI, SSSE3,
//                                                         AVX2 or SHA instructions
#define OPENSSL_SUPPRESS_DEPRECATED  // the plain SHA1_* calls are the closest peer
#include <benchmark/benchmark.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "crypt/aes_decryptor.h"
#include "crypt/key_derivation.h"
#include "pack/aes_encryptor.h"

namespace {

const uint32_t ROUNDS = 0x40000;
const uint32_t IV_INTERVAL = ROUNDS / 16;
const uint8_t SALT[CRYPT_SALT_SIZE] = {0x3A, 0x91, 0x05, 0xC7, 0x6E, 0x22, 0xF4, 0x18};
// The packed stream decrypts its input buffer of this size at a time.
const size_t CBC_BUFFER = 32768;

struct KeyCase {
  const char* name;
  std::u16string password;
  bool salted;
};

const KeyCase KEY_CASES[] = {
    {"8 chars + salt", u"password", true},
    {"40 chars", u"0123456789abcdefghijklmnopqrstuvwxyzABCD", false},
};

std::vector<uint8_t> rawBytes(const KeyCase& c) {
  std::vector<uint8_t> raw;
  for (const char16_t unit : c.password) {
    raw.push_back(uint8_t(unit));
    raw.push_back(uint8_t(unit >> 8));
  }
  if (c.salted) raw.insert(raw.end(), SALT, SALT + CRYPT_SALT_SIZE);
  return raw;
}

struct KeyIv {
  uint8_t key[AES_KEY_SIZE];
  uint8_t iv[AES_BLOCK_SIZE];
  bool operator==(const KeyIv& o) const { return memcmp(this, &o, sizeof(*this)) == 0; }
};

KeyIv deriveOurs(const KeyCase& c, bool newScheme) {
  const std::basic_string<WideChar> units(c.password.begin(), c.password.end());
  KeyIv result;
  deriveKeyFromUnits(units.data(), int(units.size()), c.salted ? SALT : nullptr, newScheme, result.key,
                     result.iv);
  return result;
}

// The newer scheme hashes a plain stream, which libcrypto's SHA-1 computes as is.
KeyIv deriveOpenSsl(const std::vector<uint8_t>& raw) {
  KeyIv result;
  SHA_CTX hash;
  SHA1_Init(&hash);
  uint8_t digest[SHA_DIGEST_LENGTH];
  for (uint32_t i = 0; i < ROUNDS; ++i) {
    SHA1_Update(&hash, raw.data(), raw.size());
    const uint8_t number[3] = {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16)};
    SHA1_Update(&hash, number, 3);
    if (i % IV_INTERVAL == 0) {
      SHA_CTX copy = hash;
      SHA1_Final(digest, &copy);
      result.iv[i / IV_INTERVAL] = digest[SHA_DIGEST_LENGTH - 1];
    }
  }
  SHA1_Final(digest, &hash);
  for (int i = 0; i < AES_KEY_SIZE; ++i) result.key[i] = digest[(i & ~3) + 3 - (i & 3)];
  return result;
}

double compressionsPerDerivation(size_t rawLength) {
  const double hashed = double(ROUNDS) * double(rawLength + 3);
  // Whole blocks of the stream, plus the padding block of each of the 17 finals.
  return hashed / 64 + 17;
}

void keyDerivationOurs(benchmark::State& state, const KeyCase* c, bool newScheme) {
  const KeyIv expected = deriveOpenSsl(rawBytes(*c));
  for (auto _ : state) {
    const KeyIv got = deriveOurs(*c, newScheme);
    benchmark::DoNotOptimize(got);
    if (newScheme && !(got == expected)) state.SkipWithError("key differs from libcrypto's");
  }
  state.counters["compressions"] = compressionsPerDerivation(rawBytes(*c).size());
}

void keyDerivationOpenSsl(benchmark::State& state, const KeyCase* c) {
  const std::vector<uint8_t> raw = rawBytes(*c);
  const KeyIv expected = deriveOurs(*c, true);
  for (auto _ : state) {
    const KeyIv got = deriveOpenSsl(raw);
    benchmark::DoNotOptimize(got);
    if (!(got == expected)) state.SkipWithError("key differs from ours");
  }
  state.counters["compressions"] = compressionsPerDerivation(raw.size());
}

// ---- AES-128-CBC decryption ------------------------------------------------------------------

struct CbcFixture {
  uint8_t key[AES_KEY_SIZE];
  uint8_t iv[AES_BLOCK_SIZE];
  std::vector<uint8_t> plain;
  std::vector<uint8_t> cipher;
};

const CbcFixture& cbcFixture() {
  static const CbcFixture fixture = [] {
    CbcFixture f;
    for (int i = 0; i < AES_KEY_SIZE; ++i) f.key[i] = uint8_t(i * 29 + 1);
    for (int i = 0; i < AES_BLOCK_SIZE; ++i) f.iv[i] = uint8_t(i * 13 + 7);
    f.plain.resize(CBC_BUFFER);
    for (size_t i = 0; i < CBC_BUFFER; ++i) f.plain[i] = uint8_t(i * 131 + (i >> 9));
    f.cipher = f.plain;
    AesEncryptor encryptor;
    setupEncryptor(&encryptor, f.key, f.iv);
    encryptInPlace(&encryptor, f.cipher.data(), f.cipher.size());
    return f;
  }();
  return fixture;
}

void cbcDecryptOurs(benchmark::State& state) {
  const CbcFixture& f = cbcFixture();
  AesDecryptor cipher;
  aesInit(&cipher);
  aesSetup(&cipher, f.key, f.iv);
  std::vector<uint8_t> out(CBC_BUFFER);
  for (auto _ : state) {
    memcpy(cipher.chain, f.iv, AES_BLOCK_SIZE);
    decryptCbc(&cipher, f.cipher.data(), int32_t(CBC_BUFFER), out.data());
    if (memcmp(out.data(), f.plain.data(), CBC_BUFFER) != 0) state.SkipWithError("wrong plaintext");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(CBC_BUFFER));
}

void cbcDecryptOpenSsl(benchmark::State& state) {
  const CbcFixture& f = cbcFixture();
  EVP_CIPHER_CTX* const context = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(context, EVP_aes_128_cbc(), nullptr, f.key, f.iv);
  EVP_CIPHER_CTX_set_padding(context, 0);
  std::vector<uint8_t> out(CBC_BUFFER);
  for (auto _ : state) {
    EVP_DecryptInit_ex(context, nullptr, nullptr, nullptr, f.iv);
    int written = 0;
    EVP_DecryptUpdate(context, out.data(), &written, f.cipher.data(), int(CBC_BUFFER));
    if (size_t(written) != CBC_BUFFER || memcmp(out.data(), f.plain.data(), CBC_BUFFER) != 0) {
      state.SkipWithError("wrong plaintext");
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(CBC_BUFFER));
  EVP_CIPHER_CTX_free(context);
}

// ---- Ratios ---------------------------------------------------------------------------------

// Prints the usual table and remembers CPU times by name, so that each "ours" benchmark can
// be divided by its "openssl" twin afterwards.
// The benchmark's name without the run settings the library appends ("/min_time:...").
std::string shortName(const std::string& name) {
  const size_t settings = name.find("/min_time:");
  const size_t aggregate = name.rfind('_');
  if (settings == std::string::npos || aggregate == std::string::npos) return name;
  return name.substr(0, settings) + name.substr(aggregate);
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (!run.error_occurred) cpuTimes[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
  }

  // One line per "ours" benchmark with a twin: the fastest repetitions and the medians.
  void printRatios() const {
    for (const auto& [name, ours] : cpuTimes) {
      const size_t at = name.find("/ours");
      const bool isCompared = name.find("_min") != std::string::npos || name.find("_median") != std::string::npos;
      if (at == std::string::npos || !isCompared) continue;
      std::string twin = name;
      twin.replace(at, 5, "/openssl");
      const auto found = cpuTimes.find(twin);
      if (found == cpuTimes.end()) continue;
      printf("%-45s ours / openssl = %.2f\n", shortName(name).c_str(), ours / found->second);
    }
  }

 private:
  std::map<std::string, double> cpuTimes;
};

// Shared machines are noisy: each benchmark is repeated, and the fastest repetition (the
// one least disturbed) is the figure the ratios compare first.
const int REPETITIONS = 5;
const double MIN_SECONDS = 0.2;

double fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

benchmark::internal::Benchmark* repeated(benchmark::internal::Benchmark* b) {
  return b->Repetitions(REPETITIONS)->MinTime(MIN_SECONDS)->ReportAggregatesOnly(true)->ComputeStatistics(
      "min", fastest);
}

void registerBenchmarks() {
  for (const KeyCase& c : KEY_CASES) {
    const std::string base = std::string("KeyDerivation/") + c.name;
    repeated(benchmark::RegisterBenchmark((base + "/ours").c_str(), keyDerivationOurs, &c, true))
        ->Unit(benchmark::kMillisecond);
    repeated(benchmark::RegisterBenchmark((base + "/openssl").c_str(), keyDerivationOpenSsl, &c))
        ->Unit(benchmark::kMillisecond);
  }
  // The older scheme has no libcrypto twin once it rewrites its input; shown for its cost.
  repeated(benchmark::RegisterBenchmark("KeyDerivation/40 chars/older scheme", keyDerivationOurs, &KEY_CASES[1],
                                        false))
      ->Unit(benchmark::kMillisecond);
  repeated(benchmark::RegisterBenchmark("Aes128CbcDecrypt/32KiB/ours", cbcDecryptOurs));
  repeated(benchmark::RegisterBenchmark("Aes128CbcDecrypt/32KiB/openssl", cbcDecryptOpenSsl));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* const capabilities = getenv("OPENSSL_ia32cap");
  printf("peer: %s, OPENSSL_ia32cap=%s\n", OpenSSL_version(OPENSSL_VERSION),
         capabilities != nullptr ? capabilities : "(unset: fastest code for this CPU)");
  registerBenchmarks();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
