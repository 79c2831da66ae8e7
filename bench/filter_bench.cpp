// Speed of the filter routines: each built-in routine run natively over ranges of the
// largest size it takes, and the compressor's program for it interpreted by the filter
// machine, side by side with the slowdown. MB/s of
// range bytes (10^6 bytes per second of CPU time); each figure is the best of --repeat runs.
// Steps per byte are the interpreter's commands per range byte. The generic columns run the
// same program the way the module's size-optimised interpreter does, without the handlers
// for operand forms.
// Every interpreted run is checked against the native one.
//
// Usage: filter_bench [--repeat N]
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pack/filter_programs.h"
#include "pack/filter_record_writer.h"
#include "unpack/filter_builtins.h"
#include "unpack/filter_program.h"
#include "unpack/filter_vm.h"

namespace {

using Bytes = std::vector<uint8_t>;

double cpuSeconds() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec) +
         (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1e6;
}

// Data on which the routines do real work: x86-like bytes with frequent calls and jumps,
// and escapes of case-folded text as often (random bytes hold Itanium branches enough).
const uint8_t TEXT_ESCAPE = 2;

Bytes sampleData(size_t size) {
  std::mt19937 random(1);
  Bytes out(size);
  for (size_t i = 0; i < size; ++i) {
    const uint32_t r = random();
    out[i] = r % 8 == 0 ? uint8_t(0xE8 + r % 2) : r % 8 == 1 ? TEXT_ESCAPE : uint8_t(r >> 8);
  }
  return out;
}

// Sets the machine up as a run does (data at 0, the global area's header, registers), runs
// the program, and returns its output.
Bytes runOnce(FilterVm* vm, FilterProgram* program, const Bytes& data, const uint32_t* registers) {
  std::memcpy(vm->memory, data.data(), data.size());
  uint8_t* const global = vm->memory + VM_GLOBAL_ADDRESS;
  std::memset(global, 0, VM_GLOBAL_HEADER_SIZE);
  for (uint32_t k = 0; k < VM_START_REGISTERS; ++k) {
    vm->r[k] = registers[k];
    storeLe32(global + 4 * k, registers[k]);
  }
  storeLe32(global + VM_GLOBAL_BLOCK_LENGTH, uint32_t(data.size()));
  vm->r[VM_SP] = VM_STACK_TOP;
  vm->flags = 0;
  runProgram(vm, program);
  const uint32_t offset = vmLoad(vm, VM_GLOBAL_ADDRESS + VM_GLOBAL_OUTPUT_OFFSET) & VM_MEMORY_MASK;
  const uint32_t size = vmLoad(vm, VM_GLOBAL_ADDRESS + VM_GLOBAL_BLOCK_LENGTH) & VM_MEMORY_MASK;
  return Bytes(vm->memory + offset, vm->memory + offset + size);
}

double bestSeconds(FilterVm* vm, FilterProgram* program, const Bytes& data, const uint32_t* registers,
                   int repeat, Bytes* output) {
  double best = 1e30;
  for (int run = 0; run < repeat; ++run) {
    const double start = cpuSeconds();
    *output = runOnce(vm, program, data, registers);
    best = std::min(best, cpuSeconds() - start);
  }
  return best;
}

struct Routine {
  const char* name;
  FilterBuiltin builtin;
  uint32_t size;
  filterpack::FilterKind kind;
  uint32_t channels;
};

}  // namespace

int main(int argc, char** argv) {
  int repeat = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--repeat") == 0) {
      repeat = std::max(1, std::atoi(argv[i + 1]));
    } else {
      std::fprintf(stderr, "usage: %s [--repeat N]\n", argv[0]);
      return 2;
    }
  }
  const Routine routines[] = {
      {"x86Call", BUILTIN_X86_CALL, 0x3BFFF, filterpack::FILTER_X86_CALL, 0},
      {"x86CallJump", BUILTIN_X86_CALL_JUMP, 0x3BFFF, filterpack::FILTER_X86_CALL_JUMP, 0},
      {"delta (4 channels)", BUILTIN_DELTA, 0x1DFFF, filterpack::FILTER_DELTA, 4},
      {"itaniumBranch", BUILTIN_ITANIUM_BRANCH, 0x3BFFF, filterpack::FILTER_ITANIUM, 0},
      {"rgbImage", BUILTIN_RGB_IMAGE, 0x1DFFF, filterpack::FILTER_RGB, 3 * 640},
      {"audio (4 channels)", BUILTIN_AUDIO, 0x1DFFF, filterpack::FILTER_AUDIO, 4},
      {"textCase", BUILTIN_TEXT_CASE, 0x1DFFF, filterpack::FILTER_TEXT_CASE, 0},
  };
  FilterVm vm;
  vmInit(&vm);
  vmAllocate(&vm);
  std::printf("| routine            | native MB/s | interpreted MB/s | slowdown | steps/byte | generic MB/s | slowdown |\n");
  std::printf("|--------------------|-------------|------------------|----------|------------|--------------|----------|\n");
  int status = 0;
  for (const Routine& r : routines) {
    const Bytes data = sampleData(r.size);
    uint32_t registers[VM_START_REGISTERS] = {};
    registers[3] = VM_GLOBAL_ADDRESS;
    registers[4] = r.size;
    const filterpack::FilterRange range = filterpack::filterRange(r.kind, 0, r.size, r.channels);
    for (uint32_t k = 0; k < VM_START_REGISTERS; ++k) {
      if (((range.registerMask >> k) & 1) != 0) registers[k] = range.registers[k];
    }
    FilterProgram native;
    programInit(&native);
    VmCommand standard = {};
    standard.opcode = VM_STANDARD;
    standard.a.kind = VM_OPERAND_IMMEDIATE;
    standard.a.value = r.builtin;
    arrayPush(&native.commands, standard);
    vmTranslate(native.commands.data, native.commands.size, &native.steps);
    Bytes nativeOut, interpretedOut;
    const double nativeSeconds = bestSeconds(&vm, &native, data, registers, repeat, &nativeOut);
    std::printf("| %-18s | %11.1f |", r.name, double(r.size) / 1e6 / nativeSeconds);
    const Bytes& code = filterpack::filterProgram(r.kind);
    FilterProgram interpreted;
    programInit(&interpreted);
    prepareProgram(&interpreted, code.data(), uint32_t(code.size()), false);
    const double seconds = bestSeconds(&vm, &interpreted, data, registers, repeat, &interpretedOut);
    const double stepsPerByte = double(vm.stepsUsed) / r.size;
    // The module's interpreter: its size-optimised build runs every command through the
    // generic handler.
    vmTranslate(interpreted.commands.data, interpreted.commands.size, &interpreted.steps, false);
    Bytes genericOut;
    const double genericSeconds = bestSeconds(&vm, &interpreted, data, registers, repeat, &genericOut);
    std::printf(" %16.1f | %7.1fx | %10.1f | %12.1f | %7.1fx |\n", double(r.size) / 1e6 / seconds,
                seconds / nativeSeconds, stepsPerByte, double(r.size) / 1e6 / genericSeconds,
                genericSeconds / nativeSeconds);
    if (interpretedOut != nativeOut || genericOut != nativeOut) {
      std::fprintf(stderr, "%s: the interpreted program's output differs from the routine's\n", r.name);
      status = 1;
    }
    programRelease(&interpreted);
    programRelease(&native);
  }
  vmRelease(&vm);
  return status;
}
