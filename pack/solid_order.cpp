// Ordering by extension, then by file name: copies of one library's files in different
// folders (a.dll of two versions, the config.h of each module) end up next to each other,
// which is where a solid stream's window finds them.
#include "pack/solid_order.h"

#include <algorithm>

namespace {

const char16_t SEPARATOR = u'\\';

char16_t foldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

std::u16string folded(const std::u16string& text) {
  std::u16string out(text);
  std::transform(out.begin(), out.end(), out.begin(), foldAscii);
  return out;
}

// The last element of a name.
std::u16string fileNameOf(const std::u16string& name) {
  const size_t cut = name.rfind(SEPARATOR);
  return cut == std::u16string::npos ? name : name.substr(cut + 1);
}

// The extension of a file name without its dot: "" when it has none (a leading dot, as in
// ".profile", starts no extension).
std::u16string extensionOf(const std::u16string& fileName) {
  const size_t dot = fileName.rfind(u'.');
  return dot == std::u16string::npos || dot == 0 ? std::u16string() : fileName.substr(dot + 1);
}

struct SortKey {
  std::u16string extension;
  std::u16string fileName;
  size_t index;
};

}  // namespace

std::vector<size_t> solidOrder(const std::vector<SolidItem>& items) {
  std::vector<SortKey> files;
  std::vector<size_t> folders;
  for (size_t i = 0; i < items.size(); i++) {
    if (items[i].isFolder) {
      folders.push_back(i);
      continue;
    }
    const std::u16string fileName = folded(fileNameOf(items[i].name));
    files.push_back({extensionOf(fileName), fileName, i});
  }
  std::sort(files.begin(), files.end(), [&items](const SortKey& a, const SortKey& b) {
    if (a.extension != b.extension) return a.extension < b.extension;
    if (a.fileName != b.fileName) return a.fileName < b.fileName;
    return items[a.index].name < items[b.index].name;
  });
  std::vector<size_t> order;
  order.reserve(items.size());
  for (const SortKey& key : files) order.push_back(key.index);
  order.insert(order.end(), folders.begin(), folders.end());
  return order;
}
