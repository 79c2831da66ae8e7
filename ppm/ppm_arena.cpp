// The model's allocator: blocks of 1 to 128 units in 38 size classes, each with a free list;
// contexts from the top of the units area, larger blocks from its bottom; when both ends
// meet, free blocks are glued into longer runs, larger blocks are split, and finally the
// text area lends its top. Every step mirrors the compressor's, so both run out together.
#include "ppm/ppm_arena.h"

#include "base/memory.h"
#include "base/strings.h"
#include "ppm/ppm_records.h"

namespace {

// Units per size class: 1-4 one by one, then in steps of 2, 3 and finally 4.
struct SizeClasses {
  uint8_t units[PPM_SIZE_CLASSES];
};

constexpr SizeClasses makeSizeClasses() {
  SizeClasses t{};
  uint32_t units = 0;
  for (uint32_t i = 0; i < PPM_SIZE_CLASSES; ++i) {
    units += i < 4 ? 1 : i < 8 ? 2 : i < 12 ? 3 : 4;
    t.units[i] = uint8_t(units);
  }
  return t;
}

constexpr SizeClasses SIZE_CLASSES = makeSizeClasses();
static_assert(SIZE_CLASSES.units[PPM_SIZE_CLASSES - 1] == PPM_MAX_CLASS_UNITS, "the classes reach 128 units");

constexpr uint32_t unitsOf(uint32_t sizeClass) { return SIZE_CLASSES.units[sizeClass]; }
// The smallest class that holds `units` (1 to 128), from the steps above: computed rather
// than looked up, since a table by units would cost the module 128 bytes.
constexpr uint32_t classOf(uint32_t units) {
  return units <= 4 ? units - 1 : units <= 12 ? 4 + (units - 5) / 2 : units <= 24 ? 8 + (units - 13) / 3 : 12 + (units - 25) / 4;
}

constexpr bool classOfFitsEverySize() {
  for (uint32_t n = 1; n <= PPM_MAX_CLASS_UNITS; ++n) {
    const uint32_t k = classOf(n);
    if (unitsOf(k) < n || (k > 0 && unitsOf(k - 1) >= n)) return false;
  }
  return true;
}
static_assert(classOfFitsEverySize(), "classOf gives the smallest class that holds each size");

uint32_t bytesOf(uint32_t units) { return units * PPM_UNIT_SIZE; }

// The units area is seven eighths of the arena, in whole units; the text area is the rest.
uint32_t unitsAreaBytes(uint32_t size) { return size / 8 / PPM_UNIT_SIZE * 7 * PPM_UNIT_SIZE; }

// Gluing runs the free blocks through one list of 12-byte nodes: a stamp (0 for free; no
// record in use starts with two zero bytes), the length in units, the next and previous node.
// A free block's first four bytes link it into its free list.
const uint32_t NODE_STAMP = 0;
const uint32_t NODE_UNITS = 2;
const uint32_t NODE_NEXT = 4;
const uint32_t NODE_PREV = 8;
const uint32_t STAMP_FREE = 0;
const uint32_t STAMP_USED = 1;
// A glued run's length must fit the node's 16 bits.
const uint32_t MAX_GLUED_UNITS = 0xFFFF;
// Failed rare allocations between two gluings.
const uint32_t GLUE_PERIOD = 255;

void insertNode(PpmArena* a, uint32_t block, uint32_t sizeClass) {
  store32(arenaAt(a, block), a->freeList[sizeClass]);
  a->freeList[sizeClass] = block;
}

uint32_t removeNode(PpmArena* a, uint32_t sizeClass) {
  const uint32_t block = a->freeList[sizeClass];
  a->freeList[sizeClass] = load32(arenaAt(a, block));
  return block;
}

// Frees the tail of a block of class oldClass that now holds only class newClass; a tail
// that is no class of its own leaves a piece of the next smaller class and a small rest.
void splitBlock(PpmArena* a, uint32_t block, uint32_t oldClass, uint32_t newClass) {
  uint32_t rest = unitsOf(oldClass) - unitsOf(newClass);
  uint32_t tail = block + bytesOf(unitsOf(newClass));
  uint32_t restClass = classOf(rest);
  if (unitsOf(restClass) != rest) {
    --restClass;
    const uint32_t piece = unitsOf(restClass);
    insertNode(a, tail, restClass);
    tail += bytesOf(piece);
    rest -= piece;
    restClass = classOf(rest);
  }
  insertNode(a, tail, restClass);
}

uint16_t nodeUnits(const PpmArena* a, uint32_t node) { return uint16_t(load16(arenaAt(a, node + NODE_UNITS))); }
uint32_t nodeNext(const PpmArena* a, uint32_t node) { return load32(arenaAt(a, node + NODE_NEXT)); }
uint32_t nodePrev(const PpmArena* a, uint32_t node) { return load32(arenaAt(a, node + NODE_PREV)); }
void setNodeNext(PpmArena* a, uint32_t node, uint32_t next) { store32(arenaAt(a, node + NODE_NEXT), next); }
void setNodePrev(PpmArena* a, uint32_t node, uint32_t prev) { store32(arenaAt(a, node + NODE_PREV), prev); }

// Files a glued run under the size classes: 128-unit pieces first, then the rest.
void fileRun(PpmArena* a, uint32_t node, uint32_t units) {
  for (; units > PPM_MAX_CLASS_UNITS; units -= PPM_MAX_CLASS_UNITS, node += bytesOf(PPM_MAX_CLASS_UNITS)) {
    insertNode(a, node, PPM_SIZE_CLASSES - 1);
  }
  uint32_t sizeClass = classOf(units);
  if (unitsOf(sizeClass) != units) {
    const uint32_t piece = unitsOf(--sizeClass);
    insertNode(a, node + bytesOf(piece), units - piece - 1);
  }
  insertNode(a, node, sizeClass);
}

// Merges neighbouring free blocks. The list head is a node in the spare unit past the
// arena's end, whose used stamp also stops a run that reaches the end; the unused gap
// between the two cutting points gets a used stamp for the same reason.
void glueFreeBlocks(PpmArena* a) {
  const uint32_t head = a->start + a->size;
  uint32_t n = head;
  a->glueCount = GLUE_PERIOD;
  for (uint32_t i = 0; i < PPM_SIZE_CLASSES; ++i) {
    uint32_t next = a->freeList[i];
    a->freeList[i] = 0;
    while (next != 0) {
      const uint32_t node = next;
      next = load32(arenaAt(a, node));
      setNodeNext(a, node, n);
      setNodePrev(a, n, node);
      n = node;
      store16(arenaAt(a, node + NODE_STAMP), STAMP_FREE);
      store16(arenaAt(a, node + NODE_UNITS), unitsOf(i));
    }
  }
  store16(arenaAt(a, head + NODE_STAMP), STAMP_USED);
  setNodeNext(a, head, n);
  setNodePrev(a, n, head);
  if (a->loUnit != a->hiUnit) store16(arenaAt(a, a->loUnit + NODE_STAMP), STAMP_USED);

  for (; n != head; n = nodeNext(a, n)) {
    uint32_t units = nodeUnits(a, n);
    for (;;) {
      const uint32_t neighbour = n + bytesOf(units);
      units += nodeUnits(a, neighbour);
      if (load16(arenaAt(a, neighbour + NODE_STAMP)) != STAMP_FREE || units > MAX_GLUED_UNITS) break;
      setNodeNext(a, nodePrev(a, neighbour), nodeNext(a, neighbour));
      setNodePrev(a, nodeNext(a, neighbour), nodePrev(a, neighbour));
      store16(arenaAt(a, n + NODE_UNITS), units);
    }
  }
  for (n = nodeNext(a, head); n != head;) {
    const uint32_t next = nodeNext(a, n);
    fileRun(a, n, nodeUnits(a, n));
    n = next;
  }
}

// When the fast paths fail: glue (at most once every GLUE_PERIOD failures), take a larger
// free block and split it, or borrow from the top of the text area.
uint32_t allocUnitsRare(PpmArena* a, uint32_t sizeClass) {
  if (a->glueCount == 0) {
    glueFreeBlocks(a);
    if (a->freeList[sizeClass] != 0) return removeNode(a, sizeClass);
  }
  uint32_t larger = sizeClass;
  do {
    if (++larger == PPM_SIZE_CLASSES) {
      const uint32_t bytes = bytesOf(unitsOf(sizeClass));
      --a->glueCount;
      if (a->unitsStart - a->text <= bytes) return 0;
      a->unitsStart -= bytes;
      return a->unitsStart;
    }
  } while (a->freeList[larger] == 0);
  const uint32_t block = removeNode(a, larger);
  splitBlock(a, block, larger, sizeClass);
  return block;
}

uint32_t allocClass(PpmArena* a, uint32_t sizeClass) {
  if (a->freeList[sizeClass] != 0) return removeNode(a, sizeClass);
  const uint32_t bytes = bytesOf(unitsOf(sizeClass));
  if (bytes <= a->hiUnit - a->loUnit) {
    const uint32_t block = a->loUnit;
    a->loUnit += bytes;
    return block;
  }
  return allocUnitsRare(a, sizeClass);
}

}  // namespace

void arenaInit(PpmArena* arena) {
  memFill(arena, 0, sizeof *arena);
}

void arenaAllocate(PpmArena* arena, uint32_t size) {
  if (arena->memory != nullptr && arena->size == size) return;
  arenaRelease(arena);
  // Offsets stay 4-byte aligned at the units area's top; one spare unit past the end holds
  // the glue list's head and lets a record that starts at the end be read whole.
  const uint32_t start = 4 - (size & 3);
  arena->memory = static_cast<uint8_t*>(memAlloc(size_t(start) + size + PPM_UNIT_SIZE));
  if (arena->memory == nullptr) reportOutOfMemory();
  // The bytes before the text are never written; a damaged successor may still read them.
  memFill(arena->memory, 0, start);
  arena->size = size;
  arena->start = start;
  arena->end = start + size / PPM_UNIT_SIZE * PPM_UNIT_SIZE;
}

void arenaRelease(PpmArena* arena) {
  memFree(arena->memory);
  arenaInit(arena);
}

void arenaRestart(PpmArena* a) {
  for (uint32_t& head : a->freeList) head = 0;
  a->text = a->start;
  a->hiUnit = a->start + a->size;
  a->unitsStart = a->hiUnit - unitsAreaBytes(a->size);
  a->loUnit = a->unitsStart;
  a->glueCount = 0;
}

uint32_t arenaAllocContext(PpmArena* a) {
  if (a->hiUnit != a->loUnit) return a->hiUnit -= PPM_UNIT_SIZE;
  if (a->freeList[0] != 0) return removeNode(a, 0);
  return allocUnitsRare(a, 0);
}

uint32_t arenaAllocUnits(PpmArena* a, uint32_t units) { return allocClass(a, classOf(units)); }

uint32_t arenaExpandUnits(PpmArena* a, uint32_t block, uint32_t units) {
  const uint32_t oldClass = classOf(units);
  if (oldClass == classOf(units + 1)) return block;
  const uint32_t moved = arenaAllocUnits(a, units + 1);
  if (moved != 0) {
    memCopy(arenaAt(a, moved), arenaAt(a, block), bytesOf(units));
    insertNode(a, block, oldClass);
  }
  return moved;
}

uint32_t arenaShrinkUnits(PpmArena* a, uint32_t block, uint32_t oldUnits, uint32_t newUnits) {
  const uint32_t oldClass = classOf(oldUnits);
  const uint32_t newClass = classOf(newUnits);
  if (oldClass == newClass) return block;
  if (a->freeList[newClass] != 0) {
    const uint32_t moved = removeNode(a, newClass);
    memCopy(arenaAt(a, moved), arenaAt(a, block), bytesOf(newUnits));
    insertNode(a, block, oldClass);
    return moved;
  }
  splitBlock(a, block, oldClass, newClass);
  return block;
}

void arenaFreeUnits(PpmArena* a, uint32_t block, uint32_t units) { insertNode(a, block, classOf(units)); }
