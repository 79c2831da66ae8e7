// PpmArena: the one block of memory the context model lives in, and its allocator. Records
// refer to each other by 32-bit offsets into the block, in every build: a compressor's model
// runs out of memory at points its record sizes decide, and ours must run out at the same
// byte, which only the same 12-byte units and the same allocation order give.
#pragma once

#include "base/types.h"

// The allocation granule: one context record, or two symbol states.
const uint32_t PPM_UNIT_SIZE = 12;
// Free lists, one per block size.
const uint32_t PPM_SIZE_CLASSES = 38;
// The largest block size a free list holds, in units.
const uint32_t PPM_MAX_CLASS_UNITS = 128;

struct PpmArena {
  uint8_t* memory;  // the allocation; null when there is no arena
  uint32_t size;  // bytes the model may use
  // Offsets below count from memory, so 0 never names a record and serves as "none".
  uint32_t start;  // the text area's first byte; keeps the units area 4-byte aligned
  uint32_t end;  // no record may start past this one
  uint32_t text;  // the next text byte; the text grows upward from start
  uint32_t unitsStart;  // units lie from here up; lowered when the text area lends blocks
  uint32_t loUnit;  // blocks of several units are cut from here upward
  uint32_t hiUnit;  // contexts are cut from here downward
  uint32_t freeList[PPM_SIZE_CLASSES];  // first free block of each size, 0 for none
  uint32_t glueCount;  // allocations left to fail before free blocks are merged again
};

// No arena.
void arenaInit(PpmArena* arena);
// An arena of `size` bytes (2048 or more), reusing the present one when it has that size;
// the contents are not set up. Out of memory ends the process.
void arenaAllocate(PpmArena* arena, uint32_t size);
void arenaRelease(PpmArena* arena);
// Forgets every record: all memory is free again.
void arenaRestart(PpmArena* arena);

// Each returns the offset of the block, or 0 when memory has run out.
uint32_t arenaAllocContext(PpmArena* arena);
uint32_t arenaAllocUnits(PpmArena* arena, uint32_t units);
// Moves a block of `units` to one of units + 1 when its size class changes.
uint32_t arenaExpandUnits(PpmArena* arena, uint32_t block, uint32_t units);
// A block of oldUnits cut down to newUnits; never fails, it may move.
uint32_t arenaShrinkUnits(PpmArena* arena, uint32_t block, uint32_t oldUnits, uint32_t newUnits);
void arenaFreeUnits(PpmArena* arena, uint32_t block, uint32_t units);

inline uint8_t* arenaAt(const PpmArena* arena, uint32_t offset) { return arena->memory + offset; }
