// A scratch folder per test under the current directory, removed (read-only entries
// included) when the test ends, and small helpers that look at the disk with the standard
// library rather than with the code under test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/types.h"

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = std::string("files-scratch-") + info->test_suite_name() + "-" + info->name();
    removeFolder();
    std::filesystem::create_directory(folder);
  }
  void TearDown() override { removeFolder(); }

  // The core's form of a name inside the scratch folder ('\' separators).
  std::string path(const std::string& relative) const { return folder + "\\" + relative; }

  // A name in the core's form or in UTF-8, as the standard library should find it on disk.
  static std::filesystem::path onDisk(const std::string& corePath) {
    std::string text = corePath;
    for (char& c : text) {
      if (c == '\\') c = '/';
    }
    return std::filesystem::u8path(text);
  }
  static bool exists(const std::string& corePath) { return std::filesystem::exists(onDisk(corePath)); }
  static bool isFolder(const std::string& corePath) {
    return std::filesystem::is_directory(onDisk(corePath));
  }
  static std::string contents(const std::string& corePath) {
    std::ifstream in(onDisk(corePath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void writeContents(const std::string& corePath, const std::string& data) {
    std::ofstream out(onDisk(corePath), std::ios::binary | std::ios::trunc);
    out << data;
  }

  std::string folder;

 private:
  void removeFolder() {
    std::error_code ignored;
    if (!std::filesystem::exists(folder, ignored)) return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(folder, ignored);
  }
};

// UTF-16 units of an ASCII or UTF-8 literal written as char16_t.
inline std::basic_string<WideChar> wide(const std::u16string& text) {
  return std::basic_string<WideChar>(text.begin(), text.end());
}
