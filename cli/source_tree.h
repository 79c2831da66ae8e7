// Turns the paths named on tul's command line into the list of entries to archive: each
// path under its own name, folders with everything below them (contents first, then the
// folder itself, so that a folder's times survive the files written into it on
// extraction), sorted by name, with exclusions, duplicates and unstorable names left out.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/platform.h"

struct SourceEntry {
  std::filesystem::path path;  // where to read it
  std::u16string name;         // its name inside the archive
  SourceInfo info;
};

struct SourceScan {
  std::vector<std::string> exclusions;  // wildcard patterns (UTF-8)
  // Files never to take, such as the archive being written: compared in their folder.
  std::vector<std::filesystem::path> skipFiles;
};

// Collects the entries for paths (UTF-8) in order. Every problem (a missing path, an
// unreadable folder, a name that cannot be stored, a duplicate) shows an error line and
// counts in *problems; the rest is still collected. False only when cancelled.
bool collectSources(const std::vector<std::string>& paths, const SourceScan& scan,
                    std::vector<SourceEntry>* entries, int* problems);
