// What the round trips over volume sets share: an archive the writer made, cut into volume
// files by the splitter, and extracted again from the first of them.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pack/archive_writer.h"
#include "pack/volume_splitter.h"
#include "tests/stubs/block_builder.h"
#include "tests/stubs/extraction_fixture.h"

// The layout of the archive the writer has finished, in the numbered scheme.
inline VolumeLayout layoutOf(const ArchiveWriter& writer, uint64_t volumeSize, const char* password) {
  VolumeLayout layout;
  layout.volumeSize = volumeSize;
  layout.numberedNames = true;
  layout.archiveOffset = writer.archiveOffset();
  layout.mainFlags = writer.mainFlags();
  layout.headers = &writer.blockHeaders();
  layout.password = password;
  return layout;
}

// Cuts the archive into files stem.part1.tul, stem.part2.tul, ... and gives their names.
inline std::vector<std::string> splitToFiles(const std::string& whole, const VolumeLayout& layout,
                                             const std::string& stem) {
  std::istringstream source(whole);
  std::vector<std::unique_ptr<std::stringstream>> volumes;
  const VolumeOpener opener = [&volumes](int) -> std::ostream* {
    volumes.emplace_back(new std::stringstream());
    return volumes.back().get();
  };
  int count = 0;
  std::string error;
  EXPECT_EQ(splitIntoVolumes(source, layout, opener, &count, &error), SplitFailure::NONE) << error;
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    names.push_back(stem + ".part" + std::to_string(i + 1) + ".tul");
    const std::string bytes = volumes[size_t(i)]->str();
    EXPECT_LE(bytes.size(), layout.volumeSize);
    writeFileBytes(names.back(), Bytes(bytes.begin(), bytes.end()));
  }
  return names;
}

// Extracts (or tests) everything from the archive (or first volume) into destination; the
// exit code.
inline int extractInto(const std::string& archive, const char* destination, const char* password,
                       ExtractAction action = ACTION_EXTRACT) {
  ExtractOptions options;
  extractOptionsInit(&options);
  options.action = action;
  options.masks.add("*", nullptr);
  options.archives.add(archive.c_str(), nullptr);
  snprintf(options.password, sizeof(options.password), "%s", password);
  snprintf(options.outputPrefix, sizeof(options.outputPrefix), "%s\\", destination);
  const int code = runExtraction(&options);
  extractOptionsRelease(&options);
  return code;
}
