// The order in which a solid archive packs its files. In a solid stream a file can refer to
// the files packed just before it, as far back as the window reaches; files of one kind
// (same extension) repeat each other's headers, tables and phrases, so they are packed side
// by side instead of scattered through the folder order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct SolidItem {
  std::u16string name;  // the name in the archive, elements separated by '\\'
  bool isFolder;
};

// The packing order of items as indices into items: files first, grouped by extension (case
// ignored; names without one first), within a group by file name, then by the whole name;
// folders after every file, in their given order (so a folder listed after its contents
// stays after them). The same items always give the same order.
std::vector<size_t> solidOrder(const std::vector<SolidItem>& items);
