// The run log: its lines (time, text, line end, and a password that never reaches the
// file), appended to a file that may exist already.
#include "install/run_log_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/char_sets.h"
#include "base/memory.h"

namespace {

std::string line(const char* text, const char* secret) {
  const TimeRecord time = {2026, 3, 7, 9, 5, 2, 1234567, 0, 0};
  int length = -1;
  char* const formatted = formatRunLogLine(&time, text, secret, &length);
  EXPECT_NE(formatted, nullptr);
  const std::string result(formatted, size_t(length));
  memFree(formatted);
  return result;
}

TEST(RunLogText, EachLineHasItsTimeAndEndsInCrLf) {
  EXPECT_EQ(line("Extracting readme.txt", ""), "2026-03-07 09:05:02 Extracting readme.txt\r\n");
  EXPECT_EQ(line("", "secret"), "2026-03-07 09:05:02 \r\n");
  EXPECT_EQ(line("two\r\nlines\n", ""), "2026-03-07 09:05:02 two  lines \r\n");
}

// The text comes in the system's code page and goes out in UTF-8, whatever that page is.
TEST(RunLogText, TextIsWrittenInUtf8) {
  char ansi[16];
  ASSERT_TRUE(toNarrow(reinterpret_cast<const WideChar*>(u"K\x00E4se"), ansi, sizeof(ansi)));
  EXPECT_EQ(line(ansi, ""), "2026-03-07 09:05:02 K\xC3\xA4se\r\n");
}

TEST(RunLogText, ThePasswordIsMaskedWhereverItStands) {
  EXPECT_EQ(line("setup.exe -psecret -s", "secret"), "2026-03-07 09:05:02 setup.exe -p*** -s\r\n");
  EXPECT_EQ(line("secretsecret", "secret"), "2026-03-07 09:05:02 ******\r\n");
  EXPECT_EQ(line("secre", "secret"), "2026-03-07 09:05:02 secre\r\n");
}

TEST(RunLogText, LongTextsAreCut) {
  const std::string text(RUN_LOG_TEXT_CAPACITY + 500, 'x');
  const std::string result = line(text.c_str(), "");
  EXPECT_EQ(result.size(), 20u + RUN_LOG_TEXT_CAPACITY - 1 + 2);
  EXPECT_EQ(result.substr(result.size() - 3), "x\r\n");
}

// Lines go after what the file held; a folder that does not exist gives no log at all.
TEST(RunLogFile, LinesAreAppendedAndAMissingFolderLeavesNoLog) {
  const std::filesystem::path folder = std::filesystem::absolute("run_log_scratch");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "setup.log", std::ios::binary) << "earlier run\n";
  RunLogFile log;
  ASSERT_TRUE(openRunLogFile(&log, (folder / "setup.log").string().c_str()));
  const TimeRecord now = {2026, 12, 14, 18, 5, 9, 0, 0, 0};
  appendRunLogLine(&log, &now, "first -psecret", "secret");
  appendRunLogLine(&log, &now, "second", "");
  std::stringstream text;
  text << std::ifstream(folder / "setup.log", std::ios::binary).rdbuf();
  const std::string content = text.str();
  EXPECT_EQ(content.rfind("earlier run\n", 0), 0u);
  EXPECT_EQ(content, "earlier run\n2026-12-14 18:05:09 first -p***\r\n2026-12-14 18:05:09 second\r\n");
  EXPECT_EQ(content.find("secret"), std::string::npos);

  EXPECT_FALSE(openRunLogFile(&log, (folder / "missing" / "setup.log").string().c_str()));
  appendRunLogLine(&log, &now, "nowhere", "");
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
  std::filesystem::remove_all(folder);
}

}  // namespace
