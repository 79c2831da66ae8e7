// Filter records: which filter a record uses (defining a new one with its code, or dropping
// them all), the range it covers, the registers and global data of its instance. A record
// is parsed completely before anything changes, so a refused record leaves no trace.
#include "unpack/filter_bit_reader.h"
#include "unpack/lz_filters.h"
#include "unpack/lz_window.h"

#include "base/strings.h"

namespace {

// The record's flags byte.
const uint8_t RECORD_HAS_NUMBER = 0x80;
const uint8_t RECORD_START_BIASED = 0x40;  // the start offset is coded less 258
const uint8_t RECORD_HAS_LENGTH = 0x20;
const uint8_t RECORD_HAS_REGISTERS = 0x10;
const uint8_t RECORD_HAS_GLOBAL_DATA = 0x08;
const uint32_t START_BIAS = 258;

// Records are parsed from a buffer of this size; longer ones are cut. Byte fields must
// end a 16-bit peek before its end.
const uint32_t RECORD_BUFFER_SIZE = 32768;
const uint32_t RECORD_BUFFER_MARGIN = 3;

// Filter numbers run from 0 to this; a new filter gets the next free one.
const uint32_t MAX_FILTER_NUMBER = 1024;
// Well-formed streams keep a handful of ranges waiting; a flood of records would make
// every flush walk a long list.
const uint32_t MAX_PENDING = 8192;
const uint32_t MAX_CODE_SIZE = 0x10000;
// The code of all filters together: decoded commands and their interpreter steps take
// about 70 bytes per code byte at worst, so this keeps a hostile stream's programs to some
// 70 MB, where 1,025 filters of the largest code a record holds would take two gigabytes.
// Real streams use a few programs of some hundred bytes.
const uint32_t MAX_TOTAL_CODE = 0x100000;
const uint32_t REGISTER_MASK_BITS = 7;
const uint32_t BYTE_BITS = 8;

// Register values a run starts with unless the record sets them: R3 the global area, R4 the
// range's length, R5 the run count.
const uint32_t GLOBAL_REGISTER = 3;
const uint32_t LENGTH_REGISTER = 4;
const uint32_t RUN_COUNT_REGISTER = 5;

bool refuse(LzFilters* f, FilterReject reason) {
  f->reject = reason;
  return false;
}

// Every check on record data: one line, the reason kept for tests.
#define FILTER_REQUIRE(f, condition, reason) \
  do {                                        \
    if (!(condition)) return refuse((f), (reason)); \
  } while (0)

struct RecordDraft {
  uint32_t number;
  bool clearFirst;  // filter number 0: every filter is dropped before this one is defined
  bool isNew;
  FilterInstance instance;
};

// One byte field of the record: it must lie in the record buffer and in the record.
bool readRecordByte(LzFilters* f, FilterBitReader* reader, uint8_t* byte) {
  FILTER_REQUIRE(f, bitReaderBytePos(reader) + RECORD_BUFFER_MARGIN < RECORD_BUFFER_SIZE, FILTER_REJECT_RECORD_LIMIT);
  *byte = uint8_t(bitReaderRead(reader, BYTE_BITS));
  FILTER_REQUIRE(f, bitReaderWithin(reader), FILTER_REJECT_RECORD_END);
  return true;
}

bool readFilterNumberField(LzFilters* f, FilterBitReader* reader, uint8_t flags, RecordDraft* draft) {
  draft->number = f->lastFilterNumber;
  draft->clearFirst = false;
  if ((flags & RECORD_HAS_NUMBER) != 0) {
    const uint32_t n = readFilterNumber(reader);
    draft->clearFirst = n == 0;
    draft->number = n == 0 ? 0 : n - 1;
  }
  const uint32_t filterCount = draft->clearFirst ? 0 : f->filters.size;
  FILTER_REQUIRE(f, draft->number <= filterCount, FILTER_REJECT_NUMBER);
  draft->isNew = draft->number == filterCount;
  FILTER_REQUIRE(f, !draft->isNew || draft->number <= MAX_FILTER_NUMBER, FILTER_REJECT_TOO_MANY_FILTERS);
  FILTER_REQUIRE(f, draft->clearFirst || f->pending.size < MAX_PENDING, FILTER_REJECT_TOO_MANY_PENDING);
  return true;
}

// The range: a start offset from the decode position and a length, by default the last
// length of this filter. A range that starts beyond the unwritten part of the window waits
// for one flush more.
void readRange(const LzFilters* f, const LzWindow* window, FilterBitReader* reader, uint8_t flags,
               RecordDraft* draft) {
  FilterInstance* const instance = &draft->instance;
  uint32_t offset = readFilterNumber(reader);
  if ((flags & RECORD_START_BIASED) != 0) offset += START_BIAS;
  const uint32_t pos = window->pos & LZ_WINDOW_MASK;
  instance->blockStart = (pos + offset) & LZ_WINDOW_MASK;
  const uint32_t lastLength = draft->isNew ? 0 : f->filters.data[draft->number].lastLength;
  instance->blockLength = (flags & RECORD_HAS_LENGTH) != 0 ? readFilterNumber(reader) : lastLength;
  const uint32_t unwritten = (window->flushedPos - pos) & LZ_WINDOW_MASK;
  instance->nextWindow = pos != window->flushedPos && offset >= unwritten;
}

void readRegisters(FilterBitReader* reader, uint8_t flags, FilterInstance* instance) {
  uint32_t* const r = instance->startRegisters;
  memFill(r, 0, sizeof instance->startRegisters);
  r[GLOBAL_REGISTER] = VM_GLOBAL_ADDRESS;
  r[LENGTH_REGISTER] = instance->blockLength;
  r[RUN_COUNT_REGISTER] = instance->runCount;
  if ((flags & RECORD_HAS_REGISTERS) == 0) return;
  const uint32_t mask = bitReaderRead(reader, REGISTER_MASK_BITS);
  for (uint32_t k = 0; k < VM_START_REGISTERS; ++k) {
    if ((mask & (1u << k)) != 0) r[k] = readFilterNumber(reader);
  }
}

bool readCode(LzFilters* f, FilterBitReader* reader, bool clearFirst) {
  const uint32_t size = readFilterNumber(reader);
  FILTER_REQUIRE(f, size != 0 && size < MAX_CODE_SIZE, FILTER_REJECT_CODE_SIZE);
  FILTER_REQUIRE(f, (clearFirst ? 0 : f->codeBytes) + size <= MAX_TOTAL_CODE, FILTER_REJECT_TOTAL_CODE);
  f->code.size = 0;
  arrayGrow(&f->code, size);
  for (uint32_t i = 0; i < size; ++i) {
    if (!readRecordByte(f, reader, &f->code.data[i])) return false;
  }
  return true;
}

// The header of the global area as a run finds it, then the record's own global data.
bool readGlobalData(LzFilters* f, FilterBitReader* reader, uint8_t flags, FilterInstance* instance) {
  GrowArray<uint8_t>* const global = &instance->globalData;
  arrayGrow(global, VM_GLOBAL_HEADER_SIZE);
  memFill(global->data, 0, VM_GLOBAL_HEADER_SIZE);
  for (uint32_t k = 0; k < VM_START_REGISTERS; ++k) storeLe32(global->data + 4 * k, instance->startRegisters[k]);
  storeLe32(global->data + VM_GLOBAL_BLOCK_LENGTH, instance->blockLength);
  storeLe32(global->data + VM_GLOBAL_RUN_COUNT, instance->runCount);
  if ((flags & RECORD_HAS_GLOBAL_DATA) == 0) return true;
  FILTER_REQUIRE(f, bitReaderBytePos(reader) + RECORD_BUFFER_MARGIN < RECORD_BUFFER_SIZE, FILTER_REJECT_RECORD_LIMIT);
  const uint32_t size = readFilterNumber(reader);
  FILTER_REQUIRE(f, size <= VM_PERSISTENT_MAX, FILTER_REJECT_GLOBAL_SIZE);
  arrayGrow(global, size);
  for (uint32_t i = 0; i < size; ++i) {
    if (!readRecordByte(f, reader, &global->data[VM_GLOBAL_HEADER_SIZE + i])) return false;
  }
  return true;
}

bool parseDraft(LzFilters* f, const LzWindow* window, uint8_t flags, FilterBitReader* reader, RecordDraft* draft) {
  if (!readFilterNumberField(f, reader, flags, draft)) return false;
  FilterInstance* const instance = &draft->instance;
  instance->filterNumber = draft->number;
  instance->runCount = draft->isNew ? 0 : f->filters.data[draft->number].runCount + 1;
  readRange(f, window, reader, flags, draft);
  readRegisters(reader, flags, instance);
  if (draft->isNew && !readCode(f, reader, draft->clearFirst)) return false;
  return readGlobalData(f, reader, flags, instance);
}

void defineFilter(LzFilters* f) {
  Filter filter;
  programInit(&filter.program);
  arrayInit(&filter.persistent);
  filter.runCount = 0;
  filter.lastLength = 0;
  prepareProgram(&filter.program, f->code.data, f->code.size, f->recognizeBuiltins);
  f->codeBytes += f->code.size;
  arrayPush(&f->filters, filter);
}

void commitDraft(LzFilters* f, RecordDraft* draft) {
  if (draft->clearFirst) f->clearFilters();
  if (draft->isNew) defineFilter(f);
  Filter* const filter = &f->filters.data[draft->number];
  filter->runCount = draft->instance.runCount;
  filter->lastLength = draft->instance.blockLength;
  f->lastFilterNumber = draft->number;
  arrayPush(&f->pending, draft->instance);
  vmAllocate(&f->vm);
}

}  // namespace

bool LzFilters::parseRecord(LzWindow* window, uint8_t flags, const uint8_t* bytes, uint32_t length) {
  reject = FILTER_REJECT_NONE;
  FilterBitReader reader;
  bitReaderInit(&reader, bytes, length < RECORD_BUFFER_SIZE ? length : RECORD_BUFFER_SIZE);
  RecordDraft draft;
  arrayInit(&draft.instance.globalData);
  if (!parseDraft(this, window, flags, &reader, &draft)) {
    arrayClear(&draft.instance.globalData);
    return false;
  }
  commitDraft(this, &draft);
  return true;
}
