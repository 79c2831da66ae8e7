// Walking the paths given to "tul a". Folder listings are sorted so the same tree always
// gives the same archive; symbolic links to files are archived as the files they point
// to, links to folders are not followed (a link back up the tree would never end).
#include "cli/source_tree.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "base/wildcards.h"
#include "cli/console_front_end.h"
#include "cli/text_forms.h"
#include "pack/archive_writer.h"

namespace fs = std::filesystem;

namespace {

const char16_t ARCHIVE_SEPARATOR = u'\\';

struct Walk {
  const SourceScan& scan;
  std::vector<SourceEntry>* entries;
  int* problems;
  // Names already taken, ASCII letter case folded: Windows would put both in one file.
  std::set<std::u16string> taken;
};

void reportProblem(Walk* walk, const std::string& text) {
  printError(text);
  ++*walk->problems;
}

std::u16string foldCase(const std::u16string& name) {
  std::u16string folded = name;
  for (char16_t& unit : folded) {
    if (unit >= u'a' && unit <= u'z') unit = char16_t(unit - u'a' + u'A');
  }
  return folded;
}

// Whether an archive name matches an exclusion pattern: a pattern with a separator against
// the whole name, else against its last element. Letter case is ignored.
bool isExcluded(const std::vector<std::string>& patterns, const std::u16string& name) {
  if (patterns.empty()) return false;
  CoreName whole;
  if (!coreNameOf(utf16ToUtf8(name), &whole)) return false;
  const size_t separator = whole.narrow.rfind('\\');
  const std::string last =
      separator == std::string::npos ? whole.narrow : whole.narrow.substr(separator + 1);
  for (const std::string& pattern : patterns) {
    CoreName corePattern;
    if (!coreNameOf(pattern, &corePattern)) continue;
    std::string text = corePattern.narrow;
    std::replace(text.begin(), text.end(), '/', '\\');
    const bool wholePath = text.find('\\') != std::string::npos;
    if (matchWildcards(text.c_str(), wholePath ? whole.narrow.c_str() : last.c_str(), false)) {
      return true;
    }
  }
  return false;
}

std::string shown(const fs::path& path) { return path.u8string(); }

// The archive form of one name element; false when it cannot be one.
bool elementName(const fs::path& element, std::u16string* name) {
  return utf8ToUtf16(element.u8string(), name) && !name->empty() &&
         name->find(ARCHIVE_SEPARATOR) == std::u16string::npos;
}

std::u16string joinName(const std::u16string& folder, const std::u16string& element) {
  return folder.empty() ? element : folder + ARCHIVE_SEPARATOR + element;
}

fs::path folderOf(const fs::path& path) {
  return path.parent_path().empty() ? fs::path(".") : path.parent_path();
}

bool isSkipped(const Walk& walk, const fs::path& path) {
  for (const fs::path& skip : walk.scan.skipFiles) {
    if (skip.filename() != path.filename()) continue;
    std::error_code skipError, pathError;
    const fs::path skipFolder = fs::weakly_canonical(folderOf(skip), skipError);
    if (!skipError && skipFolder == fs::weakly_canonical(folderOf(path), pathError) && !pathError) {
      return true;
    }
  }
  return false;
}

void addEntry(Walk* walk, const fs::path& path, const std::u16string& name,
              const SourceInfo& info) {
  if (!isSafeArchiveName(name)) {
    reportProblem(walk, "cannot store the name " + shown(path));
    return;
  }
  if (!walk->taken.insert(foldCase(name)).second) {
    reportProblem(walk, utf16ToUtf8(name) + " is named twice; the second is left out");
    return;
  }
  walk->entries->push_back(SourceEntry{path, name, info});
}

void walkPath(Walk* walk, const fs::path& path, const std::u16string& name);

void walkFolder(Walk* walk, const fs::path& folder, const std::u16string& prefix) {
  std::error_code error;
  std::vector<fs::path> children;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    children.push_back(it->path());
  }
  if (error) {
    reportProblem(walk, "cannot read the folder " + shown(folder));
    return;
  }
  std::sort(children.begin(), children.end(),
            [](const fs::path& a, const fs::path& b) { return a.u8string() < b.u8string(); });
  for (const fs::path& child : children) {
    if (breakRequested()) return;
    std::u16string element;
    if (!elementName(child.filename(), &element)) {
      reportProblem(walk, "cannot store the name " + shown(child));
      continue;
    }
    const std::u16string name = joinName(prefix, element);
    if (isExcluded(walk->scan.exclusions, name)) continue;
    if (fs::is_symlink(fs::symlink_status(child, error)) && fs::is_directory(child, error)) {
      reportProblem(walk, shown(child) + " is a link to a folder; it is not followed");
      continue;
    }
    walkPath(walk, child, name);
  }
}

void walkPath(Walk* walk, const fs::path& path, const std::u16string& name) {
  SourceInfo info;
  if (!readSourceInfo(path, &info)) {
    reportProblem(walk, "cannot find " + shown(path));
    return;
  }
  if (info.isDirectory) {
    walkFolder(walk, path, name);
    // A path given as "." stores its contents only; there is no name for the folder.
    if (!name.empty()) addEntry(walk, path, name, info);
    return;
  }
  if (!info.isRegularFile) {
    reportProblem(walk, shown(path) + " is not a regular file");
    return;
  }
  if (isSkipped(*walk, path)) return;
  addEntry(walk, path, name, info);
}

// The path without trailing separators, and the name it is stored under ("" for ".",
// ".." and roots, whose contents are stored directly).
bool ownName(const fs::path& given, fs::path* path, std::u16string* name) {
  std::string text = given.u8string();
  const char native = char(fs::path::preferred_separator);
  while (text.size() > 1 && (text.back() == '/' || text.back() == native)) text.pop_back();
  *path = fs::u8path(text);
  const fs::path element = path->filename();
  name->clear();
  const bool isRoot = path->has_root_path() && *path == path->root_path();
  if (element.empty() || element == "." || element == ".." || isRoot) {
    return true;
  }
  return elementName(element, name);
}

}  // namespace

bool collectSources(const std::vector<std::string>& paths, const SourceScan& scan,
                    std::vector<SourceEntry>* entries, int* problems) {
  Walk walk{scan, entries, problems, {}};
  for (const std::string& given : paths) {
    if (breakRequested()) return false;
    fs::path path;
    std::u16string name;
    if (!ownName(fs::u8path(given), &path, &name)) {
      reportProblem(&walk, "cannot store the name " + given);
      continue;
    }
    if (!name.empty() && isExcluded(scan.exclusions, name)) continue;
    walkPath(&walk, path, name);
  }
  return !breakRequested();
}
