// Reads the processor's feature bits with the CPUID instruction on x86; elsewhere no
// extension is reported, so every caller takes its portable path.
#include "base/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
// Compiler-provided and header-only (inline assembly), so usable without a C runtime,
// unlike __builtin_cpu_supports, whose data is filled in by a runtime constructor.
#include <cpuid.h>
#endif

namespace {

// Set together with the feature bits once they are known, so that a processor without any
// of them is not asked again.
const uint32_t CPU_FEATURES_KNOWN = 1u << 31;

// CPUID leaf 1: the original feature flags (SSE2, SSSE3, PCLMULQDQ, AES).
const unsigned CPUID_BASIC_FEATURES = 1;
// CPUID leaf 7, sub-leaf 0: the structured extended features, where the SHA bit is.
const unsigned CPUID_EXTENDED_FEATURES = 7;

uint32_t detectFeatures() {
  uint32_t features = 0;
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid and __get_cpuid_count return 0 when the leaf does not exist (or, on old
  // 32-bit processors, CPUID itself does not).
  if (__get_cpuid(CPUID_BASIC_FEATURES, &eax, &ebx, &ecx, &edx) != 0) {
    if ((edx & bit_SSE2) != 0) features |= CPU_FEATURE_SSE2;
    if ((ecx & bit_SSSE3) != 0) features |= CPU_FEATURE_SSSE3;
    if ((ecx & bit_PCLMUL) != 0) features |= CPU_FEATURE_PCLMUL;
    if ((ecx & bit_AES) != 0) features |= CPU_FEATURE_AES;
  }
  if (__get_cpuid_count(CPUID_EXTENDED_FEATURES, 0, &eax, &ebx, &ecx, &edx) != 0) {
    if ((ebx & bit_SHA) != 0) features |= CPU_FEATURE_SHA;
  }
#endif
  return features;
}

// Zero until the first call. Threads that race to fill it store the same value; the
// relaxed atomic accesses only keep the race defined.
uint32_t knownFeatures;

}  // namespace

uint32_t cpuFeatures() {
  uint32_t features = __atomic_load_n(&knownFeatures, __ATOMIC_RELAXED);
  if (features == 0) {
    features = detectFeatures() | CPU_FEATURES_KNOWN;
    __atomic_store_n(&knownFeatures, features, __ATOMIC_RELAXED);
  }
  return features & ~CPU_FEATURES_KNOWN;
}
