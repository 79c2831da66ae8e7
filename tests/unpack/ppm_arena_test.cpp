// The context model's allocator: the arena's geometry for a size, where blocks come from,
// the free lists of the size classes, gluing, lending from the text area, and moving blocks
// between classes. These decide where a model runs out of memory, so they are checked
// against numbers worked out by hand from the 12-byte unit.
#include <gtest/gtest.h>

#include <vector>

#include "ppm/ppm_arena.h"

namespace {

const uint32_t UNIT = PPM_UNIT_SIZE;

// An arena set up for use, freed with the object.
struct ArenaFixture {
  PpmArena arena;
  explicit ArenaFixture(uint32_t size) {
    arenaInit(&arena);
    arenaAllocate(&arena, size);
    arenaRestart(&arena);
  }
  ~ArenaFixture() { arenaRelease(&arena); }
  ArenaFixture(const ArenaFixture&) = delete;
  ArenaFixture& operator=(const ArenaFixture&) = delete;
};

struct GeometryCase {
  uint32_t size;
  uint32_t start;  // offset of the text area: the units area's top stays 4-byte aligned
  uint32_t lastRecord;  // end - start: the last whole unit of the arena
  uint32_t unitsArea;  // bytes: seven eighths of the size, in whole units
};

TEST(PpmArena, GeometryFollowsTheTwelveByteUnit) {
  const std::vector<GeometryCase> cases = {
      {2048, 4, 2040, 1764},  // 2048 / 8 = 256 = 21 units; 21 * 7 = 147 units
      {1u << 20, 4, 1048572, 917448},  // 131072 / 12 = 10922; 10922 * 84
      {3u << 20 | 5, 3, 3145728, 2752512},  // 393216 / 12 = 32768; 32768 * 84
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.size);
    ArenaFixture f(c.size);
    EXPECT_EQ(f.arena.start, c.start);
    EXPECT_EQ(f.arena.end - f.arena.start, c.lastRecord);
    EXPECT_EQ(f.arena.hiUnit - f.arena.start, c.size);
    EXPECT_EQ(f.arena.hiUnit - f.arena.unitsStart, c.unitsArea);
    EXPECT_EQ(f.arena.loUnit, f.arena.unitsStart);
    EXPECT_EQ(f.arena.text, f.arena.start);
    EXPECT_EQ(f.arena.unitsStart % 4, 0u);
  }
}

// Contexts come from the top down, blocks from the bottom up in whole size classes, and a
// freed block serves the next request of its class.
TEST(PpmArena, BlocksComeFromBothEndsAndTheFreeLists) {
  ArenaFixture f(2048);
  PpmArena* const a = &f.arena;
  const uint32_t top = a->hiUnit;
  const uint32_t bottom = a->loUnit;
  EXPECT_EQ(arenaAllocContext(a), top - UNIT);
  const uint32_t five = arenaAllocUnits(a, 5);
  EXPECT_EQ(five, bottom);
  EXPECT_EQ(a->loUnit, bottom + 6 * UNIT);  // 5 units take the 6-unit class
  arenaFreeUnits(a, five, 5);
  EXPECT_EQ(arenaAllocUnits(a, 6), five);
  EXPECT_EQ(arenaAllocUnits(a, 13), bottom + 6 * UNIT);  // the 15-unit class
  EXPECT_EQ(a->loUnit, bottom + 21 * UNIT);
}

// Once both ends meet, the text area lends its top unit by unit while more than a unit of it
// is left; a glue pass comes first and then only after 255 more failed requests.
TEST(PpmArena, ExhaustedUnitsBorrowFromTheTextArea) {
  ArenaFixture f(2048);
  PpmArena* const a = &f.arena;
  for (int i = 0; i < 147; ++i) ASSERT_NE(arenaAllocContext(a), 0u);
  ASSERT_EQ(a->hiUnit, a->loUnit);
  const uint32_t unitsStart = a->unitsStart;
  EXPECT_EQ(arenaAllocContext(a), unitsStart - UNIT);
  EXPECT_EQ(a->glueCount, 254u);
  // 284 text bytes: 23 units can go while more than 12 bytes remain, leaving 8.
  int borrowed = 1;
  while (arenaAllocContext(a) != 0) ++borrowed;
  EXPECT_EQ(borrowed, 23);
  EXPECT_EQ(a->unitsStart - a->text, 8u);
}

// Gluing merges neighbouring free blocks, so two freed one-unit contexts serve a two-unit
// request once no other memory is left.
TEST(PpmArena, GluingMergesNeighbouringFreeBlocks) {
  ArenaFixture f(2048);
  PpmArena* const a = &f.arena;
  std::vector<uint32_t> contexts;
  for (int i = 0; i < 147; ++i) {
    contexts.push_back(arenaAllocContext(a));
    arenaAt(a, contexts.back())[0] = 1;  // a record in use never starts with a zero count
  }
  const uint32_t upper = contexts[10];
  const uint32_t lower = contexts[11];
  ASSERT_EQ(upper, lower + UNIT);
  arenaFreeUnits(a, upper, 1);
  arenaFreeUnits(a, lower, 1);
  EXPECT_EQ(arenaAllocUnits(a, 2), lower);
  EXPECT_EQ(a->glueCount, 255u);
  EXPECT_EQ(a->freeList[0], 0u);
}

// Growing by one unit moves a block only when its size class changes; shrinking takes a free
// block of the smaller class or splits off the tail into the free lists.
TEST(PpmArena, BlocksMoveOnlyBetweenSizeClasses) {
  ArenaFixture f(1u << 20);
  PpmArena* const a = &f.arena;
  uint32_t block = arenaAllocUnits(a, 1);
  arenaAt(a, block)[0] = 0x5A;
  for (uint32_t units = 1; units < 6; ++units) {
    const uint32_t grown = arenaExpandUnits(a, block, units);
    ASSERT_NE(grown, 0u);
    EXPECT_EQ(grown == block, units == 5) << units;  // 5 and 6 units share a class
    EXPECT_EQ(arenaAt(a, grown)[0], 0x5A);
    block = grown;
  }
  // The 4-unit block freed on the way serves a shrink to 4 units; with none left, the
  // block stays and its tail is freed.
  const uint32_t freedFour = arenaAllocUnits(a, 4);
  arenaFreeUnits(a, freedFour, 4);
  const uint32_t twelve = arenaAllocUnits(a, 12);
  EXPECT_EQ(arenaShrinkUnits(a, twelve, 12, 4), freedFour);
  const uint32_t other = arenaAllocUnits(a, 12);
  EXPECT_EQ(arenaShrinkUnits(a, other, 12, 4), other);
  EXPECT_EQ(arenaAllocUnits(a, 8), other + 4 * UNIT);
}

}  // namespace
