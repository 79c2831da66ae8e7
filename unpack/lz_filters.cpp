// The lifetime of the filter state: creation, dropping all filters, release.
#include "unpack/lz_filters.h"

namespace {

// An instance owns only its global data; the program it runs belongs to its filter.
void releaseInstance(FilterInstance* instance) { arrayClear(&instance->globalData); }

void releaseFilter(Filter* filter) {
  programRelease(&filter->program);
  arrayClear(&filter->persistent);
}

}  // namespace

void LzFilters::init() {
  arrayInit(&filters);
  arrayInit(&pending);
  arrayInit(&code);
  lastFilterNumber = 0;
  codeBytes = 0;
  vmInit(&vm);
  reject = FILTER_REJECT_NONE;
  recognizeBuiltins = true;
}

// Frees what each element owns but keeps the arrays' storage for reuse, and restarts filter
// numbering and the total code bound for the next records.
void LzFilters::clearFilters() {
  for (uint32_t i = 0; i < pending.size; ++i) releaseInstance(&pending.data[i]);
  for (uint32_t i = 0; i < filters.size; ++i) releaseFilter(&filters.data[i]);
  pending.size = 0;
  filters.size = 0;
  lastFilterNumber = 0;
  codeBytes = 0;
}

// The elements' buffers are freed through clearFilters before the arrays that hold them.
void LzFilters::release() {
  clearFilters();
  arrayClear(&filters);
  arrayClear(&pending);
  arrayClear(&code);
  vmRelease(&vm);
}
