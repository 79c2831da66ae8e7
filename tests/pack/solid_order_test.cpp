// The packing order of solid archives: files grouped by extension, then by file name, folders
// after every file, and every item exactly once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/solid_order.h"

namespace {

// One scenario: the items in the order the folder walk gives them and the names expected in
// packing order; `what` labels the failing case in the output.
struct OrderCase {
  const char* what;
  std::vector<SolidItem> items;      // as the folder walk lists them
  std::vector<std::u16string> packed;  // the names in packing order
};

// Maps the indices from solidOrder back to names so each case compares readable lists; the
// indexing assumes every index is below items.size(), which the permutation test checks.
std::vector<std::u16string> namesInOrder(const std::vector<SolidItem>& items) {
  std::vector<std::u16string> names;
  for (const size_t index : solidOrder(items)) names.push_back(items[index].name);
  return names;
}

TEST(SolidOrder, GroupsFilesOfAKindAndKeepsFoldersAfterTheirContents) {
  // Trace of the first case: y.dll comes before both .txt files because of its extension; x.txt
  // comes before z.txt by file name even though folder b follows folder a; the folders a and b
  // come last, in their given order.
  const std::vector<OrderCase> cases = {
      {"extension first, then the file name, whatever the folder",
       {{u"a\\z.txt", false}, {u"a\\y.dll", false}, {u"a", true}, {u"b\\x.txt", false}, {u"b", true}},
       {u"a\\y.dll", u"b\\x.txt", u"a\\z.txt", u"a", u"b"}},
      {"equal file names of different folders sit together",
       {{u"lib1\\config.h", false}, {u"lib1\\util.h", false}, {u"lib2\\config.h", false},
        {u"lib2\\util.h", false}},
       {u"lib1\\config.h", u"lib2\\config.h", u"lib1\\util.h", u"lib2\\util.h"}},
      {"case is ignored in extensions and file names",
       {{u"B.TXT", false}, {u"a.txt", false}, {u"c.Txt", false}},
       {u"a.txt", u"B.TXT", u"c.Txt"}},
      {"names without an extension come first; a leading dot starts none",
       {{u"x.c", false}, {u".profile", false}, {u"Makefile", false}},
       {u".profile", u"Makefile", u"x.c"}},
      {"only the last dot of the file name counts, not one in a folder name",
       {{u"v1.2\\readme", false}, {u"a.tar.gz", false}, {u"b.gz", false}},
       {u"v1.2\\readme", u"a.tar.gz", u"b.gz"}},
      {"folders keep their given order after all files",
       {{u"top\\sub\\f.c", false}, {u"top\\sub", true}, {u"top\\g.c", false}, {u"top", true}},
       {u"top\\sub\\f.c", u"top\\g.c", u"top\\sub", u"top"}},
      {"nothing to order", {}, {}},
  };
  for (const OrderCase& c : cases) {
    EXPECT_EQ(namesInOrder(c.items), c.packed) << c.what;
  }
}

TEST(SolidOrder, IsAPermutationThatDoesNotDependOnTheGivenOrderOfFiles) {
  std::vector<SolidItem> items;
  // Forty distinct names from 7 folders, 5 letters, a digit i/10 and 4 extensions; the empty and
  // the upper-case one test the rules of the table above. For example, i = 13 gives "dg\fd1.txt".
  for (int i = 0; i < 40; i++) {
    const char16_t* const extensions[] = {u".dll", u".txt", u"", u".DLL"};
    const std::u16string name = u"d" + std::u16string(1, char16_t(u'a' + i % 7)) + u"\\f" +
                                std::u16string(1, char16_t(u'a' + i % 5)) +
                                std::u16string(1, char16_t(u'0' + i / 10)) + extensions[i % 4];
    items.push_back({name, false});
  }
  // The same names in reverse order must give the same packing order, so the order depends on the
  // names alone and not on their given positions.
  std::vector<SolidItem> reversed(items.rbegin(), items.rend());
  EXPECT_EQ(namesInOrder(items), namesInOrder(reversed));
  // Each index is marked once. An index out of range stops the test before seen is indexed, and a
  // repeat fails; with the size check below, no item can be missing.
  std::vector<bool> seen(items.size(), false);
  for (const size_t index : solidOrder(items)) {
    ASSERT_LT(index, items.size());
    EXPECT_FALSE(seen[index]);
    seen[index] = true;
  }
  EXPECT_EQ(solidOrder(items).size(), items.size());
}

}  // namespace
