// The extraction loop end to end over hand-built archives: what is written where, what is
// refused, and which messages and exit codes result.
#include "extract/extract_session.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/block_records.h"
#include "files/error_state.h"
#include "files/file_services.h"
#include "os/os.h"
#include "tests/stubs/block_builder.h"
#include "tests/stubs/extraction_fixture.h"
#include "tests/stubs/failure_injection.h"
#include "tests/stubs/recording_front_end.h"

namespace fs = std::filesystem;

namespace {

// Archive file the fixture writes each built archive to; the stored bytes in every test come from
// archiveOf.
const char kArchive[] = "extract_test.tul";
// Destination folder; error texts name paths under it with backslashes, as in "Cannot create
// extract_out\\taken".
const char kDestination[] = "extract_out";

// Sets only the name and the data; tests that need a failing check, a larger declared size,
// another method or attributes change those fields afterwards.
FileBlock stored(const std::string& name, const std::string& data) {
  FileBlock block;
  block.name = name;
  block.data = data;
  return block;
}

// Marks the entry as a folder twice over, by the header flag and by the directory attribute.
FileBlock folder(const std::string& name) {
  FileBlock block;
  block.name = name;
  block.flags |= FILE_DIRECTORY;
  block.attributes = OS_ATTRIBUTE_DIRECTORY;
  return block;
}

struct ExtractTest : ExtractionFixture {
  ExtractTest() : ExtractionFixture(kArchive, kDestination) {}

  // Counts every file, folder and link at any depth, without following links into folders; the
  // folder must exist, since the iterator's constructor throws otherwise.
  static size_t entriesBelow(const std::string& folder) {
    size_t count = 0;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) ++count;
    return count;
  }
};

// Mixes both separators under one folder, a read-only file and an empty file, so each is shown to
// arrive with its content and attributes.
TEST_F(ExtractTest, ExtractsFilesAndFoldersWithTheirContent) {
  FileBlock readOnly = stored("docs\\ro.txt", "keep");
  readOnly.attributes = OS_ATTRIBUTE_READONLY | OS_ATTRIBUTE_ARCHIVE;
  const int code = extract(archiveOf({fileBlock(folder("docs")), fileBlock(stored("docs/a.txt", "alpha")),
                                      fileBlock(readOnly), fileBlock(folder("empty")), fileBlock(stored("b", ""))}));
  EXPECT_EQ(code, 0) << errorLines();
  EXPECT_EQ(contents("docs/a.txt"), "alpha");
  EXPECT_EQ(contents("docs/ro.txt"), "keep");
  EXPECT_TRUE(fs::is_directory(out("empty")));
  EXPECT_TRUE(fs::exists(out("b")));
  // The read-only bit must survive extraction; the path is built with backslashes like the names
  // in the archive.
  EXPECT_NE(getAttributes((std::string(kDestination) + "\\docs\\ro.txt").c_str(), nullptr) & OS_ATTRIBUTE_READONLY, 0u);
  EXPECT_TRUE(hasLine("Extracting docs\\a.txt"));
  // Leaves only the archive bit, so the file is no longer read-only when the test ends.
  setAttributes((std::string(kDestination) + "\\docs\\ro.txt").c_str(), nullptr, OS_ATTRIBUTE_ARCHIVE);
}

TEST_F(ExtractTest, HostileNamesStayInsideTheDestination) {
  struct Case {
    const char* stored;
    const char* written;
  };
  // Each pair gives a stored name and where it must land: "..", drive letters, server shares,
  // leading slashes and "./" are stripped, so "a\\..\\..\\b.txt" ends up as just "b.txt".
  const Case cases[] = {
      {"..\\..\\x.txt", "x.txt"},       {"C:\\x\\y.txt", "x/y.txt"},   {"\\\\server\\share\\u.txt", "u.txt"},
      {"/abs/p.txt", "abs/p.txt"},       {"a\\..\\..\\b.txt", "b.txt"}, {"./.hidden", ".hidden"},
  };
  std::vector<Bytes> blocks;
  // Each file's data is its own stored name, so reading a written file shows which entry landed
  // there.
  for (const Case& c : cases) blocks.push_back(fileBlock(stored(c.stored, c.stored)));
  EXPECT_EQ(extract(archiveOf(blocks)), 0) << errorLines();
  for (const Case& c : cases) EXPECT_EQ(contents(c.written), c.stored) << c.stored;
  EXPECT_EQ(entriesBelow(kDestination), 8u);  // the six files and the folders x and abs
}

TEST_F(ExtractTest, AFileThatFailsItsCheckLeavesNoOutput) {
  FileBlock bad = stored("bad.txt", "data");
  // The check value is taken from other text, so the four stored bytes cannot match it.
  bad.crc = crc32Of("other");
  EXPECT_EQ(extract(archiveOf({fileBlock(bad), fileBlock(stored("good.txt", "ok"))})), EXIT_CRC_ERROR);
  EXPECT_EQ(errorLines(), "CRC failed in bad.txt");
  EXPECT_FALSE(fs::exists(out("bad.txt")));
  // The bad file does not stop the run: the good one after it is still written.
  EXPECT_EQ(contents("good.txt"), "ok");
}

// A failed write is the extraction's question, not the file's: Retry writes the piece
// again; a declined (or not offered) retry ends the run with code 5 and no output left.
TEST_F(ExtractTest, AFailedWriteIsOfferedForRetryAndWithoutOneEndsTheRunWithCodeFive) {
  const Bytes archive = archiveOf({fileBlock(stored("a.txt", "abcdef")), fileBlock(stored("b.txt", "b"))});
  // One retry is accepted, so the run recovers and ends with code 0 after a single prompt.
  frontEnd().retryAnswers = {true};
  failNextWriteAfter(2);
  EXPECT_EQ(extract(archive), 0) << errorLines();
  EXPECT_EQ(frontEnd().retryPrompts, 1);
  EXPECT_EQ(contents("a.txt"), "abcdef");
  // Without a retry the run must end the same way whether the prompt was declined or switched off;
  // only the prompt count differs.
  for (const bool promptsOff : {false, true}) {
    SCOPED_TRACE(promptsOff);
    resetFrontEnd();
    errorStateReset();
    resetDestination();
    errorState.noRetryPrompt = promptsOff;
    failNextWriteAfter(2);
    EXPECT_EQ(extract(archive), EXIT_WRITE_ERROR);
    EXPECT_EQ(frontEnd().retryPrompts, promptsOff ? 0 : 1);
    // The message must start with this text; the file name after it is not checked.
    EXPECT_EQ(errorLines().rfind("Write error in the file ", 0), 0u) << errorLines();
    // Nothing is left: neither the half-written a.txt nor b.txt, which was never reached.
    EXPECT_EQ(entriesBelow(kDestination), 0u);
  }
}

TEST_F(ExtractTest, KeptBrokenFilesAreCutAtTheDataWritten) {
  FileBlock bad = stored("bad.txt", "data");
  bad.crc = crc32Of("other");
  // Declares 10 bytes while only 4 are stored, so the kept file could be padded; it must hold
  // exactly "data".
  bad.unpSize = 10;
  options.keepBroken = true;
  EXPECT_EQ(extract(archiveOf({fileBlock(bad)})), EXIT_CRC_ERROR);
  EXPECT_EQ(contents("bad.txt"), "data");
}

TEST_F(ExtractTest, StoredDataShorterThanItsSizeLeavesNoZeroTail) {
  // Large enough to be preallocated (and plausible for its packed size), but only the
  // stored bytes arrive.
  const std::string arriving(600, 'a');
  FileBlock shortData = stored("short.txt", arriving);
  // 1 << 20 is 1048576 declared bytes against 600 stored; the output must end at the 600 and the
  // run still returns 0.
  shortData.unpSize = 1 << 20;
  EXPECT_EQ(extract(archiveOf({fileBlock(shortData)})), 0);
  EXPECT_EQ(contents("short.txt"), arriving);
}

TEST_F(ExtractTest, OverwriteModesDecideAboutExistingFiles) {
  struct Case {
    OverwriteMode mode;
    std::vector<ReplaceAnswer> answers;
    const char* keptName;
    const char* keptText;
    const char* newName;
  };
  // ASK follows the answer, ALWAYS and NEVER decide without asking, and RENAME keeps the old file
  // and writes report(1).txt beside it.
  const Case cases[] = {
      {OVERWRITE_ASK, {REPLACE_NO}, "report.txt", "old", nullptr},
      {OVERWRITE_ASK, {REPLACE_YES}, "report.txt", "new", nullptr},
      {OVERWRITE_ALWAYS, {}, "report.txt", "new", nullptr},
      {OVERWRITE_NEVER, {}, "report.txt", "old", nullptr},
      {OVERWRITE_RENAME, {}, "report.txt", "old", "report(1).txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    resetFrontEnd();
    errorStateReset();
    resetDestination();
    writeFileBytes(out("report.txt"), Bytes{'o', 'l', 'd'});
    options.overwriteMode = c.mode;
    frontEnd().replaceAnswers = c.answers;
    // The exit code is not checked here; only the files on disk and the prompt count are.
    extract(archiveOf({fileBlock(stored("report.txt", "new"))}));
    EXPECT_EQ(contents(c.keptName), c.keptText);
    if (c.newName != nullptr) EXPECT_EQ(contents(c.newName), "new");
    EXPECT_EQ(frontEnd().replacePrompts, c.mode == OVERWRITE_ASK ? 1 : 0);
  }
}

TEST_F(ExtractTest, RenameAnswerWritesUnderTheNewName) {
  writeFileBytes(out("a.txt"), Bytes{'o'});
  frontEnd().replaceAnswers = {REPLACE_RENAME};
  // The rename answer takes its new name from this list, so the old a.txt stays and the entry goes
  // to b.txt.
  frontEnd().renameNames = {"b.txt"};
  EXPECT_EQ(extract(archiveOf({fileBlock(stored("a.txt", "new"))})), 0);
  EXPECT_EQ(contents("a.txt"), "o");
  EXPECT_EQ(contents("b.txt"), "new");
}

// A name held by a folder, or by a link (its target or not), is taken: the mode and the
// replace question decide about it as about a file, and a refusal leaves it as it was. A
// replaced link gives way to the new file: its target, here or outside the destination, is
// neither written nor created.
TEST_F(ExtractTest, NamesTakenByFoldersOrLinksGoThroughTheReplaceDecisions) {
  enum Holder { FOLDER, LINK_TO_FILE, DANGLING_LINK };
  struct Case {
    Holder holder;
    OverwriteMode mode;
    std::vector<ReplaceAnswer> answers;
    int code;
    bool replaced;
  };
  // A folder is never replaced: even a yes gives a create error and leaves it. Link cases run only
  // where symbolic links are made without special rights, that is off Windows.
  const Case cases[] = {
      {FOLDER, OVERWRITE_NEVER, {}, 0, false},
      {FOLDER, OVERWRITE_ASK, {REPLACE_NO}, 0, false},
      {FOLDER, OVERWRITE_ASK, {REPLACE_YES}, EXIT_CREATE_ERROR, false},
#ifndef _WIN32
      {LINK_TO_FILE, OVERWRITE_NEVER, {}, 0, false},
      {LINK_TO_FILE, OVERWRITE_ASK, {REPLACE_NO}, 0, false},
      {LINK_TO_FILE, OVERWRITE_ASK, {REPLACE_YES}, 0, true},
      {LINK_TO_FILE, OVERWRITE_ALWAYS, {}, 0, true},
      {DANGLING_LINK, OVERWRITE_NEVER, {}, 0, false},
      {DANGLING_LINK, OVERWRITE_ASK, {REPLACE_NO}, 0, false},
      {DANGLING_LINK, OVERWRITE_ALWAYS, {}, 0, true},
#endif
  };
  const std::string outside = "extract_outside.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.holder << " " << c.mode);
    resetFrontEnd();
    errorStateReset();
    resetDestination();
    fs::remove(outside);
    writeFileBytes(out("target.txt"), Bytes{'o', 'l', 'd'});
    if (c.holder == FOLDER) fs::create_directory(out("taken"));
    if (c.holder == LINK_TO_FILE) fs::create_symlink("target.txt", out("taken"));
    // The link points one level above the destination, at a file that must never appear.
    if (c.holder == DANGLING_LINK) fs::create_symlink("../" + outside, out("taken"));
    options.overwriteMode = c.mode;
    frontEnd().replaceAnswers = c.answers;
    EXPECT_EQ(extract(archiveOf({fileBlock(stored("taken", "new")), fileBlock(stored("after.txt", "a"))})), c.code);
    EXPECT_EQ(frontEnd().replacePrompts, c.mode == OVERWRITE_ASK ? 1 : 0);
    EXPECT_EQ(errorLines(), c.code == 0 ? "" : "Cannot create extract_out\\taken");
    // symlink_status looks at the name itself, so a link to a file never counts as a folder here.
    EXPECT_EQ(fs::is_directory(fs::symlink_status(out("taken"))), c.holder == FOLDER);
    EXPECT_EQ(fs::is_symlink(out("taken")), c.holder != FOLDER && !c.replaced);
    if (c.replaced) EXPECT_EQ(contents("taken"), "new");
    EXPECT_EQ(contents("target.txt"), "old");
    // Checks the link's outside target was not created through the link, whatever the case.
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
    // A refused or failed name does not end the run: the next entry is still written.
    EXPECT_EQ(contents("after.txt"), "a");
  }
  fs::remove(outside);
}

TEST_F(ExtractTest, CancelInTheReplaceQuestionEndsTheRunWithUserBreak) {
  writeFileBytes(out("a.txt"), Bytes{'o'});
  frontEnd().replaceAnswers = {REPLACE_CANCEL};
  // Cancel in the question stops the whole run: b.txt is never reached and a.txt keeps its old
  // byte.
  EXPECT_EQ(extract(archiveOf({fileBlock(stored("a.txt", "new")), fileBlock(stored("b.txt", "b"))})),
            EXIT_USER_BREAK);
  EXPECT_EQ(contents("a.txt"), "o");
  EXPECT_FALSE(fs::exists(out("b.txt")));
}

// A cancel ends the run with 255 wherever it is seen: in the middle of a file's data (the
// half-written output is removed) or when the next file starts.
TEST_F(ExtractTest, CancelEndsTheRunWithUserBreakAndRemovesTheHalfWrittenOutput) {
  struct Case {
    const char* label;
    // With 0 the cancel flag is set before the run starts, so it is seen when the first file
    // begins.
    int cancelAtProgress;  // progress report that cancels; 0: cancelled before the run
  };
  const Case cases[] = {{"in the data", 2}, {"before the first file", 0}};
  // 300000 bytes take several reads, so a progress report can come while the file is half written.
  const std::string big(300000, 'x');  // several reads of stored data
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    resetFrontEnd();
    errorStateReset();
    resetDestination();
    // keepBroken is on to show that a cancelled output is removed anyway.
    options.keepBroken = true;  // a cancelled output goes even when damaged ones are kept
    frontEnd().cancelAtProgress = c.cancelAtProgress;
    frontEnd().cancel = c.cancelAtProgress == 0 ? 1 : 0;
    EXPECT_EQ(extract(archiveOf({fileBlock(stored("big.bin", big)), fileBlock(stored("next.txt", "n"))})),
              EXIT_USER_BREAK);
    // Zero entries means big.bin was removed and next.txt never written.
    EXPECT_EQ(entriesBelow(kDestination), 0u);
    // A cancel must not be reported as a fatal stop.
    EXPECT_EQ(frontEnd().fatalStops, 0);
  }
}

TEST_F(ExtractTest, AFolderEntryReplacesAFileOfItsNameWhenAllowed) {
  writeFileBytes(out("d"), Bytes{'f'});
  frontEnd().replaceAnswers = {REPLACE_YES};
  // The folder entry asks once, replaces the file d, and the next entry is written inside the new
  // folder.
  EXPECT_EQ(extract(archiveOf({fileBlock(folder("d")), fileBlock(stored("d\\in.txt", "1"))})), 0) << errorLines();
  EXPECT_TRUE(fs::is_directory(out("d")));
  EXPECT_EQ(contents("d/in.txt"), "1");
  EXPECT_EQ(frontEnd().replacePrompts, 1);
}

TEST_F(ExtractTest, MethodsAndBlocksThatEndOrSkipEntries) {
  FileBlock unknown = stored("packed.bin", "zz");
  unknown.method = '3';  // compressed with a version this program does not decode
  FileBlock oldStored = stored("old.txt", "old format");  // version 20, stored: still copied
  // Its data must be skipped as data; reading it as a header would break the old.txt entry after
  // it.
  FileBlock label = stored("LABEL", "skipped data that must not be read as a header");
  label.attributes = DOS_ATTRIBUTE_VOLUME_LABEL;
  FileBlock av = stored("AV", "");
  // A service block first ends the archive with a warning: old.txt after it is not extracted and
  // no message is shown.
  av.type = SERVICE_BLOCK;
  struct Case {
    const char* what;
    Bytes archive;
    int code;
    const char* message;
    const char* existing;
  };
  const Case cases[] = {
      {"unknown method", archiveOf({fileBlock(unknown), fileBlock(oldStored)}), EXIT_WARNING,
       "Unknown method in packed.bin", "old.txt"},
      {"volume label", archiveOf({fileBlock(label), fileBlock(oldStored)}), 0, "", "old.txt"},
      {"av block first", archiveOf({fileBlock(av), fileBlock(oldStored)}), EXIT_WARNING, "", nullptr},
      {"no files", archiveOf({}), EXIT_WARNING, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetFrontEnd();
    errorStateReset();
    resetDestination();
    EXPECT_EQ(extract(c.archive), c.code);
    EXPECT_EQ(errorLines(), c.message);
    // One entry when the table names a surviving file, none otherwise.
    EXPECT_EQ(entriesBelow(kDestination), c.existing != nullptr ? 1u : 0u);
    if (c.existing != nullptr) EXPECT_EQ(contents(c.existing), "old format");
  }
}

TEST_F(ExtractTest, ArchivesThatCannotBeOpenedOrRead) {
  EXPECT_EQ(extract(Bytes{}), EXIT_WARNING);  // empty file named .tul: not an archive
  errorStateReset();
  // The session is driven directly, since extract builds an archive file and here the archive must
  // not exist.
  options.archives.clear();
  options.archives.add("missing.tul", nullptr);
  ExtractSession session;
  extractSessionInit(&session);
  // Init, run and release are called in this order; the outcome is read afterwards from the shared
  // error state.
  extractSessionRun(&session, &options);
  extractSessionRelease(&session);
  EXPECT_EQ(errorStateCode(), EXIT_OPEN_ERROR);
  EXPECT_EQ(errorLines(), "Cannot open missing.tul");
}

TEST_F(ExtractTest, OutputsThatCannotBeCreatedAreReportedWithCodeNine) {
  writeFileBytes(out("blocker"), Bytes{'x'});  // a file where a folder would have to be
  EXPECT_EQ(extract(archiveOf({fileBlock(stored("blocker\\inner.txt", "1")), fileBlock(folder("blocker\\sub")),
                               fileBlock(stored("fine.txt", "2"))})),
            EXIT_CREATE_ERROR);
  // Both the file and the folder below the blocking file are reported, each once, and the run goes
  // on to fine.txt.
  EXPECT_EQ(errorLines(), "Cannot create extract_out\\blocker\\inner.txt\n"
                          "Cannot create folder extract_out\\blocker\\sub");
  EXPECT_EQ(contents("fine.txt"), "2");
}

TEST_F(ExtractTest, TestModeChecksWithoutWriting) {
  // Test mode still checks every file's data but writes no file and creates no folder.
  options.action = ACTION_TEST;
  FileBlock bad = stored("bad.txt", "data");
  bad.crc = crc32Of("x");
  EXPECT_EQ(extract(archiveOf({fileBlock(stored("a.txt", "a")), fileBlock(bad), fileBlock(folder("f"))})),
            EXIT_CRC_ERROR);
  EXPECT_EQ(entriesBelow(kDestination), 0u);
  EXPECT_EQ(errorLines(), "CRC failed in bad.txt");
}

TEST_F(ExtractTest, MasksAndExclusionsSelectEntries) {
  options.masks.clear();
  options.masks.add("*.txt", nullptr);
  options.exclusions.add("skip.txt", nullptr);
  // "*.txt" also selects sub\\c.txt, and the exclusion overrides the mask for skip.txt.
  EXPECT_EQ(extract(archiveOf({fileBlock(stored("a.txt", "1")), fileBlock(stored("b.bin", "2")),
                               fileBlock(stored("sub\\c.txt", "3")), fileBlock(stored("skip.txt", "4"))})),
            0);
  EXPECT_TRUE(fs::exists(out("a.txt")));
  EXPECT_FALSE(fs::exists(out("b.bin")));
  EXPECT_TRUE(fs::exists(out("sub/c.txt")));
  EXPECT_FALSE(fs::exists(out("skip.txt")));
}

TEST_F(ExtractTest, SolidArchivesPassOverUnselectedFiles) {
  options.masks.clear();
  options.masks.add("second.txt", nullptr);
  // In a solid archive the unselected first.txt is read through and reported as skipped, but not
  // written.
  options.scanAll = 1;
  EXPECT_EQ(extract(archiveOf({fileBlock(stored("first.txt", "1")), fileBlock(stored("second.txt", "2"))}, MAIN_SOLID)),
            0);
  EXPECT_FALSE(fs::exists(out("first.txt")));
  EXPECT_EQ(contents("second.txt"), "2");
  EXPECT_TRUE(hasLine("Skipping first.txt"));
}

TEST_F(ExtractTest, EncryptedFileWithoutPasswordEndsTheArchive) {
  FileBlock secret = stored("secret.txt", std::string(16, 'x'));
  secret.flags |= FILE_ENCRYPTED;
  // An encrypted file with no password given ends with a warning and a password message, and
  // leaves no output.
  EXPECT_EQ(extract(archiveOf({fileBlock(secret)})), EXIT_WARNING);
  EXPECT_EQ(errorLines(), "Wrong password for secret.txt");
  EXPECT_FALSE(fs::exists(out("secret.txt")));
}

}  // namespace
