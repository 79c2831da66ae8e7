// Services by name on real folders: folder creation one level and along a path, attributes,
// deletion and the times of folders and read-only files.
#include "files/file_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/char_sets.h"
#include "files/time_conversion.h"
#include "os/os.h"
#include "tests/files/files_scratch.h"

namespace {

class FileServicesTest : public FilesTest {
 protected:
  // Replaces every '@' of a pattern by the scratch folder's name.
  std::string expand(const std::string& pattern) const {
    std::string text;
    for (const char c : pattern) {
      if (c == '@') {
        text += folder;
      } else {
        text += c;
      }
    }
    return text;
  }
  // Widens each byte of the scratch folder's name to one UTF-16 unit, which holds because the name
  // is built from the suite's and test's identifiers and so is plain ASCII.
  std::basic_string<WideChar> expandWide(const std::u16string& pattern) const {
    std::basic_string<WideChar> text;
    for (const char16_t c : pattern) {
      if (c == u'@') {
        text.append(folder.begin(), folder.end());
      } else {
        text += WideChar(c);
      }
    }
    return text;
  }
};

// A missing parent and a parent that is a file both report a missing parent, while a failure on a
// name that already exists gives DIRECTORY_NOT_CREATED.
TEST_F(FileServicesTest, CreateDirectoryTellsAMissingParentFromOtherFailures) {
  // A plain file in the scratch folder, both for the case where a file holds the name and for the
  // one where a file stands where the parent should be.
  writeContents(path("file"), "x");
  struct Case {
    const char* relative;
    int expected;
  };
  const Case cases[] = {
      {"new", DIRECTORY_CREATED},
      {"new", DIRECTORY_NOT_CREATED},  // now it exists
      {"file", DIRECTORY_NOT_CREATED},  // a file has the name
      {"missing\\child", DIRECTORY_PARENT_MISSING},
      {"file\\child", DIRECTORY_PARENT_MISSING},  // the parent is a file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    EXPECT_EQ(createDirectory(path(c.relative).c_str(), nullptr, 0), c.expected);
  }
  EXPECT_TRUE(isFolder(path("new")));
}

struct FolderPathCase {
  const char* label;
  const char* narrow;  // '@' stands for the scratch folder
  const char16_t* wide;  // null: no wide name
  // When true, the last name on the path is not made, as with a file name at its end.
  bool skipLast;
  bool removeScratchFirst;  // so that every folder on the path is new
  bool result;
  std::vector<std::string> folders;  // UTF-8, '@' for the scratch folder
  // Names, in the same form, that must not exist after the call.
  std::vector<std::string> absent;
};

// The result is true only when every folder on the path had to be made; an existing one, even the
// scratch folder itself, makes it false, while the walk still goes on to make the rest.
TEST_F(FileServicesTest, CreateFolderPathSplitsAtBackslashesAndSucceedsOnlyWhenAllAreNew) {
  const FolderPathCase cases[] = {
      {"an existing first folder makes the result false", "@\\a\\b\\c.txt", nullptr, true, false,
       false, {"@\\a", "@\\a\\b"}, {"@\\a\\b\\c.txt"}},
      {"all new, last included", "@\\p\\q", nullptr, false, true, true, {"@\\p\\q"}, {}},
      {"a trailing backslash asks for no extra folder", "@\\x\\y\\", nullptr, false, true, true,
       {"@\\x\\y"}, {}},
      {"skipLast leaves the last name alone", "@\\s\\t", nullptr, true, true, true, {"@\\s"},
       {"@\\s\\t"}},
      {"a narrow slash does not split", "@\\n\\p/q\\r", nullptr, false, true, false, {"@\\n"},
       {"@\\n\\p"}},
      {"a wide slash does not split", "?", u"@\\w\\p/q\\r", false, true, false, {"@\\w"},
       {"@\\w\\p"}},
      {"the wide name is walked when present", "@\\narrow\\n2", u"@\\wide\\w2", false, true,
       true, {"@\\wide\\w2"}, {"@\\narrow"}},
      {"non-ASCII wide names", "?", u"@\\\u00e4\\\u0416\u4e2d", false, true, true,
       {"@\\\xc3\xa4\\\xd0\x96\xe4\xb8\xad"}, {}},
  };
  for (const FolderPathCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from an empty disk, so folders left by an earlier case cannot turn a result
    // false.
    std::filesystem::remove_all(folder);
    // Only the first case keeps the scratch folder, so that its walk meets an existing first
    // folder.
    if (!c.removeScratchFirst) std::filesystem::create_directory(folder);
    const std::string narrow = expand(c.narrow);
    // The empty wide string is never passed: the call gets a null wide pointer whenever the case
    // has no wide name.
    const std::basic_string<WideChar> wideName = c.wide != nullptr ? expandWide(c.wide) : wide(u"");
    EXPECT_EQ(createFolderPath(narrow.c_str(), c.wide != nullptr ? wideName.c_str() : nullptr,
                               c.skipLast),
              c.result);
    for (const std::string& name : c.folders) EXPECT_TRUE(isFolder(expand(name))) << name;
    for (const std::string& name : c.absent) EXPECT_FALSE(exists(expand(name))) << name;
  }
}

// With a double-byte code page a trail byte equal to '\\' belongs to its character: the walk
// must not stop there. Split there, the folder before it would be asked for twice and the
// second request would fail.
TEST_F(FileServicesTest, CreateFolderPathStepsOverDoubleByteCharacters) {
  // Bytes 0x81 to 0x9F become lead bytes here, so the name below holds a two-byte character whose
  // trail byte is the backslash.
  setLeadByteRangeForTest(0x81, 0x9F);
  std::filesystem::remove_all(folder);
  // Traced: the walk makes the scratch folder, steps over the pair as one character, makes the
  // folder named by the pair, and then the folder "x" inside it.
  const std::string name = folder + "\\\x81\x5C\\x";
  const bool created = createFolderPath(name.c_str(), nullptr, false);
  // Runs before the expectation, so the lead byte table is rebuilt whether or not the walk
  // succeeded.
  fillLeadByteTable();
  EXPECT_TRUE(created);
}

TEST_F(FileServicesTest, ReadOnlyAttributeRoundTripsAndProtectsAgainstDeletion) {
  const std::string name = path("file.txt");
  writeContents(name, "x");
  // Only these four bits are compared, so bits the system sets on its own do not decide the
  // result.
  const uint32_t kept = OS_ATTRIBUTE_READONLY | OS_ATTRIBUTE_HIDDEN | OS_ATTRIBUTE_SYSTEM |
                        OS_ATTRIBUTE_DIRECTORY;
  EXPECT_EQ(getAttributes(name.c_str(), nullptr) & kept, 0u);
  ASSERT_TRUE(setAttributes(name.c_str(), nullptr, OS_ATTRIBUTE_READONLY));
  EXPECT_EQ(getAttributes(name.c_str(), nullptr) & kept, OS_ATTRIBUTE_READONLY);
  // A read-only file refuses deletion, and the last error says why.
  EXPECT_FALSE(deleteFile(name.c_str(), nullptr));
  EXPECT_EQ(osLastError(), OS_ERROR_ACCESS_DENIED);
  ASSERT_TRUE(clearAttributes(name.c_str(), nullptr));
  EXPECT_EQ(getAttributes(name.c_str(), nullptr) & kept, 0u);
  EXPECT_TRUE(deleteFile(name.c_str(), nullptr));
  EXPECT_FALSE(fileExists(name.c_str(), nullptr));
  // Once the file is gone, asking for its attributes gives the invalid value, not zero.
  EXPECT_EQ(getAttributes(name.c_str(), nullptr), OS_INVALID_ATTRIBUTES);
}

TEST_F(FileServicesTest, FoldersAreToldByTheirAttributesAndAreNotDeletedAsFiles) {
  const uint32_t attributes = getAttributes(folder.c_str(), nullptr);
  EXPECT_TRUE(isDirectoryAttributes(attributes));
  // deleteFile fails on a folder and leaves it in place.
  EXPECT_FALSE(deleteFile(folder.c_str(), nullptr));
  EXPECT_TRUE(isFolder(folder));

  struct Case {
    uint32_t attributes;
    bool isDirectory;
  };
  // The invalid value and a set without the directory bit both count as no folder; a read-only bit
  // next to the directory bit still counts as one.
  const Case cases[] = {{OS_INVALID_ATTRIBUTES, false},
                        {OS_ATTRIBUTE_DIRECTORY, true},
                        {OS_ATTRIBUTE_DIRECTORY | OS_ATTRIBUTE_READONLY, true},
                        {OS_ATTRIBUTE_ARCHIVE, false},
                        {0, false}};
  for (const Case& c : cases) EXPECT_EQ(isDirectoryAttributes(c.attributes), c.isDirectory);
}

TEST_F(FileServicesTest, TimesByNameReachFoldersAndReadOnlyFilesAndKeepTheAttribute) {
  const std::string file = path("locked.txt");
  const std::string subfolder = path("sub");
  writeContents(file, "x");
  ASSERT_TRUE(setAttributes(file.c_str(), nullptr, OS_ATTRIBUTE_READONLY));
  ASSERT_EQ(createDirectory(subfolder.c_str(), nullptr, 0), DIRECTORY_CREATED);
  // The fraction counts ten million units to the second; its odd last unit shows whether the full
  // precision is written.
  const TimeRecord modified = {1999, 12, 31, 23, 59, 58, 5000001, 0, 0};
  // Every field is zero, year included; a record with year 0 has no file time, so passing it
  // leaves the time set just before unchanged.
  const TimeRecord absent = {};

  for (const std::string& name : {file, subfolder}) {
    SCOPED_TRACE(name);
    setFileTimeByName(name.c_str(), nullptr, &modified, nullptr, nullptr);
    setFileTimeByName(name.c_str(), nullptr, &absent, nullptr, nullptr);  // changes nothing
    uint64_t written = 0;
    ASSERT_TRUE(osGetModificationTime(name.c_str(), nullptr, &written));
    // Compared as 64-bit file times, so the whole fraction must survive, both on the read-only
    // file and on the folder.
    EXPECT_EQ(written, toFileTime64(&modified));
  }
  // Setting the times must not have cleared the read-only bit set at the start.
  EXPECT_NE(getAttributes(file.c_str(), nullptr) & OS_ATTRIBUTE_READONLY, 0u);
}

}  // namespace
