// DiskFile on real files: positions and guards, what happens to outputs when objects die or
// a program closes every file, failures as results, reporting, times and wide names.
#include "files/disk_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/error_state.h"
#include "files/time_conversion.h"
#include "os/os.h"
#include "tests/files/files_scratch.h"
#include "tests/stubs/failure_injection.h"
#include "tests/stubs/recording_front_end.h"

namespace {

// Error state is reset in both SetUp and TearDown, so an exit code recorded by one test does not
// leak into the next.
class DiskFileTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    resetFrontEnd();
    errorStateReset();
  }
  void TearDown() override {
    errorStateReset();
    FilesTest::TearDown();
  }

  // Creates a file of `size` bytes counting 0, 1, 2, ... and returns its name.
  std::string makeFile(const std::string& relative, int size) {
    // Byte i holds char(i). Reading at offset 90 therefore gives 90, which lets a test check
    // positions by the values it reads.
    std::string data;
    for (int i = 0; i < size; ++i) data += char(i);
    writeContents(path(relative), data);
    return path(relative);
  }
};

// Scans the global openFiles list. The tests below rely on a successful open or create adding the
// object to it and on close removing it.
bool isRegistered(const DiskFile* file) {
  for (const DiskFile* slot : openFiles) {
    if (slot == file) return true;
  }
  return false;
}

TEST_F(DiskFileTest, NegativeSeeksFromTheEndOrCurrentPositionBecomeAbsolute) {
  const std::string name = makeFile("hundred.bin", 100);
  DiskFile file;
  ASSERT_TRUE(file.open(name.c_str(), nullptr, false, false));
  // From 100 bytes, -10 from the end gives 90. readByte then moves the position to 91, and -31
  // from there gives 60.
  file.seek(-10, SEEK_FROM_END);
  EXPECT_EQ(file.tell(), 90);
  EXPECT_EQ(file.readByte(), 90);
  file.seek(-31, SEEK_FROM_CURRENT);
  EXPECT_EQ(file.tell(), 60);
  EXPECT_EQ(file.length(), 100);
  EXPECT_EQ(file.tell(), 60) << "length keeps the position";
  // A target before the start is refused by seekRaw.
  EXPECT_FALSE(file.seekRaw(-10, SEEK_FROM_START));
}

TEST_F(DiskFileTest, ReadsStopAtTheEndAndReadByteGivesZeroThere) {
  const std::string name = makeFile("three.bin", 3);
  DiskFile file;
  ASSERT_TRUE(file.open(name.c_str(), nullptr, false, false));
  char buffer[10];
  // Asking for 10 bytes of a 3-byte file returns 3, and the next read returns 0.
  EXPECT_EQ(file.read(buffer, sizeof(buffer)), 3);
  EXPECT_EQ(file.read(buffer, sizeof(buffer)), 0);
  file.seek(2, SEEK_FROM_START);
  EXPECT_EQ(file.readByte(), 2);
  // At the end, readByte returns 0, the same value as a real zero byte would give.
  EXPECT_EQ(file.readByte(), 0);
}

TEST_F(DiskFileTest, PositionGuardRestoresOnlyAFileThatWasNotClosedInBetween) {
  const std::string name = makeFile("guarded.bin", 100);
  DiskFile file;
  ASSERT_TRUE(file.open(name.c_str(), nullptr, false, false));
  file.seek(50, SEEK_FROM_START);
  FilePositionGuard guard;
  guard.begin(&file);
  file.seek(80, SEEK_FROM_START);
  guard.end();
  // The file stayed open, so end() restores position 50.
  EXPECT_EQ(file.tell(), 50);

  guard.begin(&file);
  file.close();
  ASSERT_TRUE(file.open(name.c_str(), nullptr, false, false));
  file.seek(10, SEEK_FROM_START);
  // The file was closed and reopened between begin() and end(), so end() leaves it at 10.
  guard.end();
  EXPECT_EQ(file.tell(), 10);
}

TEST_F(DiskFileTest, SeekingAClosedFileDoesNothing) {
  DiskFile file;
  // On a file that was never opened, seekRaw reports true and does nothing.
  EXPECT_TRUE(file.seekRaw(10, SEEK_FROM_START));
  EXPECT_FALSE(file.isDevice());
  EXPECT_EQ(file.closeCount, 0u);
  // Closing a closed file returns true and still counts in closeCount.
  EXPECT_TRUE(file.close());
  EXPECT_EQ(file.closeCount, 1u) << "every close call counts";
}

struct LifetimeCase {
  const char* label;
  bool create;  // else opened for update
  bool closeFirst;
  bool deleteAllowed;
  bool kept;
};

// Only the first case is deleted: a created file, still open, with deleteAllowed set. A file
// opened for update keeps "old", because nothing was written to it.
TEST_F(DiskFileTest, DestructionDeletesOnlyCreatedFilesThatAreStillOpen) {
  const LifetimeCase cases[] = {
      {"created and open", true, false, true, false},
      {"created and closed", true, true, true, true},
      {"created, open, deleting off", true, false, false, true},
      {"opened for update", false, false, true, true},
  };
  for (const LifetimeCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = path("output.bin");
    // Every case starts from an existing "old" file, so create's "new" replaces it.
    writeContents(name, "old");
    {
      DiskFile file;
      file.deleteAllowed = c.deleteAllowed;
      if (c.create) {
        ASSERT_TRUE(file.create(name.c_str(), nullptr));
        file.write("new", 3);
      } else {
        ASSERT_TRUE(file.open(name.c_str(), nullptr, true, false));
      }
      EXPECT_TRUE(isRegistered(&file));
      if (c.closeFirst) {
        file.close();
        EXPECT_FALSE(isRegistered(&file));
      }
    }
    EXPECT_EQ(exists(name), c.kept);
    if (c.kept) EXPECT_EQ(contents(name), c.create ? "new" : "old");
  }
}

TEST_F(DiskFileTest, ClosingAllFilesDeletesHalfWrittenOutputsUnlessDeletingIsOff) {
  const std::string input = makeFile("input.bin", 10);
  const std::string doomed = path("doomed.bin");
  const std::string kept = path("kept.bin");
  const std::string finished = path("finished.bin");
  DiskFile source;
  ASSERT_TRUE(source.open(input.c_str(), nullptr, false, false));
  DiskFile half;
  ASSERT_TRUE(half.create(doomed.c_str(), nullptr));
  ASSERT_TRUE(half.write("partial", 7));
  DiskFile damaged;
  ASSERT_TRUE(damaged.create(kept.c_str(), nullptr));
  damaged.deleteAllowed = false;
  ASSERT_TRUE(damaged.write("damaged", 7));
  DiskFile done;
  ASSERT_TRUE(done.create(finished.c_str(), nullptr));
  ASSERT_TRUE(done.write("done", 4));
  ASSERT_TRUE(done.close());
  // closeAllFiles closes each registered file. The half-written output is deleted, the one with
  // deleting off is kept, done was already closed, and the input opened for reading stays.
  closeAllFiles();
  EXPECT_FALSE(exists(doomed));
  EXPECT_EQ(contents(kept), "damaged");
  EXPECT_EQ(contents(finished), "done");
  EXPECT_TRUE(exists(input));
  for (const DiskFile* file : {&source, &half, &damaged}) {
    EXPECT_FALSE(file->isOpen());
    EXPECT_FALSE(isRegistered(file));
  }
}

// The retry question belongs to the caller: a failed write only steps back over what it put
// out, so writing the buffer again leaves one copy.
TEST_F(DiskFileTest, AFailedPartialWriteStepsBackSoThatWritingAgainLeavesOneCopy) {
  std::string data;
  // 300 bytes cycling a to z.
  for (int i = 0; i < 300; ++i) data += char('a' + i % 26);
  DiskFile file;
  ASSERT_TRUE(file.create(path("retry.bin").c_str(), nullptr));
  ASSERT_TRUE(file.write("head", 4));
  // Makes the next write fail part way, after the 100 given to the stub.
  failNextWriteAfter(100);
  EXPECT_FALSE(file.write(data.data(), int32_t(data.size())));
  EXPECT_EQ(file.problem, FILE_WRITE_FAILED);
  // The failed write stepped back to just after "head", so the second write lands at 4 and the
  // file holds one copy.
  EXPECT_EQ(file.tell(), 4);
  EXPECT_TRUE(file.write(data.data(), int32_t(data.size())));
  ASSERT_TRUE(file.close());
  // No prompt and no error line: deciding whether to retry is left to the caller.
  EXPECT_EQ(frontEnd().retryPrompts, 0);
  EXPECT_EQ(errorLines(), "");
  EXPECT_EQ(contents(path("retry.bin")), "head" + data);
}

// Each case breaks the file's handle behind its back and then makes one request: it fails,
// the failure is recorded, nothing is reported and no code is set.
struct FailureCase {
  const char* label;
  // Returns true when the request succeeded. read, tell and length fail with -1.
  bool (*request)(DiskFile* file);
  FileProblem expected;
};

TEST_F(DiskFileTest, ReadCloseAndPositionFailuresAreReturnedAndRecordedWithoutAReport) {
  const FailureCase cases[] = {
      {"read", [](DiskFile* file) {
         char buffer[16];
         return file->read(buffer, sizeof(buffer)) != -1;
       }, FILE_READ_FAILED},
      {"write", [](DiskFile* file) { return file->write("abc", 3); }, FILE_WRITE_FAILED},
      {"close", [](DiskFile* file) { return file->close(); }, FILE_CLOSE_FAILED},
      {"tell", [](DiskFile* file) { return file->tell() != -1; }, FILE_SEEK_FAILED},
      {"seek", [](DiskFile* file) { return file->seek(5, SEEK_FROM_START); }, FILE_SEEK_FAILED},
      {"length", [](DiskFile* file) { return file->length() != -1; }, FILE_SEEK_FAILED},
  };
  const std::string name = makeFile("source.bin", 100);
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.label);
    DiskFile file;
    ASSERT_TRUE(file.open(name.c_str(), nullptr, true, false));
    // The OS handle is closed while the object still holds it, so the next request fails at the
    // system.
    osCloseHandle(file.handle);
    EXPECT_FALSE(c.request(&file));
    EXPECT_EQ(file.problem, c.expected);
    // The handle is cleared so the object's destructor finds no open handle to close a second
    // time.
    file.handle = OS_INVALID_HANDLE;
  }
  DiskFile file;
  ASSERT_TRUE(file.open(name.c_str(), nullptr, false, false));
  // seekRaw fails without recording anything, while seek records FILE_SEEK_FAILED.
  EXPECT_FALSE(file.seekRaw(-10, SEEK_FROM_START));
  EXPECT_EQ(file.problem, FILE_NO_PROBLEM) << "a move that may fail is not recorded";
  EXPECT_FALSE(file.seek(-10, SEEK_FROM_START));
  EXPECT_EQ(file.problem, FILE_SEEK_FAILED);
  EXPECT_EQ(frontEnd().retryPrompts, 0);
  EXPECT_EQ(errorLines(), "");
  // None of these failures sets an exit code.
  EXPECT_EQ(errorStateCode(), EXIT_SUCCESS_CODE);
}

TEST_F(DiskFileTest, FailedOpenOrCreateLogsTheNameAndOnlyCreateRecordsACode) {
  const std::string missing = path("missing.bin");
  const std::string unreachable = path("no-folder\\new.bin");
  DiskFile file;
  // A failed open logs the name but leaves the exit code at success.
  EXPECT_FALSE(file.openOrReport(missing.c_str(), nullptr));
  EXPECT_EQ(errorLines(), "Cannot open " + missing);
  EXPECT_EQ(errorStateCode(), EXIT_SUCCESS_CODE);

  // The recorded lines are cleared so errorLines shows only the create message.
  resetFrontEnd();
  EXPECT_FALSE(file.createOrReport(unreachable.c_str(), nullptr));
  EXPECT_EQ(errorLines(), "Cannot create " + unreachable);
  // A failed create both logs and records EXIT_CREATE_ERROR. It also keeps the name and
  // createdForWriting on the object.
  EXPECT_EQ(errorStateCode(), EXIT_CREATE_ERROR);
  EXPECT_TRUE(file.createdForWriting) << "a failed create still marks the object";
  EXPECT_EQ(std::string(file.name), unreachable);
}

TEST_F(DiskFileTest, FailedOpenKeepsTheOpenFileAndItsName) {
  const std::string first = makeFile("first.bin", 5);
  DiskFile file;
  ASSERT_TRUE(file.open(first.c_str(), nullptr, false, false));
  // The failed open takes neither the new name nor the handle; the first file stays open with its
  // length.
  EXPECT_FALSE(file.open(path("missing.bin").c_str(), nullptr, false, false));
  EXPECT_TRUE(file.isOpen());
  EXPECT_EQ(std::string(file.name), first);
  EXPECT_EQ(file.length(), 5);
  EXPECT_FALSE(file.open(folder.c_str(), nullptr, false, false)) << "a folder is not a file";
}

TEST_F(DiskFileTest, CreateNewMakesAFileOnlyWhereTheNameIsFree) {
  writeContents(path("taken.txt"), "old");
  std::filesystem::create_directory(onDisk(path("folder")));
#ifdef _WIN32
  const std::string nullDevice = "\\\\.\\NUL";
#else
  const std::string nullDevice = "/dev/null";
#endif
  struct Case {
    std::string name;
    bool created;
    uint32_t error;  // osLastError after a refusal; 0: not checked
  };
  // An existing file or folder is refused with OS_ERROR_ALREADY_EXISTS, and a missing parent with
  // OS_ERROR_PATH_NOT_FOUND. The null device is refused, but its error is not checked.
  const Case cases[] = {
      {path("free.txt"), true, 0},
      {path("taken.txt"), false, OS_ERROR_ALREADY_EXISTS},
      {path("folder"), false, OS_ERROR_ALREADY_EXISTS},
      {path("missing\\inner.txt"), false, OS_ERROR_PATH_NOT_FOUND},
      {nullDevice, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiskFile file;
    // On success, isOpen, createdNew, createdForWriting and registration all become true; on
    // refusal, all stay false.
    EXPECT_EQ(file.createNew(c.name.c_str(), nullptr), c.created);
    EXPECT_EQ(file.isOpen(), c.created);
    EXPECT_EQ(file.createdNew, c.created);
    EXPECT_EQ(file.createdForWriting, c.created);
    EXPECT_EQ(isRegistered(&file), c.created);
    if (!c.created && c.error != 0) EXPECT_EQ(osLastError(), c.error);
    if (c.created) {
      EXPECT_TRUE(file.isDiskFile());
      EXPECT_EQ(file.length(), 0);
    }
  }
  // Each loop object died at the end of its iteration while still open, so the deletion rule of
  // the lifetime test removed free.txt.
  EXPECT_FALSE(exists(path("free.txt"))) << "a new file still open when its object dies is deleted";
  EXPECT_EQ(contents(path("taken.txt")), "old");
  EXPECT_TRUE(isFolder(path("folder")));
  // createNew does not make missing parent folders.
  EXPECT_FALSE(exists(path("missing")));
}

TEST_F(DiskFileTest, NewFilesTakeTheAttributesAskedFor) {
  const uint32_t cases[] = {OS_ATTRIBUTE_ARCHIVE, OS_ATTRIBUTE_READONLY | OS_ATTRIBUTE_ARCHIVE, 0};
  for (const uint32_t attributes : cases) {
    SCOPED_TRACE(attributes);
    const std::string name = path("new" + std::to_string(attributes) + ".txt");
    DiskFile file;
    ASSERT_TRUE(file.createNew(name.c_str(), nullptr));
    file.write("x", 1);
    file.close();
    // Called after close: the object keeps its name, so attributes can be set by that name.
    EXPECT_TRUE(file.setAttributes(attributes));
    // Attributes, not a write probe: wine lets root open read-only files for writing.
    EXPECT_EQ(osGetAttributes(name.c_str(), nullptr) & OS_ATTRIBUTE_READONLY, attributes & OS_ATTRIBUTE_READONLY);
    // Clears read-only so the fixture's clean-up can remove the file.
    osSetAttributes(name.c_str(), nullptr, 0);
  }
}

TEST_F(DiskFileTest, SetLengthPreallocatesAndTruncateCutsAtThePosition) {
  DiskFile file;
  ASSERT_TRUE(file.create(path("sized.bin").c_str(), nullptr));
  // The file grows to 1000 bytes while the position stays at 0.
  file.setLength(1000);
  EXPECT_EQ(file.length(), 1000);
  EXPECT_EQ(file.tell(), 0);
  file.write("0123456789", 10);
  // Cuts at the position reached after ten bytes, so the length drops from 1000 to 10.
  EXPECT_TRUE(file.truncate());
  EXPECT_EQ(file.length(), 10);
  file.close();
  EXPECT_EQ(contents(path("sized.bin")), "0123456789");
}

TEST_F(DiskFileTest, DevicesAreToldFromDiskFiles) {
#ifdef _WIN32
  const char* const nullDevice = "\\\\.\\NUL";  // a bare NUL is an ordinary file name to the prefixed calls
#else
  const char* const nullDevice = "/dev/null";
#endif
  DiskFile device;
  ASSERT_TRUE(device.open(nullDevice, nullptr, false, false));
  EXPECT_TRUE(device.isDevice());
  DiskFile disk;
  ASSERT_TRUE(disk.open(makeFile("disk.bin", 1).c_str(), nullptr, false, false));
  EXPECT_FALSE(disk.isDevice());
}

TEST_F(DiskFileTest, SetTimesKeeps100NanosecondsAndLeavesAbsentTimesAlone) {
  const std::string name = path("timed.bin");
  const TimeRecord modified = {2001, 2, 3, 4, 5, 6, 1234567, 0, 0};
  const TimeRecord accessed = {2010, 7, 8, 9, 10, 11, 7654321, 0, 0};
  TimeRecord absent = modified;
  // A year of 0 marks the record as absent.
  absent.year = 0;
  DiskFile file;
  ASSERT_TRUE(file.create(name.c_str(), nullptr));
  file.write("x", 1);
  file.setTimes(&modified, nullptr, nullptr);
  // The absent record leaves the modification time from the first call, and only the access time
  // changes.
  file.setTimes(&absent, nullptr, &accessed);
  file.close();

  uint64_t written = 0;
  ASSERT_TRUE(osGetModificationTime(name.c_str(), nullptr, &written));
  // The stored value equals the record converted with toFileTime64. The fraction 1234567 comes
  // back unchanged below, at the 100-nanosecond precision the test name refers to.
  EXPECT_EQ(written, toFileTime64(&modified));
  TimeRecord back;
  fromFileTime(&back, written);
  EXPECT_TRUE(equals(&back, &modified)) << back.year << "-" << back.month << "-" << back.day
                                        << " " << back.hour << ":" << back.minute << ":"
                                        << back.second << "." << back.fraction;
}

TEST_F(DiskFileTest, WideNamesReachTheDiskAsUtf8) {
  struct WideCase {
    std::u16string wideName;
    const char* utf8;
  };
  // Each wide name next to its UTF-8 bytes. For example, U+00FC becomes C3 BC, and the emoji,
  // written as a surrogate pair, becomes four bytes.
  const WideCase cases[] = {
      {u"\u00fc-umlaut.txt", "\xc3\xbc-umlaut.txt"},
      {u"\u0416-\u4e2d.txt", "\xd0\x96-\xe4\xb8\xad.txt"},
      {u"\U0001F600 face.txt", "\xf0\x9f\x98\x80 face.txt"},
  };
  for (const WideCase& c : cases) {
    SCOPED_TRACE(c.utf8);
    std::basic_string<WideChar> name(folder.begin(), folder.end());
    name += WideChar('\\');
    name += wide(c.wideName);
    {
      DiskFile file;
      // The file is created through the wide name and is read back below by its UTF-8 path.
      ASSERT_TRUE(file.create("?", name.c_str()));
      file.write("wide", 4);
      file.close();
      // After close, attributes are set through the wide name the object kept, and then cleared.
      EXPECT_TRUE(file.setAttributes(OS_ATTRIBUTE_READONLY)) << "attributes by the wide name";
      EXPECT_TRUE(file.setAttributes(0));
    }
    EXPECT_EQ(contents(folder + "/" + c.utf8), "wide");
    DiskFile reader;
    // Opened by the wide name alone, with no narrow name.
    ASSERT_TRUE(reader.open(nullptr, name.c_str(), false, false));
    EXPECT_EQ(reader.length(), 4);
  }
}

}  // namespace
