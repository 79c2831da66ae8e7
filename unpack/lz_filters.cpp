// The filters of the LZ stream, still to come: every record is refused, so nothing is ever
// pending and the decoder's plain flush writes all output.
#include "unpack/lz_filters.h"

void LzFilters::init() { reserved = 0; }

bool LzFilters::parseRecord(LzWindow*, uint8_t, const uint8_t*, uint32_t) { return false; }

bool LzFilters::hasPending() const { return false; }

void LzFilters::flushWindow(LzWindow*) {}

void LzFilters::clearFilters() {}

void LzFilters::release() {}
