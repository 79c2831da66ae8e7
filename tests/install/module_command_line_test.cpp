// The module's switches: quoting, case, prefixes, overrides and the token limit.
#include "install/module_command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The checked fields, copied out of SfxSettings into std::string so that each case can compare
// them with EXPECT_EQ. silentMode comes from settings.silentMode, and fromCommandLine comes from
// settings.silentFromCommandLine.
struct Parsed {
  std::string dest;
  std::string password;
  std::string setupParams;
  int silentMode;
  bool fromCommandLine;
  bool elevated;
};

// Each call starts from freshly initialised settings, so no switch from an earlier case carries
// over into the next.
Parsed parse(const std::string& commandLine) {
  SfxSettings settings;
  sfxSettingsInit(&settings);
  parseModuleCommandLine(commandLine.c_str(), &settings);
  return {settings.destPath,   settings.password,   settings.setupParams, settings.silentMode,
          settings.silentFromCommandLine, settings.elevated};
}

// Every case gives a whole command line and the full set of fields it must produce, including the
// ones that stay at their initial values.
TEST(ModuleCommandLine, SwitchesInEveryForm) {
  struct Case {
    const char* commandLine;
    Parsed expected;
  };
  // Rules the rows show: both - and / start a switch, in any case. A later switch of the same kind
  // replaces an earlier one, so /dC:\A -dC:\B gives C:\B. An empty -d clears the destination. -s
  // takes an optional digit 1 or 2 and ignores what follows it, so -s1x gives 1. -s3, -sx and -elx
  // are not switches and change nothing. A token without a switch letter, such as plain, is
  // skipped, and so are unknown switches.
  const Case cases[] = {
      {"setup.exe", {"", "", "", 0, false, false}},
      {"", {"", "", "", 0, false, false}},
      {"setup.exe -D\"C:\\Program Files\\App\"", {"C:\\Program Files\\App", "", "", 0, false, false}},
      {"setup.exe \"-dC:\\Program Files\\App\"", {"C:\\Program Files\\App", "", "", 0, false, false}},
      {"setup.exe /dC:\\A -dC:\\B", {"C:\\B", "", "", 0, false, false}},
      {"setup.exe -dC:\\A -d", {"", "", "", 0, false, false}},
      {"setup.exe -el", {"", "", "", 0, false, true}},
      {"setup.exe -EL", {"", "", "", 0, false, true}},
      {"setup.exe -elx -e", {"", "", "", 0, false, false}},
      {"setup.exe -s", {"", "", "", 1, true, false}},
      {"setup.exe -S", {"", "", "", 1, true, false}},
      {"setup.exe /s1", {"", "", "", 1, true, false}},
      {"setup.exe -s1x", {"", "", "", 1, true, false}},
      {"setup.exe -s2", {"", "", "", 2, true, false}},
      {"setup.exe -s2 -s", {"", "", "", 1, true, false}},
      {"setup.exe -s3", {"", "", "", 0, false, false}},
      {"setup.exe -sx", {"", "", "", 0, false, false}},
      {"setup.exe -sp\"/quiet /norestart\"", {"", "", "/quiet /norestart", 0, false, false}},
      {"setup.exe -pSecret", {"", "Secret", "", 0, false, false}},
      {"setup.exe -p\"two words\"", {"", "two words", "", 0, false, false}},
      {"\"C:\\my setup.exe\" -s -dD:\\x", {"D:\\x", "", "", 1, true, false}},
      {"setup.exe\t-s2\t\t-dX", {"X", "", "", 2, true, false}},
      {"setup.exe -d plain -q -xyz", {"", "", "", 0, false, false}},
      {"-s setup.exe", {"", "", "", 0, false, false}},  // the first token is the program
  };
  // SCOPED_TRACE names the command line, so a failing field points at its row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    const Parsed got = parse(c.commandLine);
    EXPECT_EQ(got.dest, c.expected.dest);
    EXPECT_EQ(got.password, c.expected.password);
    EXPECT_EQ(got.setupParams, c.expected.setupParams);
    EXPECT_EQ(got.silentMode, c.expected.silentMode);
    EXPECT_EQ(got.fromCommandLine, c.expected.fromCommandLine);
    EXPECT_EQ(got.elevated, c.expected.elevated);
  }
}

// -sn is -s that answers every box itself; -log names the run log. Both are read like the
// other switches, and a later silent switch replaces -sn whole.
TEST(ModuleCommandLine, SilentWithoutBoxesAndTheLog) {
  // silentMode and noBoxes are read together, because -sn sets both.
  struct Case {
    const char* commandLine;
    int silentMode;
    bool noBoxes;
    const char* logPath;
  };
  // Order matters: -s -sn keeps noBoxes, while -sn -s clears it. -snx is not a switch, and a bare
  // -log after -logA empties the log path again.
  const Case cases[] = {
      {"setup.exe -sn", 1, true, ""},
      {"setup.exe /SN", 1, true, ""},
      {"setup.exe -s -sn", 1, true, ""},
      {"setup.exe -sn -s2", 2, false, ""},
      {"setup.exe -sn -s", 1, false, ""},
      {"setup.exe -snx", 0, false, ""},
      {"setup.exe \"-logC:\\Logs\\my setup.log\"", 0, false, "C:\\Logs\\my setup.log"},
      {"setup.exe -LOG\"run.log\" -sn", 1, true, "run.log"},
      {"setup.exe -logA -log", 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    SfxSettings settings;
    sfxSettingsInit(&settings);
    parseModuleCommandLine(c.commandLine, &settings);
    EXPECT_EQ(settings.silentMode, c.silentMode);
    EXPECT_EQ(settings.noBoxes, c.noBoxes);
    EXPECT_STREQ(settings.logPath, c.logPath);
  }
}

// 2000 letters lie far beyond the token limit. The cut keeps the front of the token, so the switch
// letter survives and the value is what gets shortened.
TEST(ModuleCommandLine, LongTokensAreCutBeforeTheSwitchIsRead) {
  const std::string path(2000, 'a');
  // The token "-d" + 2000 letters keeps its first 1023 characters: the switch and 1021 letters.
  EXPECT_EQ(parse("setup.exe -d" + path + " -s").dest.size(), 1021u);
  // The -s after the long token still counts, so the cut drops only that token's tail and reading
  // resumes at the next token.
  EXPECT_EQ(parse("setup.exe -d" + path + " -s").silentMode, 1);
  // The password has a lower limit than the token: 300 letters keep only 127.
  EXPECT_EQ(parse("setup.exe -p" + std::string(300, 'x')).password, std::string(127, 'x'));
}

}  // namespace
