// The flush with filters: pending ranges run in stream order once they are decoded, the
// bytes between them are written plain, and instances stacked on one range run as a chain.
#include "base/strings.h"
#include "unpack/lz_filters.h"
#include "unpack/lz_window.h"

namespace {

const uint32_t FILE_POSITION_REGISTER = 6;

// Where a run left its output in machine memory.
struct FilterOutput {
  uint32_t offset;
  uint32_t size;
};

uint32_t windowDistance(uint32_t from, uint32_t to) { return (to - from) & LZ_WINDOW_MASK; }

uint32_t smaller(uint32_t a, uint32_t b) { return a < b ? a : b; }

// The range goes to address 0, in two pieces when it wraps past the window's end; the
// machine holds at most its memory's size of it.
void loadRange(FilterVm* vm, const LzWindow* window, uint32_t start, uint32_t length) {
  const uint32_t size = smaller(length, VM_MEMORY_SIZE);
  const uint32_t first = smaller(size, LZ_WINDOW_SIZE - start);
  memCopy(vm->memory, window->bytes + start, first);
  memCopy(vm->memory + first, window->bytes, size - first);
}

// The persistent data of the filter's last run takes the place of the record's own.
void takePersistentData(const Filter* filter, GrowArray<uint8_t>* global) {
  if (filter->persistent.size == 0) return;
  arrayResize(global, VM_GLOBAL_HEADER_SIZE + filter->persistent.size);
  memCopy(global->data + VM_GLOBAL_HEADER_SIZE, filter->persistent.data, filter->persistent.size);
}

void setUpMachine(FilterVm* vm, const FilterInstance* instance, const Filter* filter) {
  for (uint32_t k = 0; k < VM_START_REGISTERS; ++k) vm->r[k] = instance->startRegisters[k];
  vm->r[VM_SP] = VM_STACK_TOP;
  vm->flags = 0;
  const uint32_t globalSize = smaller(instance->globalData.size, VM_GLOBAL_SIZE);
  memCopy(vm->memory + VM_GLOBAL_ADDRESS, instance->globalData.data, globalSize);
  // Static data as long as the whole global area is never copied.
  const GrowArray<uint8_t>& staticData = filter->program.staticData;
  if (staticData.size >= VM_GLOBAL_SIZE) return;
  memCopy(vm->memory + VM_GLOBAL_ADDRESS + globalSize, staticData.data,
          smaller(staticData.size, VM_GLOBAL_SIZE - globalSize));
}

// Offset and size as the global area names them; a description that leaves the memory
// gives no output.
FilterOutput readOutput(const FilterVm* vm) {
  FilterOutput out;
  out.offset = vmLoad(vm, VM_GLOBAL_ADDRESS + VM_GLOBAL_OUTPUT_OFFSET) & VM_MEMORY_MASK;
  out.size = vmLoad(vm, VM_GLOBAL_ADDRESS + VM_GLOBAL_BLOCK_LENGTH) & VM_MEMORY_MASK;
  if (out.offset + out.size >= VM_MEMORY_SIZE) out.offset = out.size = 0;
  return out;
}

void keepPersistentData(const FilterVm* vm, Filter* filter) {
  const uint32_t kept = smaller(vmLoad(vm, VM_GLOBAL_ADDRESS + VM_GLOBAL_PERSISTENT_SIZE), VM_PERSISTENT_MAX);
  arrayResize(&filter->persistent, kept);
  memCopy(filter->persistent.data, vm->memory + VM_GLOBAL_ADDRESS + VM_GLOBAL_HEADER_SIZE, kept);
}

// Runs one instance over the range already in memory; its output will start at
// filePosition in the file. A run that fails disables the filter but still yields what the
// global area names.
FilterOutput runInstance(LzFilters* f, FilterInstance* instance, int64_t filePosition) {
  Filter* const filter = &f->filters.data[instance->filterNumber];
  GrowArray<uint8_t>* const global = &instance->globalData;
  takePersistentData(filter, global);
  const uint64_t position = uint64_t(filePosition);
  instance->startRegisters[FILE_POSITION_REGISTER] = uint32_t(position);
  storeLe32(global->data + VM_GLOBAL_FILE_POSITION, uint32_t(position));
  storeLe32(global->data + VM_GLOBAL_FILE_POSITION + 4, uint32_t(position >> 32));
  setUpMachine(&f->vm, instance, filter);
  if (!runProgram(&f->vm, &filter->program)) {
    disableProgram(&filter->program);
  }
  keepPersistentData(&f->vm, filter);
  arrayClear(global);
  return readOutput(&f->vm);
}

// Runs the instance at index first and the ones chained to it (same start, a length equal
// to the output so far), writes the last output and returns the index after the chain.
// The output is clipped to the file's size like every other write: a filter may lengthen
// its range, but the file still gets no byte past its size.
uint32_t runRange(LzFilters* f, LzWindow* window, uint32_t first) {
  FilterInstance* const head = &f->pending.data[first];
  FilterVm* const vm = &f->vm;
  loadRange(vm, window, head->blockStart, head->blockLength);
  FilterOutput out = runInstance(f, head, window->written);
  uint32_t next = first + 1;
  for (; next < f->pending.size; ++next) {
    FilterInstance* const link = &f->pending.data[next];
    if (link->blockStart != head->blockStart || link->blockLength != out.size || link->nextWindow) break;
    memMove(vm->memory, vm->memory + out.offset, out.size);
    out = runInstance(f, link, window->written);
  }
  windowWriteClipped(window, vm->memory + out.offset, out.size);
  return next;
}

}  // namespace

// The walk keeps the instances that stay pending at the front of the list, in order.
// wr is where the written part of the window ends and avail the decoded bytes after it.
// An instance whose range has not begun waits; one whose range is begun but incomplete
// stops the flush there, so no byte after its start is written before it runs.
void LzFilters::flushWindow(LzWindow* window) {
  const uint32_t pos = window->pos & LZ_WINDOW_MASK;
  uint32_t wr = window->flushedPos;
  uint32_t avail = windowDistance(wr, pos);
  uint32_t kept = 0;
  uint32_t i = 0;
  while (i < pending.size) {
    FilterInstance* const instance = &pending.data[i];
    if (instance->nextWindow || windowDistance(wr, instance->blockStart) >= avail) {
      instance->nextWindow = false;
      pending.data[kept++] = pending.data[i++];
      continue;
    }
    windowWriteRange(window, wr, instance->blockStart);
    wr = instance->blockStart;
    avail = windowDistance(wr, pos);
    if (instance->blockLength > avail) {
      for (; i < pending.size; ++i) {
        pending.data[i].nextWindow = false;
        pending.data[kept++] = pending.data[i];
      }
      pending.size = kept;
      window->flushedPos = wr;
      return;
    }
    const uint32_t end = (instance->blockStart + instance->blockLength) & LZ_WINDOW_MASK;
    i = runRange(this, window, i);
    wr = end;
    avail = windowDistance(wr, pos);
  }
  pending.size = kept;
  windowWriteRange(window, wr, pos);
  window->flushedPos = pos;
}
