// The installation flow's decisions without a window: the comment, the destination check,
// the extraction over the module's own file, Close mode, Cancel and the final exit code.
#include "install/installation_flow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "archive/block_records.h"
#include "base/messages.h"
#include "base/strings.h"
#include "files/error_state.h"
#include "install/module_command_line.h"
#include "tests/stubs/block_builder.h"
#include "tests/stubs/recording_front_end.h"
#include "texts/message_texts.h"

namespace fs = std::filesystem;

namespace {

FileBlock stored(const std::string& name, const std::string& data) {
  FileBlock block;
  block.name = name;
  block.data = data;
  return block;
}

// Runs in a scratch folder of its own and returns to the folder it started in, since the
// destination check makes the destination the current folder.
struct FlowTest : ::testing::Test {
  fs::path start;
  fs::path scratch;
  SfxSettings settings;
  void SetUp() override {
    start = fs::current_path();
    scratch = fs::absolute("installation_flow_scratch");
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    fs::current_path(scratch);
    resetFrontEnd();
    errorStateReset();
    sfxSettingsInit(&settings);
  }
  void TearDown() override {
    sfxSettingsRelease(&settings);
    fs::current_path(start);
    fs::remove_all(scratch);
  }
  // A module file: some bytes of program, then the archive.
  std::string writeModule(const std::vector<Bytes>& blocks) {
    Bytes bytes(300, 'M');
    const Bytes archive = archiveOf(blocks);
    bytes.insert(bytes.end(), archive.begin(), archive.end());
    const std::string name = (scratch / "setup.exe").string();
    writeFileBytes(name, bytes);
    return name;
  }
};

TEST_F(FlowTest, TheModulesOwnArchiveIsExtractedIntoTheUsableDestination) {
  copyUpTo(settings.moduleFileName, writeModule({fileBlock(stored("docs\\a.txt", "alpha"))}).c_str(), NAME_CAPACITY);
  ASSERT_EQ(prepareDestination("target\\deeper", false), DESTINATION_USABLE);
  EXPECT_EQ(fs::current_path(), scratch / "target" / "deeper");
  EXPECT_TRUE(fs::is_empty(fs::current_path()));  // the write probe is gone again
  runExtraction(&settings);
  EXPECT_EQ(errorStateCode(), 0) << errorLines();
  EXPECT_EQ(readFileText("docs/a.txt"), "alpha");
  EXPECT_EQ(finalExitCode(&settings), 0);
}

TEST_F(FlowTest, ADestinationThatIsAFileIsNotAccessible) {
  writeFileBytes("plain.txt", Bytes{'x'});
  for (const bool elevated : {false, true}) {
    EXPECT_EQ(prepareDestination((scratch / "plain.txt").string().c_str(), elevated), DESTINATION_NOT_ACCESSIBLE);
  }
  EXPECT_EQ(fs::current_path(), scratch);
}

TEST_F(FlowTest, TheCommentIsReadAsTextAndAMissingArchiveIsReported) {
  FileBlock comment = stored("CMT", "Path=demo");
  comment.type = SERVICE_BLOCK;
  GrowArray<uint8_t> text;
  arrayInit(&text);
  EXPECT_EQ(readArchiveComment(writeModule({fileBlock(comment)}).c_str(), &text), COMMENT_READ);
  EXPECT_STREQ(reinterpret_cast<const char*>(text.data), "Path=demo");
  arrayClear(&text);
  writeFileBytes("no_archive.exe", Bytes(500, 'M'));
  EXPECT_EQ(readArchiveComment("no_archive.exe", &text), COMMENT_ABSENT);
  EXPECT_EQ(errorLines(), defaultMessageText(MSG_NOT_AN_ARCHIVE));
  arrayClear(&text);
}

// Cancel during an extraction asks it to stop; the dialog ends at once unless errors are
// shown, whose log then stays readable in Close mode.
TEST_F(FlowTest, CancelCloseModeAndTheFinalExitCode) {
  struct Case {
    bool extracting;
    int errorsShown;
    bool endsDialog;
    CancelState state;
  };
  const Case cases[] = {{false, 0, true, CANCEL_CLOSED},
                        {true, 0, true, CANCEL_CLOSED},
                        {true, 2, false, CANCEL_REQUESTED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extracting * 10 + c.errorsShown);
    sfxSettingsInit(&settings);
    errorStateReset();
    settings.extracting = c.extracting;
    settings.errorMessageCount = c.errorsShown;
    EXPECT_EQ(pressCancel(&settings), c.endsDialog);
    EXPECT_EQ(settings.cancelState, c.state);
    EXPECT_FALSE(shouldEnterCloseMode(&settings));
    EXPECT_EQ(finalExitCode(&settings), EXIT_USER_BREAK);
  }
  sfxSettingsInit(&settings);
  errorStateReset();
  settings.errorMessageCount = 1;
  errorStateRecord(EXIT_CRC_ERROR);
  EXPECT_TRUE(shouldEnterCloseMode(&settings));
  EXPECT_EQ(finalExitCode(&settings), EXIT_CRC_ERROR);
  EXPECT_EQ(errorSummaryMessage(EXIT_CRC_ERROR), uint32_t(MSG_CORRUPT_SUMMARY));
  EXPECT_EQ(errorSummaryMessage(EXIT_CREATE_ERROR), uint32_t(MSG_CREATE_ERRORS_SUMMARY));
  EXPECT_EQ(errorSummaryMessage(EXIT_WRITE_ERROR), uint32_t(MSG_ERRORS_SUMMARY));
}

// 0 is success only after an extraction (here or in the elevated copy): a run that never got
// to extract ends with 2, unless it already recorded why.
TEST_F(FlowTest, NoSuccessWithoutAnExtraction) {
  struct Case {
    const char* name;
    int recordedBefore;
    int elevatedCopyCode;  // -1: no elevated copy
    int expected;
  };
  const Case cases[] = {
      {"nothing ran", 0, -1, EXIT_FATAL},
      {"the destination was not accessible", EXIT_WARNING, -1, EXIT_WARNING},
      {"the elevated copy succeeded", 0, 0, 0},
      {"the elevated copy met damaged data", 0, EXIT_CRC_ERROR, EXIT_CRC_ERROR},
      {"the elevated copy was cancelled", 0, EXIT_USER_BREAK, EXIT_USER_BREAK},
      {"a warning here outranks a cancel there", EXIT_WARNING, EXIT_USER_BREAK, EXIT_WARNING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sfxSettingsInit(&settings);
    errorStateReset();
    errorStateRecord(c.recordedBefore);
    if (c.elevatedCopyCode >= 0) recordElevatedCopyCode(&settings, uint32_t(c.elevatedCopyCode));
    EXPECT_EQ(finalExitCode(&settings), c.expected);
  }
}

// The elevated copy reads back what this copy knew, but a password the user typed never
// appears on a command line: the elevated copy asks for it itself.
TEST_F(FlowTest, TheElevatedCopyGetsTheDestinationAndOnlyACallersPassword) {
  struct Case {
    const char* commandLine;
    const char* typedPassword;
    const char* passedPassword;
  };
  const Case cases[] = {{"setup.exe \"-pfrom caller\" -sp/quiet", "", "from caller"},
                        {"setup.exe -sp\"/S /D=x\"", "typed secret", ""},
                        {"setup.exe", "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    sfxSettingsInit(&settings);
    parseModuleCommandLine(c.commandLine, &settings);
    if (c.typedPassword[0] != 0) copyUpTo(settings.password, c.typedPassword, PASSWORD_CAPACITY);
    char parameters[3 * NAME_CAPACITY];
    ASSERT_TRUE(formatElevationParameters(&settings, "C:\\Program Files\\App", parameters, sizeof(parameters)));
    EXPECT_EQ(std::string(parameters).find("typed secret"), std::string::npos);
    SfxSettings elevated;
    sfxSettingsInit(&elevated);
    parseModuleCommandLine((std::string("setup.exe ") + parameters).c_str(), &elevated);
    EXPECT_TRUE(elevated.elevated);
    EXPECT_EQ(elevated.silentMode, SILENT_PROGRESS);
    EXPECT_STREQ(elevated.destPath, "C:\\Program Files\\App");
    EXPECT_STREQ(elevated.password, c.passedPassword);
    EXPECT_STREQ(elevated.setupParams, settings.setupParams);
    sfxSettingsRelease(&elevated);
  }
  char tooSmall[16];
  EXPECT_FALSE(formatElevationParameters(&settings, "C:\\Program Files\\App", tooSmall, sizeof(tooSmall)));
}

// A run that may show no boxes starts a copy that shows none either, logging to the same file.
TEST_F(FlowTest, TheElevatedCopyOfARunWithoutBoxesStaysWithoutBoxesAndLogs) {
  sfxSettingsInit(&settings);
  parseModuleCommandLine("setup.exe -sn \"-logC:\\Logs\\setup log.txt\"", &settings);
  char parameters[4 * NAME_CAPACITY];
  ASSERT_TRUE(formatElevationParameters(&settings, "C:\\App", parameters, sizeof(parameters)));
  SfxSettings elevated;
  sfxSettingsInit(&elevated);
  parseModuleCommandLine((std::string("setup.exe ") + parameters).c_str(), &elevated);
  EXPECT_TRUE(elevated.elevated);
  EXPECT_TRUE(elevated.noBoxes);
  EXPECT_EQ(elevated.silentMode, SILENT_HIDDEN);
  EXPECT_STREQ(elevated.logPath, "C:\\Logs\\setup log.txt");
  EXPECT_STREQ(elevated.destPath, "C:\\App");
  sfxSettingsRelease(&elevated);
}

}  // namespace
