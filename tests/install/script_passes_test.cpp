// The script's passes from tables of scripts: the settings the early, dialog, licence and
// temp-folder passes leave, and the records the later passes produce, over a fake system.
#include "install/script_passes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/char_sets.h"
#include "base/strings.h"

namespace {

// ---- The fake system ----------------------------------------------------------------------

struct FakeSystem {
  // Variables the fake expandEnvironment substitutes for a %name% span; a name missing here is
  // copied as typed, so "Text=%x%" keeps "%x%".
  std::map<std::string, std::string> environment;
  // Copied out by readProgramFilesFolder even when programFilesKnown is false, so a caller has to
  // go by the return value, not the buffer.
  std::string programFiles = "C:\\Program Files";
  bool programFilesKnown = true;
  // Keyed by the value name that rememberedPathName builds; readRememberedPath fails for any name
  // not present.
  std::map<std::string, std::string> remembered;
  // createNewFolder inserts here and fails when the path is already present; pathExists only tests
  // membership. Later-pass cases seed it with the files their Setup, Presetup and Shortcut lines
  // name.
  std::set<std::string> existing;  // files and folders
  bool answerYes = true;
  // Every question and title passed to askYesNo, in call order, so a case can check that none or
  // exactly one was asked.
  std::vector<std::pair<std::string, std::string>> questions;
};
// The fake functions take no context argument and reach their state only through this global;
// SetUp replaces it before each test.
FakeSystem fake;

// Copies src to dst, replacing each %name% whose name is in fake.environment by its value; a '%'
// without a known name is copied as one character and scanning goes on after it. Example:
// "%ProgramFiles%\Demo" becomes "C:\Program Files\Demo".
void expandEnvironment(const char* src, char* dst, int capacity) {
  std::string out;
  for (const char* p = src; *p != 0; ++p) {
    // end is the closing '%' when p is at a '%', otherwise null; only a found pair is looked up.
    const char* const end = *p == '%' ? strFindChar(p + 1, '%') : nullptr;
    const auto found = end == nullptr ? fake.environment.end() : fake.environment.find(std::string(p + 1, end));
    if (found == fake.environment.end()) {
      out += *p;
    } else {
      out += found->second;
      // Moves p onto the closing '%', so the loop's ++p resumes just after the name.
      p = end;
    }
  }
  copyUpTo(dst, out.c_str(), capacity);
}
// Returns programFilesKnown; the buffer is filled either way.
bool readProgramFilesFolder(char* folder, int capacity) {
  copyUpTo(folder, fake.programFiles.c_str(), capacity);
  return fake.programFilesKnown;
}
// Leaves path untouched and returns false when nothing is stored under valueName.
bool readRememberedPath(const char* valueName, char* path, int capacity) {
  const auto found = fake.remembered.find(valueName);
  if (found == fake.remembered.end()) return false;
  copyUpTo(path, found->second.c_str(), capacity);
  return true;
}
// Always succeeds with a trailing backslash, so the temp-folder cases expect folders named
// straight after it, such as C:\Temp\TulSFX1.
bool readTempFolder(char* folder, int capacity) {
  copyUpTo(folder, "C:\\Temp\\", capacity);
  return true;
}
// Succeeds only for a path not yet present. Seeding C:\Temp\TulSFX0 therefore makes its creation
// fail, and the temp-folder cases expect TulSFX1.
bool createNewFolder(const char* path) { return fake.existing.insert(path).second; }
bool pathExists(const char* path) { return fake.existing.count(path) != 0; }
// Records the pair before answering with the preset answerYes.
bool askYesNo(const char* question, const char* title) {
  fake.questions.push_back({question, title});
  return fake.answerYes;
}
// Aggregate initialisation is positional, so these functions must stay in the order of
// ScriptSystem's members.
const ScriptSystem fakeSystem = {expandEnvironment, readProgramFilesFolder, readRememberedPath,
                                 readTempFolder,    createNewFolder,        pathExists,
                                 askYesNo};

// Each test starts with freshly initialised settings and empty actions and releases both at the
// end; table-driven tests that run several cases release and re-initialise them between cases
// themselves.
class ScriptPasses : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = FakeSystem();
    // Matches programFiles, so "Path=Demo" and "Path=%ProgramFiles%\Demo" resolve to the same
    // folder.
    fake.environment["ProgramFiles"] = "C:\\Program Files";
    sfxSettingsInit(&settings);
    scriptActionsInit(&actions);
  }
  void TearDown() override {
    scriptActionsRelease(&actions);
    sfxSettingsRelease(&settings);
  }
  // The passes that run while the start dialog is made, in their order.
  void runDialogPasses(const char* script) {
    // These passes get no destination and no action records and only write settings.
    runScript(script, PASS_EARLY, nullptr, &fakeSystem, &settings, nullptr);
    runScript(script, PASS_DIALOG, nullptr, &fakeSystem, &settings, nullptr);
  }
  // Empty records and these files on disk, for the next case of a later pass.
  void resetActions(const std::set<std::string>& existing) {
    // Release then init gives empty launch, deletion and shortcut lists; existing is replaced
    // wholesale rather than merged.
    scriptActionsRelease(&actions);
    scriptActionsInit(&actions);
    fake.existing = existing;
  }
  void runLaterPass(const char* script, ScriptPass pass) {
    // Every later pass sees the destination C:\Dest, on which the expected file, mask and target
    // paths are built.
    runScript(script, pass, "C:\\Dest", &fakeSystem, &settings, &actions);
  }
  SfxSettings settings;
  ScriptActions actions;
};

// ---- Early and dialog passes ---------------------------------------------------------------

struct Decided {
  // The cases use 0, 1 and 2; TempMode alone gives 2.
  int silentMode;
  bool overwriteAll;
  bool skipExisting;
  bool tempMode;
  std::string scriptPath;
  std::string proposedPath;
  std::string displayText;  // "(none)" when no Text was given
};

// Copies the decided fields into owning strings. A null displayText becomes "(none)" because
// building a std::string from a null pointer is undefined.
Decided decidedBy(const SfxSettings& s) {
  return {s.silentMode, s.overwriteAll, s.skipExisting, s.tempMode, s.scriptPath, s.proposedPath,
          s.displayText == nullptr ? "(none)" : s.displayText};
}

// One EXPECT per field, so a failing case reports every field that differs instead of stopping at
// the first.
void expectDecided(const Decided& got, const Decided& expected) {
  EXPECT_EQ(got.silentMode, expected.silentMode);
  EXPECT_EQ(got.overwriteAll, expected.overwriteAll);
  EXPECT_EQ(got.skipExisting, expected.skipExisting);
  EXPECT_EQ(got.tempMode, expected.tempMode);
  EXPECT_EQ(got.scriptPath, expected.scriptPath);
  EXPECT_EQ(got.proposedPath, expected.proposedPath);
  EXPECT_EQ(got.displayText, expected.displayText);
}

// Where a relative "Path=Demo" lands under the fake Program Files folder.
const char* const PF_DEMO = "C:\\Program Files\\Demo";

TEST_F(ScriptPasses, ScriptLinesDecideSilentOverwritePathAndText) {
  // Each case runs the early and dialog passes on fresh settings and compares the seven decided
  // fields.
  struct Case {
    const char* script;
    Decided expected;
  };
  // The cases show the following. Keys match without regard to case, but a space before the key or
  // before '=' makes the line count for nothing. ".\" keeps a path relative, and quotes are
  // stripped. The last Path wins. Two Silent lines do not simply take the last value: 1 then 2
  // stays 1, while 2 then 0 gives 0. Overwrite=2 sets skipExisting, and a later invalid value
  // leaves it set. TempMode implies silent level 2 unless a Silent line set one. Text lines join
  // with "<br>", and block lines keep CRLF but lose trailing spaces.
  const Case cases[] = {
      {"Welcome to the demo.\r\nIt installs things.", {0, false, false, false, "", "", "(none)"}},
      {"path=Demo", {0, false, false, false, PF_DEMO, PF_DEMO, "(none)"}},
      {" Path=Demo\r\nPath =Demo", {0, false, false, false, "", "", "(none)"}},
      {"Path=.\\Demo", {0, false, false, false, "Demo", "Demo", "(none)"}},
      {"Path=C:\\Demo", {0, false, false, false, "C:\\Demo", "C:\\Demo", "(none)"}},
      {"Path=\\Demo", {0, false, false, false, "\\Demo", "\\Demo", "(none)"}},
      {"Path=%ProgramFiles%\\Demo", {0, false, false, false, PF_DEMO, PF_DEMO, "(none)"}},
      {"Path=\"C:\\My App\"", {0, false, false, false, "C:\\My App", "C:\\My App", "(none)"}},
      {"Path=A\nPath=B", {0, false, false, false, "C:\\Program Files\\B", "C:\\Program Files\\B", "(none)"}},
      {"Silent", {2, false, false, false, "", "", "(none)"}},
      {"Silent=1\nSilent=2", {1, false, false, false, "", "", "(none)"}},
      {"Silent=2\nSilent=0", {0, false, false, false, "", "", "(none)"}},
      {"Silent=yes", {2, false, false, false, "", "", "(none)"}},
      {"Overwrite", {0, true, false, false, "", "", "(none)"}},
      {"Overwrite=2", {0, false, true, false, "", "", "(none)"}},
      {"Overwrite=2\nOverwrite=x", {0, false, true, false, "", "", "(none)"}},
      {"Overwrite=1\nOverwrite=0", {0, false, false, false, "", "", "(none)"}},
      {"TempMode", {2, false, false, true, "", "", "(none)"}},
      {"Silent=1\nTempMode", {1, false, false, true, "", "", "(none)"}},
      {"Text=a\nText=b", {0, false, false, false, "", "", "a<br>b"}},
      {"Text=%ProgramFiles%", {0, false, false, false, "", "", "C:\\Program Files"}},
      {"Text\r\n{\r\nline 1\r\nline 2   \r\n}\r\nText=%x%",
       {0, false, false, false, "", "", "line 1\r\nline 2\r\n<br>%x%"}},
      // A block's lines are read as commands too.
      {"Text\n{\nSilent\n}", {2, false, false, false, "", "", "Silent\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // SetUp runs once per test, not per case, so settings are rebuilt here to keep one case's
    // decisions out of the next.
    sfxSettingsRelease(&settings);
    sfxSettingsInit(&settings);
    runDialogPasses(c.script);
    expectDecided(decidedBy(settings), c.expected);
  }
}

TEST_F(ScriptPasses, SwitchesOverScriptLines) {
  struct Case {
    const char* commandLine;  // what the switches left
    int silentMode;
    const char* destPath;
    const char* script;
    Decided expected;
  };
  // Command-line state wins over the script. A silent level from a switch is kept against a Silent
  // or TempMode line, though TempMode still sets tempMode. A destination from -d leaves both the
  // script path and the proposed path empty, even with a Path line present.
  const Case cases[] = {
      {"-s", 1, "", "Silent=2", {1, false, false, false, "", "", "(none)"}},
      {"-s2", 2, "", "Silent=1\nTempMode", {2, false, false, true, "", "", "(none)"}},
      {"-dD:\\Mine", 0, "D:\\Mine", "Path=Demo", {0, false, false, false, "", "", "(none)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    sfxSettingsRelease(&settings);
    sfxSettingsInit(&settings);
    // This emulates what switch parsing leaves: the level, a flag that is set whenever the level
    // is nonzero, and the destination.
    settings.silentMode = uint8_t(c.silentMode);
    settings.silentFromCommandLine = c.silentMode != 0;
    copyUpTo(settings.destPath, c.destPath, NAME_CAPACITY);
    runDialogPasses(c.script);
    expectDecided(decidedBy(settings), c.expected);
  }
}

TEST_F(ScriptPasses, PathUnderAnUnknownProgramFilesFolderStaysRelativeAndTooLongIsIgnored) {
  fake.programFilesKnown = false;
  runDialogPasses("Path=Demo");
  // Without a known Program Files folder, a relative Path is kept as written.
  EXPECT_STREQ(settings.scriptPath, "Demo");
  // After the opening quote the value is "C:\" plus NAME_CAPACITY-3 x's, which is NAME_CAPACITY
  // characters. That leaves no room for the terminator, so the line is ignored. Settings are not
  // reset between these runs, which is why "Demo" survives.
  const std::string tooLong = "Path=\"C:\\" + std::string(NAME_CAPACITY - 3, 'x');
  runDialogPasses(tooLong.c_str());
  EXPECT_STREQ(settings.scriptPath, "Demo");
  // Dropping one x leaves NAME_CAPACITY-1 characters, which fit exactly with the terminator.
  runDialogPasses(tooLong.substr(0, tooLong.size() - 1).c_str());
  EXPECT_EQ(strLength(settings.scriptPath), NAME_CAPACITY - 1);
}

TEST_F(ScriptPasses, TempModeQuestionKeepsDoubleByteCharactersWhole) {
  // With 0x95 treated as a lead byte, the '\' after it belongs to that character, so "\n" is not
  // read as an escape and the question keeps both bytes.
  setLeadByteRangeForTest(0x81, 0x9F);
  // 0x95 0x5C is one character whose second byte is the byte of '\'.
  runScript("TempMode=\x95\\n?,T", PASS_TEMP_FOLDER, nullptr, &fakeSystem, &settings, nullptr);
  // Rebuilt before any ASSERT, so that an early return cannot leave the test range in place for
  // later tests.
  fillLeadByteTable();
  ASSERT_EQ(fake.questions.size(), 1u);
  EXPECT_EQ(fake.questions[0].first, "\x95\\n?");
}

TEST_F(ScriptPasses, SavePathProposesTheRememberedDestination) {
  char valueName[NAME_CAPACITY];
  // ':', '\' and '/' each become '%' in the value name: "C:\Program Files/Demo" gives "C%%Program
  // Files%Demo".
  rememberedPathName("C:\\Program Files/Demo", valueName);
  EXPECT_STREQ(valueName, "C%%Program Files%Demo");
  fake.remembered["C%%Program Files%Demo"] = "D:\\Kept";
  // SavePath leaves scriptPath as the Path line set it and proposes the remembered destination in
  // its place.
  runDialogPasses("Path=Demo\nSavePath");
  EXPECT_TRUE(settings.savePath);
  EXPECT_STREQ(settings.scriptPath, PF_DEMO);
  EXPECT_STREQ(settings.proposedPath, "D:\\Kept");
  // Nothing remembered yet: the script's own folder.
  fake.remembered.clear();
  // SavePath comes before Path here, yet the proposal is still the Path folder, so the order of
  // these two lines does not matter.
  runDialogPasses("SavePath\nPath=Demo");
  EXPECT_STREQ(settings.proposedPath, PF_DEMO);
}

TEST_F(ScriptPasses, TitleAndLicenceBelongToTheirPasses) {
  // Title= with an empty value still counts as a title; the License block and the Text line follow
  // it.
  const char* const script = "Title=\nLicense=Terms\n{\nYou agree.\n}\nText=t";
  runDialogPasses(script);
  EXPECT_TRUE(settings.hasTitle);
  EXPECT_STREQ(settings.title, "");
  // The dialog passes leave the licence untouched; only PASS_LICENSE reads it.
  EXPECT_EQ(settings.licenseText, nullptr);
  runScript(script, PASS_LICENSE, nullptr, &fakeSystem, &settings, nullptr);
  EXPECT_STREQ(settings.licenseTitle, "Terms");
  ASSERT_NE(settings.licenseText, nullptr);
  // Block lines end in CRLF, as in the Text block cases.
  EXPECT_STREQ(settings.licenseText, "You agree.\r\n");
  // displayText is still the one set by the dialog passes, so the licence pass does not clear it.
  EXPECT_STREQ(settings.displayText, "t");
}

// ---- Temp-folder pass ------------------------------------------------------------------------

TEST_F(ScriptPasses, TempModeAsksThenCreatesAFolderOfItsOwn) {
  struct Case {
    const char* script;
    bool fromCommandLine;
    bool answerYes;
    const char* question;  // null: none asked
    const char* title;
    const char* proposedPath;
  };
  // Bare TempMode asks nothing. Text before ',' is the question and text after it the title; '@'
  // separates only when no comma follows it, as "a@b,c" shows. "\n" becomes a newline and "\\"
  // becomes one backslash. A silent level from the command line skips the question. Answering no
  // creates no folder.
  const Case cases[] = {
      {"TempMode", false, true, nullptr, nullptr, "C:\\Temp\\TulSFX1"},
      {"TempMode=Install now?\\nReally?,Setup", false, true, "Install now?\nReally?", "Setup",
       "C:\\Temp\\TulSFX1"},
      {"TempMode=Go?@Title", false, true, "Go?", "Title", "C:\\Temp\\TulSFX1"},
      {"TempMode=a@b,c", false, true, "a@b", "c", "C:\\Temp\\TulSFX1"},
      {"TempMode=Into C:\\\\Temp?", false, true, "Into C:\\Temp?", "", "C:\\Temp\\TulSFX1"},
      {"TempMode=Go?,Setup", true, false, nullptr, nullptr, "C:\\Temp\\TulSFX1"},
      {"TempMode=Go?,Setup", false, false, "Go?", "Setup", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    sfxSettingsRelease(&settings);
    sfxSettingsInit(&settings);
    // fake is not reset between cases, so earlier questions are dropped here.
    fake.questions.clear();
    fake.existing = {"C:\\Temp\\TulSFX0"};  // made by someone else: never ours
    fake.answerYes = c.answerYes;
    settings.silentFromCommandLine = c.fromCommandLine;
    runScript(c.script, PASS_TEMP_FOLDER, nullptr, &fakeSystem, &settings, nullptr);
    if (c.question == nullptr) {
      EXPECT_TRUE(fake.questions.empty());
    } else {
      ASSERT_EQ(fake.questions.size(), 1u);
      EXPECT_EQ(fake.questions[0].first, c.question);
      EXPECT_EQ(fake.questions[0].second, c.title);
    }
    EXPECT_STREQ(settings.proposedPath, c.proposedPath);
    EXPECT_STREQ(settings.tempFolder, c.proposedPath);
    // Only a question that was asked and answered no keeps the folder state and requests
    // cancellation.
    EXPECT_EQ(settings.keepTempFolder, !c.answerYes && !c.fromCommandLine);
    EXPECT_EQ(settings.cancelState, settings.keepTempFolder ? CANCEL_REQUESTED : CANCEL_NONE);
    // The folder is created in the fake only when a path was proposed.
    EXPECT_EQ(fake.existing.count("C:\\Temp\\TulSFX1"), c.proposedPath[0] != 0 ? 1u : 0u);
  }
}

// ---- Setup and presetup passes ---------------------------------------------------------------

TEST_F(ScriptPasses, SetupAndPresetupLinesBecomeLaunchesOfPathsInTheDestination) {
  // Each case sets setupParams and tempMode, runs one later pass against the seeded files and
  // expects either no launch or exactly one with these fields.
  struct Case {
    const char* script;
    ScriptPass pass;
    const char* setupParams;
    bool tempMode;
    bool launched;
    const char* file;
    const char* parameters;
    bool installVerb;
    bool waitForExit;
    uint32_t grace;
  };
  // The command line of 1026 characters is refused outright: the case expects no launch.
  const std::string tooLong = "Setup=setup.exe " + std::string(1010, 'x');
  // The file joins the destination unless it is quoted and absolute; a space or '/' ends the name,
  // and a quoted name keeps the space before its parameters. Non-executables get a grace time of
  // 1000, raised to 7000 with waiting in temp mode, and .inf uses the install verb. setupParams
  // replaces the script's parameters. In the presetup pass a name gains .exe when that file
  // exists, a missing file launches nothing, and every launch waits.
  const Case cases[] = {
      {"Setup=setup.exe /s", PASS_SETUP, "", false, true, "C:\\Dest\\setup.exe", "/s", false, false, 0},
      {"Setup=setup.exe/s", PASS_SETUP, "", false, true, "C:\\Dest\\setup.exe", "/s", false, false, 0},
      {"Setup=\"C:\\My App\\a.exe\" -x", PASS_SETUP, "", false, true, "C:\\My App\\a.exe", " -x", false,
       false, 0},
      {"Setup=readme.txt", PASS_SETUP, "", false, true, "C:\\Dest\\readme.txt", "", false, false, 1000},
      {"Setup=readme.txt", PASS_SETUP, "", true, true, "C:\\Dest\\readme.txt", "", false, true, 7000},
      {"Setup=driver.inf", PASS_SETUP, "", false, true, "C:\\Dest\\driver.inf", "", true, false, 1000},
      {"Setup=setup.exe /s", PASS_SETUP, "/quiet", false, true, "C:\\Dest\\setup.exe", "/quiet", false,
       false, 0},
      {"Setup=tool", PASS_SETUP, "", false, true, "C:\\Dest\\tool", "", false, false, 1000},
      {"Setup=sub\\..\\setup.exe", PASS_SETUP, "", false, true, "C:\\Dest\\setup.exe", "", false, false, 0},
      {tooLong.c_str(), PASS_SETUP, "", false, false, "", "", false, false, 0},
      {"Setup=setup.exe", PASS_PRESETUP, "", false, false, "", "", false, false, 0},
      {"Presetup=prepare -q", PASS_PRESETUP, "", false, true, "C:\\Dest\\prepare.exe", "-q", false, true, 0},
      {"Presetup=notes.txt", PASS_PRESETUP, "", false, true, "C:\\Dest\\notes.txt", "", false, true, 200},
      {"Presetup=missing", PASS_PRESETUP, "", false, false, "", "", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    resetActions({"C:\\Dest\\setup.exe", "C:\\Dest\\readme.txt", "C:\\Dest\\driver.inf",
                  "C:\\Dest\\prepare.exe", "C:\\Dest\\notes.txt"});
    // Settings persist across cases, so both fields are set on every case.
    copyUpTo(settings.setupParams, c.setupParams, NAME_CAPACITY);
    settings.tempMode = c.tempMode;
    runLaterPass(c.script, c.pass);
    // Checked with ASSERT before data[0] is read.
    ASSERT_EQ(actions.launches.size, c.launched ? 1u : 0u);
    if (!c.launched) continue;
    const LaunchRequest& got = actions.launches.data[0];
    EXPECT_STREQ(got.file, c.file);
    EXPECT_STREQ(got.parameters, c.parameters);
    EXPECT_EQ(got.installVerb, c.installVerb);
    EXPECT_EQ(got.waitForExit, c.waitForExit);
    EXPECT_EQ(got.graceMilliseconds, c.grace);
  }
}

// ---- Delete pass ------------------------------------------------------------------------------

TEST_F(ScriptPasses, DeleteMasksLieUnderTheDestinationAndNeverNameItOrARoot) {
  struct Case {
    const char* destination;
    const char* value;
    const char* mask;  // null: refused
    bool stopAtFolder;
  };
  // The mask is the destination and the value joined by a single separator. Going upward with ".."
  // is allowed when it ends at another name. stopAtFolder is set only for a drive root or share
  // root destination. Values that name the destination itself or a folder above it are refused:
  // empty, ".", "sub\..", ".." and "..\..\".
  const Case cases[] = {
      {"C:\\Dest", "*.tmp", "C:\\Dest\\*.tmp", false},
      {"C:\\Dest\\", "old", "C:\\Dest\\old", false},
      {"C:\\Dest", "..\\Other", "C:\\Dest\\..\\Other", false},
      {"C:\\", "*", "C:\\*", true},
      {"\\\\server\\share\\", "*.log", "\\\\server\\share\\*.log", true},
      {"C:\\Dest", "", nullptr, false},
      {"C:\\Dest", ".", nullptr, false},
      {"C:\\Dest", "sub\\..", nullptr, false},
      {"C:\\Dest", "..", nullptr, false},
      {"C:\\Dest", "..\\..\\", nullptr, false},
      {"C:\\", "", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.destination) + " " + c.value);
    resetActions({});
    const std::string script = std::string("Delete=") + c.value;
    // Called directly because the destination changes per case, while runLaterPass always passes
    // C:\Dest.
    runScript(script.c_str(), PASS_DELETE, c.destination, &fakeSystem, &settings, &actions);
    ASSERT_EQ(actions.deletions.size, c.mask != nullptr ? 1u : 0u);
    if (c.mask == nullptr) continue;
    EXPECT_STREQ(actions.deletions.data[0].mask, c.mask);
    EXPECT_EQ(actions.deletions.data[0].stopAtFolder, c.stopAtFolder);
  }
}

TEST_F(ScriptPasses, DeleteEntriesSpareTheDestinationAndStopAtFoldersInARoot) {
  // The mask climbs out through "..", so its matches include the destination's own folder.
  DeleteRequest above = {"C:\\Dest\\..\\*", "C:\\Dest", false};
  DeleteRequest root = {"C:\\*", "C:\\", true};
  struct Case {
    const DeleteRequest* request;
    const char* entry;
    bool isFolder;
    DeleteDecision decision;
  };
  // An entry that resolves to the destination is skipped, compared without regard to case, while a
  // longer name sharing its prefix is deleted. Under a root request files are deleted, but a
  // folder stops the walk.
  const Case cases[] = {
      {&above, "C:\\Dest\\..\\Other", true, DELETE_ENTRY},
      {&above, "C:\\Dest\\..\\Dest", true, DELETE_SKIP_ENTRY},
      {&above, "c:\\dest\\..\\DEST", true, DELETE_SKIP_ENTRY},
      {&above, "C:\\Dest\\..\\Destination", true, DELETE_ENTRY},
      {&root, "C:\\old.txt", false, DELETE_ENTRY},
      {&root, "C:\\Windows", true, DELETE_STOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(deleteEntryDecision(c.request, c.entry, c.isFolder), c.decision);
  }
}

// ---- Shortcut pass ----------------------------------------------------------------------------

TEST_F(ScriptPasses, ShortcutFieldsGiveTargetArgumentsAndLinkName) {
  // The shortcut fields, in order: location letter, target with arguments, subfolder, description,
  // link name, icon.
  struct Case {
    const char* script;
    ShortcutLocation location;
    const char* subFolder;
    const char* linkName;
    const char* target;
    const char* arguments;
    const char* workingFolder;
    const char* description;
    const char* icon;
  };
  // The letter matches without regard to case, and an unknown letter gives the desktop. Doubled
  // quotes inside a quoted field yield a quoted path followed by arguments. A trailing '\' is
  // dropped from the subfolder. The link name defaults to the target's name plus ".lnk", and a
  // given name already ending in ".LNK" is kept. The working folder is the target's folder. An
  // absent file keeps its space, as "missing arg" shows, while the existing tool.exe splits.
  const Case cases[] = {
      {"Shortcut=D,app.exe,,My App,My App", SHORTCUT_DESKTOP, "", "My App.lnk", "C:\\Dest\\app.exe", "",
       "C:\\Dest", "My App", ""},
      {"Shortcut=p,\"\"\"C:\\Tools\\a b.exe\"\" -x\",Group\\,Desc,,C:\\i.ico", SHORTCUT_PROGRAMS, "Group",
       "a b.exe.lnk", "C:\\Tools\\a b.exe", " -x", "C:\\Tools", "Desc", "C:\\i.ico"},
      {"Shortcut=S,bin\\tool.exe /opt value,,,Tool.LNK", SHORTCUT_START_MENU, "", "Tool.LNK",
       "C:\\Dest\\bin\\tool.exe", "/opt value", "C:\\Dest\\bin", "", ""},
      {"Shortcut=t,app.exe/x", SHORTCUT_STARTUP, "", "app.exe.lnk", "C:\\Dest\\app.exe", "/x", "C:\\Dest",
       "", ""},
      {"Shortcut=X,missing arg", SHORTCUT_DESKTOP, "", "missing arg.lnk", "C:\\Dest\\missing arg", "",
       "C:\\Dest", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // Only app.exe and bin\tool.exe exist, which decides where each target's arguments begin.
    resetActions({"C:\\Dest\\app.exe", "C:\\Dest\\bin\\tool.exe"});
    runLaterPass(c.script, PASS_SHORTCUT);
    ASSERT_EQ(actions.shortcuts.size, 1u);
    const ShortcutRequest& got = actions.shortcuts.data[0];
    EXPECT_EQ(got.location, c.location);
    EXPECT_STREQ(got.subFolder, c.subFolder);
    EXPECT_STREQ(got.linkName, c.linkName);
    EXPECT_STREQ(got.target, c.target);
    EXPECT_STREQ(got.arguments, c.arguments);
    EXPECT_STREQ(got.workingFolder, c.workingFolder);
    EXPECT_STREQ(got.description, c.description);
    EXPECT_STREQ(got.iconFile, c.icon);
  }
}

// All four later passes run over one script without clearing actions between them, so the records
// accumulate in pass order.
TEST_F(ScriptPasses, EachLaterPassRunsOnlyItsOwnCommands) {
  const char* const script =
      "Presetup=prepare.exe\nDelete=*.old\nShortcut=D,app.exe\nSetup=setup.exe\nPath=Demo";
  fake.existing = {"C:\\Dest\\prepare.exe", "C:\\Dest\\setup.exe", "C:\\Dest\\app.exe"};
  const ScriptPass passes[] = {PASS_PRESETUP, PASS_DELETE, PASS_SHORTCUT, PASS_SETUP};
  for (const ScriptPass pass : passes) runLaterPass(script, pass);
  ASSERT_EQ(actions.launches.size, 2u);
  EXPECT_STREQ(actions.launches.data[0].file, "C:\\Dest\\prepare.exe");
  // The presetup launch waits for exit; the setup launch after it does not.
  EXPECT_TRUE(actions.launches.data[0].waitForExit);
  EXPECT_STREQ(actions.launches.data[1].file, "C:\\Dest\\setup.exe");
  EXPECT_FALSE(actions.launches.data[1].waitForExit);
  EXPECT_EQ(actions.deletions.size, 1u);
  EXPECT_EQ(actions.shortcuts.size, 1u);
  // Later passes ignore the Path line, so scriptPath keeps its initial empty value.
  EXPECT_STREQ(settings.scriptPath, "");
}

}  // namespace
