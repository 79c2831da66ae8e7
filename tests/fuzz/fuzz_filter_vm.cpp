// Fuzz target for filter records and the filter machine: arbitrary records, window bytes
// and flushes against one set of filters, with a small step budget so that looping
// programs end quickly. Nothing may read outside a record, the window or the machine, and
// no more than the file's size may be written.
//
// Input: a byte choosing the step budget, then operations, each a byte whose low two bits
// choose: 0 a record (flags byte, 16-bit little-endian length, that many bytes, each record
// in a heap block of exactly its length); 1 window bytes (a count byte, then the bytes);
// 2 a run of patterned window bytes (a count byte times 64, and a seed byte); 3 a flush,
// then a control byte: bit 0 drops all filters, bit 1 (when nothing is pending) moves the
// window's positions to (bits 2-7) × 64 bytes before its end, so ranges wrap.
// Each newly defined program also runs twice, each time on a copy of the machine and of
// the program's commands (a run may write its immediates), with the interpreter's
// operand-form handlers and through its generic handler alone, which must leave the same
// machine.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "tests/fuzz/fuzz_input.h"
#include "unpack/lz_filters.h"
#include "unpack/lz_window.h"

namespace {

const uint32_t BUDGET_UNIT = 64;
const int64_t FILE_SIZE = 1 << 20;
// Steps past the budget: straight-line commands never fail, and a program has at most
// this many of them.
const uint32_t MOST_COMMANDS = 0x20000;

enum Operation { OP_RECORD, OP_BYTES, OP_PATTERN, OP_FLUSH };

struct Output {
  std::vector<uint8_t> bytes;
};

int32_t readNothing(void*, uint8_t*, int32_t) { return 0; }

bool collect(void* opaque, const uint8_t* data, int32_t count) {
  Output* const out = static_cast<Output*>(opaque);
  FUZZ_CHECK(count > 0);
  out->bytes.insert(out->bytes.end(), data, data + count);
  return true;
}

LzWindow* sharedWindow(Output* out) {
  static LzWindow window;
  static bool created = false;
  PackedIo io;
  io.stream = out;
  io.readPacked = readNothing;
  io.writeUnpacked = collect;
  if (!created) windowCreate(&window, io);
  created = true;
  window.io = io;
  memset(window.bytes, 0, LZ_WINDOW_SIZE);
  window.pos = window.flushedPos = 0;
  window.written = 0;
  window.destSize = FILE_SIZE;
  window.refused = false;
  return &window;
}

void put(LzWindow* window, uint8_t byte) {
  window->bytes[window->pos] = byte;
  window->pos = (window->pos + 1) & LZ_WINDOW_MASK;
}

void flush(LzWindow* window, LzFilters* filters) {
  if (filters->hasPending()) {
    filters->flushWindow(window);
    return;
  }
  windowWriteRange(window, window->flushedPos, window->pos);
  window->flushedPos = window->pos;
}

// Registers for the comparison runs: R3 the global area, R4 a range length, the stack empty.
const uint32_t COMPARE_REGISTERS[VM_REGISTERS] = {1, 0x80, 0xFFFFFFFF, VM_GLOBAL_ADDRESS, 0x1000, 0, 7, VM_STACK_TOP};

void runFrom(FilterVm* vm, const FilterVm& start, const FilterProgram& program, bool formHandlers) {
  if (vm->memory == nullptr) vmAllocate(vm);
  memcpy(vm->memory, start.memory, VM_MEMORY_SIZE + VM_MEMORY_SLACK);
  memcpy(vm->r, COMPARE_REGISTERS, sizeof COMPARE_REGISTERS);
  vm->flags = 0;
  vm->stepBudget = start.stepBudget;
  std::vector<VmCommand> commands(program.commands.data, program.commands.data + program.commands.size);
  const bool finished = vmExecute(vm, commands.data(), uint32_t(commands.size()), formHandlers);
  vm->flags |= finished ? 0 : 0x100;  // a result the flags never hold
}

void compareHandlers(const LzFilters& filters, uint32_t filtersBefore) {
  if (filters.filters.size <= filtersBefore || filters.vm.memory == nullptr) return;
  static FilterVm formed, generic;
  static bool created = false;
  if (!created) {
    vmInit(&formed);
    vmInit(&generic);
    created = true;
  }
  const FilterProgram& program = filters.filters.data[filters.filters.size - 1].program;
  runFrom(&formed, filters.vm, program, true);
  runFrom(&generic, filters.vm, program, false);
  FUZZ_CHECK(memcmp(formed.r, generic.r, sizeof formed.r) == 0);
  FUZZ_CHECK(formed.flags == generic.flags);
  FUZZ_CHECK(formed.stepsUsed == generic.stepsUsed);
  FUZZ_CHECK(memcmp(formed.memory, generic.memory, VM_MEMORY_SIZE + VM_MEMORY_SLACK) == 0);
}

void parseRecord(FuzzInput* input, LzWindow* window, LzFilters* filters) {
  const uint8_t flags = input->takeByte();
  size_t length = input->takeByte() | size_t(input->takeByte()) << 8;
  if (length > input->restSize()) length = input->restSize();
  const std::vector<uint8_t> record(input->rest(), input->rest() + length);
  for (size_t i = 0; i < length; ++i) input->takeByte();
  const uint32_t filtersBefore = filters->filters.size;
  filters->parseRecord(window, flags, record.data(), uint32_t(record.size()));
  compareHandlers(*filters, filtersBefore);
}

void control(FuzzInput* input, LzWindow* window, LzFilters* filters) {
  flush(window, filters);
  const uint8_t c = input->takeByte();
  if ((c & 1) != 0) filters->clearFilters();
  if ((c & 2) != 0 && !filters->hasPending()) {
    window->pos = window->flushedPos = (LZ_WINDOW_SIZE - uint32_t(c >> 2) * 64) & LZ_WINDOW_MASK;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  Output out;
  LzWindow* const window = sharedWindow(&out);
  LzFilters filters;
  filters.init();
  filters.vm.stepBudget = 1 + input.takeByte() * BUDGET_UNIT;
  while (input.restSize() > 0) {
    switch (input.takeByte() % 4) {
      case OP_RECORD: parseRecord(&input, window, &filters); break;
      case OP_BYTES:
        for (uint32_t n = input.takeByte(); n > 0 && input.restSize() > 0; --n) put(window, input.takeByte());
        break;
      case OP_PATTERN: {
        const uint32_t count = input.takeByte() * 64u;
        const uint8_t seed = input.takeByte();
        for (uint32_t i = 0; i < count; ++i) put(window, uint8_t(i * seed));
        break;
      }
      default: control(&input, window, &filters); break;
    }
    FUZZ_CHECK(filters.vm.stepsUsed <= filters.vm.stepBudget + MOST_COMMANDS);
  }
  flush(window, &filters);
  FUZZ_CHECK(int64_t(out.bytes.size()) <= FILE_SIZE);
  FUZZ_CHECK(int64_t(out.bytes.size()) <= window->written);
  FUZZ_CHECK(filters.hasPending() || window->flushedPos == window->pos);
  filters.release();
  return 0;
}
