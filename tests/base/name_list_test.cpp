// The growth rule of growable arrays and the NameList, whose wide forms must pair up with
// the right names when only some entries have one.
#include "base/name_list.h"

#include <gtest/gtest.h>

#include "base/memory.h"
#include "tests/base/wide_text.h"

namespace {

// The new capacity is the larger of the needed size and old + old/4 + 32. For example 0+1 gives
// max(1, 32) = 32, 32+1 gives 32+8+32 = 72, 0+100 gives 100 because 100 > 32, and 72+1 gives
// 72+18+32 = 122.
TEST(GrowArray, GrowsByAQuarterPlus32OrToTheNeededSize) {
  struct Case {
    uint32_t startSize;  // grown to this first (capacity equals it)
    uint32_t growBy;
    uint32_t capacity;
  };
  const Case cases[] = {{0, 1, 32}, {32, 1, 72}, {0, 100, 100}, {72, 1, 72 + 18 + 32}};
  for (const Case& c : cases) {
    GrowArray<uint8_t> array;
    arrayInit(&array);
    if (c.startSize != 0) arrayGrow(&array, c.startSize);
    // Growing from empty to 32 or to 72 leaves the capacity at exactly that size, because the
    // needed size is at least the 32 the rule would add.
    if (c.startSize == 32 || c.startSize == 72) ASSERT_EQ(array.capacity, c.startSize);
    arrayGrow(&array, c.growBy);
    EXPECT_EQ(array.capacity, c.capacity) << c.startSize << " + " << c.growBy;
    EXPECT_EQ(array.size, c.startSize + c.growBy);
    // arrayClear frees the storage and resets data and capacity, so the same array can be used
    // again.
    arrayClear(&array);
    EXPECT_EQ(array.data, nullptr);
    EXPECT_EQ(array.capacity, 0u);
  }
}

struct Entry {
  std::string name;
  std::u16string wideName;
  bool hasWide;
};

// Reads entries until next returns false; a null wide pointer means the entry has no wide form.
// When the list ends, next must also set name to null.
std::vector<Entry> readAll(NameList* list) {
  std::vector<Entry> entries;
  const char* name;
  const WideChar* wideName;
  while (list->next(&name, &wideName)) {
    entries.push_back({name, wideString(wideName), wideName != nullptr});
  }
  EXPECT_EQ(name, nullptr);
  return entries;
}

class NameListTest : public ::testing::Test {
 protected:
  void SetUp() override { list.init(); }
  void TearDown() override { list.release(); }
  NameList list;
};

TEST_F(NameListTest, PairsWideFormsWithTheirNamesAndSkipsEmptyOnes) {
  // An empty wide form counts as none: "c" comes back with hasWide false, just like "a".
  EXPECT_EQ(list.add("a", nullptr), 0u);
  EXPECT_EQ(list.add("b", wide(u"B")), 2u);
  EXPECT_EQ(list.add("c", wide(u"")), 4u);
  EXPECT_EQ(list.count, 3u);
  // The second pass checks that rewind starts again at the first entry with the same pairing of
  // names and wide forms.
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<Entry> entries = readAll(&list);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "a");
    EXPECT_FALSE(entries[0].hasWide);
    EXPECT_EQ(entries[1].name, "b");
    EXPECT_TRUE(entries[1].hasWide);
    EXPECT_EQ(entries[1].wideName, u"B");
    EXPECT_EQ(entries[2].name, "c");
    EXPECT_FALSE(entries[2].hasWide);
    list.rewind();
  }
}

// With 500 entries the storage grows several times; every third entry gets a wide form of 1 to 7
// units, so the pairing has to survive gaps of varying size.
TEST_F(NameListTest, KeepsManyEntriesInOrderAcrossGrowth) {
  for (int i = 0; i < 500; ++i) {
    const std::string name = "name" + std::to_string(i);
    const std::u16string wideName = u"w" + std::u16string(size_t(i % 7), u'x');
    list.add(name.c_str(), i % 3 == 0 ? wide(wideName.c_str()) : nullptr);
  }
  const std::vector<Entry> entries = readAll(&list);
  ASSERT_EQ(entries.size(), 500u);
  for (int i = 0; i < 500; ++i) {
    EXPECT_EQ(entries[size_t(i)].name, "name" + std::to_string(i));
    EXPECT_EQ(entries[size_t(i)].hasWide, i % 3 == 0);
    if (i % 3 == 0) EXPECT_EQ(entries[size_t(i)].wideName, u"w" + std::u16string(size_t(i % 7), u'x'));
  }
}

TEST_F(NameListTest, NextIntoCopiesBoundedAndGivesAnEmptyWideForm) {
  list.add("abcdef", nullptr);
  list.add("xy", wide(u"XYZW"));
  char name[8];
  WideChar wideName[8];
  memset(name, '#', sizeof(name));
  wideName[0] = 'q';
  // With size 4, "abcdef" yields "abcd" with no terminator and nothing written from index 4 on; an
  // entry with no wide form writes an empty wide string over the 'q'.
  ASSERT_TRUE(list.nextInto(name, wideName, 4));
  EXPECT_EQ(std::string(name, 4), "abcd");  // cut at size, left unterminated
  EXPECT_EQ(name[4], '#');
  EXPECT_EQ(wideString(wideName), u"");
  ASSERT_TRUE(list.nextInto(name, wideName, 8));
  EXPECT_STREQ(name, "xy");
  EXPECT_EQ(wideString(wideName), u"XYZW");
  EXPECT_FALSE(list.nextInto(name, wideName, 8));
  list.rewind();
  // A null name buffer gives false without using up the entry: after it, the next call still
  // returns "abcdef". A null wide buffer is accepted.
  EXPECT_FALSE(list.nextInto(nullptr, wideName, 8));
  ASSERT_TRUE(list.nextInto(name, nullptr, 8));
  EXPECT_STREQ(name, "abcdef");
}

TEST_F(NameListTest, ClearEmptiesTheListForReuse) {
  list.add("one", wide(u"ONE"));
  // clear sets count to zero, and the list takes new entries without init being called again.
  list.clear();
  EXPECT_EQ(list.count, 0u);
  EXPECT_TRUE(readAll(&list).empty());
  list.add("two", nullptr);
  const std::vector<Entry> entries = readAll(&list);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "two");
  EXPECT_FALSE(entries[0].hasWide);
}

}  // namespace
