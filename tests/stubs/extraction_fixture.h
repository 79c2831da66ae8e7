// A test fixture that extracts archive bytes into a scratch folder through the extraction
// loop, with the recording front end reset and all entries selected. Header-only: it needs
// GoogleTest, which the fuzz builds that share tests/stubs do not link.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>

#include <filesystem>
#include <string>

#include "files/error_state.h"
#include "extract/extract_session.h"
#include "tests/stubs/block_builder.h"
#include "tests/stubs/recording_front_end.h"

// One extraction run over the options' archives, with no quiet start (a cancel the front
// end reports is seen by the next read or write), its failure reported as the programs
// report it; the recorded exit code.
inline int runExtraction(ExtractOptions* options) {
  ExtractSession session;
  extractSessionInit(&session);
  session.pump.quietMs = 0;
  extractSessionRun(&session, options);
  reportRunFailure(session.failure, session.failureName);
  extractSessionRelease(&session);
  return errorStateCode();
}

class ExtractionFixture : public ::testing::Test {
 protected:
  // archive and destination are file names in the current folder, distinct per test file.
  ExtractionFixture(const char* archive, const char* destination) : archive_(archive), destination_(destination) {}

  void SetUp() override {
    resetFrontEnd();
    errorStateReset();
    resetDestination();
    extractOptionsInit(&options);
    options.masks.add("*", nullptr);
    options.archives.add(archive_.c_str(), nullptr);
    snprintf(options.outputPrefix, sizeof(options.outputPrefix), "%s\\", destination_.c_str());
  }

  void TearDown() override {
    extractOptionsRelease(&options);
    std::filesystem::remove_all(destination_);
    remove(archive_.c_str());
  }

  // An empty destination folder again.
  void resetDestination() {
    std::filesystem::remove_all(destination_);
    std::filesystem::create_directory(destination_);
  }

  // Extracts the bytes with the current options; the recorded exit code.
  int extract(const Bytes& bytes) {
    writeFileBytes(archive_, bytes);
    return runExtraction(&options);
  }

  // Path of an output, with '/' separators.
  std::string out(const std::string& relative) const { return destination_ + "/" + relative; }
  std::string contents(const std::string& relative) const { return readFileText(out(relative)); }

  ExtractOptions options;
  const std::string archive_;
  const std::string destination_;
};
