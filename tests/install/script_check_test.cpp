// The script checker from a table of scripts and the findings they give, with an archive
// that holds setup.exe, tools\prepare.exe and docs\.
#include "install/script_check.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/char_sets.h"

namespace {

// Names compared case-insensitively by archiveHolds; "docs" is the entry the Setup=.\docs row is
// matched against without a finding.
const std::set<std::string> ARCHIVE = {"setup.exe", "tools\\prepare.exe", "docs"};

// Archive lookup hook: a linear scan with compareNoCase, so the case of a name in the script does
// not matter. The context pointer is not used.
bool archiveHolds(const char* name, void*) {
  for (const std::string& held : ARCHIVE) {
    if (compareNoCase(held.c_str(), name) == 0) return true;
  }
  return false;
}

// Finding hook that turns each report into "line kind subject". KINDS is indexed by the
// ScriptFinding value, so its order has to follow that enum, from FINDING_UNKNOWN_COMMAND to
// FINDING_VALUE_TOO_LONG.
void collect(int lineNumber, ScriptFinding finding, const char* subject, void* context) {
  static const char* const KINDS[] = {"unknown", "blank-before", "blank-after", "unclosed",
                                      "in-block", "not-in-archive", "overlong", "too-long"};
  static_cast<std::vector<std::string>*>(context)->push_back(std::to_string(lineNumber) + " " +
                                                             KINDS[finding] + " " + subject);
}

// With withArchive false, the lookup hook is null. The count that checkScript returns must match
// the number of findings that reached the hook.
std::vector<std::string> findingsOf(const std::string& script, bool withArchive = true) {
  std::vector<std::string> found;
  const ScriptCheckHooks hooks = {withArchive ? archiveHolds : nullptr, collect, &found};
  const int count = checkScript(script.c_str(), &hooks);
  EXPECT_EQ(size_t(count), found.size());
  return found;
}

TEST(ScriptCheck, ReportsWhatTheModuleWouldIgnoreOrTakeOtherwise) {
  const std::string longLine(5000, 'x');
  const std::string longPath = "Path=" + std::string(1024, 'p');
  const struct {
    std::string script;
    std::vector<std::string> findings;
  } cases[] = {
      {"Title=Demo\r\nPath=Demo\r\nSilent\r\nSavePath\r\nsetup=setup.exe /s\r\n", {}},
      {"Free text, a remark: ignored and fine\r\n\r\nNote: x=y\r\n", {}},
      {"Titel=Demo\r\n", {"1 unknown Titel"}},
      {" Path=Demo\r\n\tSilent\r\n", {"1 blank-before Path", "2 blank-before Silent"}},
      {"Path =Demo\r\nSilent \r\n", {"1 blank-after Path", "2 blank-after Silent"}},
      {"Text\r\n{\r\nPress Install=go\r\n}\r\nTitel=x\r\n", {"5 unknown Titel"}},
      {"License=Terms\r\n{\r\nline\r\n", {"1 unclosed License"}},
      {"Text\r\n{\r\nSilent\r\nPath=x\r\n}\r\nSilent\r\n", {"3 in-block Silent", "4 in-block Path"}},
      {"Text=one line\r\n}\r\n", {}},
      {"Setup=install.exe\r\nSetup=\"tools\\prepare.exe\" -x\r\nSetup=setup\r\nSetup=.\\docs\r\n",
       {"1 not-in-archive install.exe"}},
      {"Setup=C:\\Windows\\notepad.exe\r\nSetup=%windir%\\regedit.exe\r\nPresetup=missing.exe\r\n", {}},
      {longLine + "\r\nTitel=x\r\n", {"1 overlong ", "2 unknown Titel"}},
      {longPath + "\r\nSetup=setup.exe " + std::string(1010, 'a') + "\r\n", {"1 too-long Path", "2 too-long Setup"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script.substr(0, 60));
    EXPECT_EQ(findingsOf(c.script), c.findings);
  }
}

TEST(ScriptCheck, WithoutAnArchiveSetupProgramsAreNotChecked) {
  EXPECT_TRUE(findingsOf("Setup=install.exe\r\n", false).empty());
}

// Walks every finding value from first to last and requires a non-empty explanation for each.
TEST(ScriptCheck, EveryFindingHasAnExplanation) {
  for (int finding = FINDING_UNKNOWN_COMMAND; finding <= FINDING_VALUE_TOO_LONG; ++finding) {
    EXPECT_NE(scriptFindingText(ScriptFinding(finding))[0], 0);
  }
}

}  // namespace
