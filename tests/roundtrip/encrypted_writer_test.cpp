// Archives the writer encrypts, read back by the reader and the extraction loop: file data
// in both key schemes, stored, packed and solid, with the right and a wrong password;
// encrypted headers walked block by block with the decryptor alone; names and the comment
// kept out of sight; and the settings the writer refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "extract/comment_reader.h"
#include "crypt/aes_decryptor.h"
#include "crypt/key_derivation.h"
#include "files/error_state.h"
#include "extract/extract_session.h"
#include "pack/aes_encryptor.h"
#include "pack/archive_writer.h"
#include "tests/stubs/recording_front_end.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

const char kArchive[] = "encrypted_writer_test.tul";
const char kDestination[] = "encrypted_writer_out";
// Over 28 characters: with a salt the two key schemes give different keys for it, so an
// archive whose data and version disagree on the scheme fails to extract.
const char kPassword[] = "a passphrase of forty characters, or so!";
// Differs from kPassword only in its last character, so any failure comes from the derived key and
// not from the length.
const char kWrongPassword[] = "a passphrase of forty characters, or so?";
// The raw-byte search at 714 looks for the start of this text.
const char kComment[] = "Installer script: nobody reads this without the password";

struct Item {
  std::string name;  // with '\' between folders; a trailing '\' marks a folder
  std::string data;
};

// Appends numbered lines until the text reaches at least size bytes, then cuts it to exactly size.
// The numbers repeat every 977 lines, so the text packs well.
std::string textOf(size_t size) {
  std::string text;
  for (size_t i = 0; text.size() < size; ++i) {
    text += "line " + std::to_string(i % 977) + " of the plans, repeated often enough to pack\n";
  }
  text.resize(size);
  return text;
}

// Sizes around the cipher block and the writer's 64 KiB buffer, a file packed in memory and
// one streamed through the packer (over 1 MiB), an empty file and folders.
std::vector<Item> sampleItems() {
  // The sizes checked are a folder, an empty file, 1 byte, exactly 16 bytes, 5 bytes past 64 KiB
  // and just over 1 MiB, plus a name that the header-encryption tests search for.
  return {
      {"plans\\", ""},
      {"plans\\empty.txt", ""},
      {"plans\\one.txt", "x"},
      {"plans\\sixteen.txt", "sixteen bytes!!\n"},
      {"plans\\buffer.txt", textOf(65536 + 5)},
      {"plans\\large.txt", textOf((1 << 20) + 300)},
      {"top-secret-name.txt", "the file name itself is a secret"},
  };
}

bool isFolder(const Item& item) { return !item.name.empty() && item.name.back() == '\\'; }

std::u16string wideOf(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A level of 0 means stored. olderScheme selects the version written in each file header (29
// rather than 36), which expectFileLayout checks.
struct Layout {
  const char* label;
  int level;
  bool solid;
  bool olderScheme;
};

// The tests pick layouts by index (0 stored newer, 2 packed newer, 3 packed older, 4 solid newer,
// 5 solid older), so the order must stay.
const Layout kLayouts[] = {
    {"stored, newer scheme", 0, false, false}, {"stored, older scheme", 0, false, true},
    {"packed, newer scheme", 3, false, false}, {"packed, older scheme", 3, false, true},
    {"solid, newer scheme", 1, true, false},   {"solid, older scheme", 1, true, true},
};

// The defaults are data-only encryption, kPassword, no comment and a salt per file. The tests fill
// the fields by brace initialization in this order.
struct WriteRequest {
  Layout layout;
  bool encryptHeaders = false;
  const char* password = kPassword;
  std::string comment;
  SaltScope saltScope = SaltScope::PER_FILE;
};

// Writes the items with the writer; false (with the writer's reason) on failure.
bool writeArchive(const WriteRequest& request, const std::vector<Item>& items, std::string* error) {
  std::ofstream out(kArchive, std::ios::binary | std::ios::trunc);
  WriterSettings settings;
  settings.level = request.layout.level;
  settings.solid = request.layout.solid;
  settings.password = request.password;
  settings.encryptHeaders = request.encryptHeaders;
  settings.olderCryptScheme = request.layout.olderScheme;
  settings.saltScope = request.saltScope;
  ArchiveWriter writer(out, settings);
  bool ok = writer.begin() && (request.comment.empty() || writer.writeComment(request.comment));
  for (const Item& item : items) {
    if (!ok) break;
    WriterEntry entry;
    entry.isDirectory = isFolder(item);
    // A folder's trailing '\' is removed from its name; the isDirectory flag marks it instead, and
    // it gets no data stream.
    entry.name = wideOf(entry.isDirectory ? item.name.substr(0, item.name.size() - 1) : item.name);
    entry.attributes = entry.isDirectory ? DOS_ATTRIBUTE_DIRECTORY : DOS_ATTRIBUTE_ARCHIVE;
    entry.mtime = TimeRecord{2024, 5, 6, 7, 8, 10, 0, 0, 0};
    entry.expectedSize = item.data.size();
    std::istringstream data(item.data);
    ok = writer.addEntry(entry, entry.isDirectory ? nullptr : &data);
  }
  ok = ok && writer.finish();
  *error = writer.error();
  return ok;
}

Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string fileText(const std::string& path) {
  const Bytes bytes = fileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The search starts at from, so the bytes before it (the marker and main header at 720) are never
// matched.
bool contains(const Bytes& haystack, size_t from, const std::string& needle) {
  return std::search(haystack.begin() + long(from), haystack.end(), needle.begin(), needle.end()) !=
         haystack.end();
}

// Little-endian: the byte at offset is the low one, so u32At joins two u16 values with the second
// one high.
uint16_t u16At(const Bytes& bytes, size_t offset) { return uint16_t(bytes[offset] | bytes[offset + 1] << 8); }

uint32_t u32At(const Bytes& bytes, size_t offset) {
  return uint32_t(u16At(bytes, offset)) | uint32_t(u16At(bytes, offset + 2)) << 16;
}

struct EncryptedWriterTest : ::testing::Test {
  ExtractOptions options;
  // Every test extracts all entries ("*") of kArchive into kDestination, overwriting without
  // asking; the prefix ends in '\', the separator the item names use.
  void SetUp() override {
    resetFrontEnd();
    errorStateReset();
    extractOptionsInit(&options);
    options.masks.add("*", nullptr);
    options.archives.add(kArchive, nullptr);
    options.overwriteMode = OVERWRITE_ALWAYS;
    snprintf(options.outputPrefix, sizeof(options.outputPrefix), "%s\\", kDestination);
  }
  void TearDown() override {
    extractOptionsRelease(&options);
    fs::remove_all(kDestination);
    remove(kArchive);
  }
  void write(const WriteRequest& request, const std::vector<Item>& items = sampleItems()) {
    std::string error;
    ASSERT_TRUE(writeArchive(request, items, &error)) << error;
  }
  // Extracts the archive into a fresh destination with the password; the exit code.
  int extract(const char* password) {
    resetFrontEnd();
    errorStateReset();
    fs::remove_all(kDestination);
    fs::create_directory(kDestination);
    snprintf(options.password, sizeof(options.password), "%s", password);
    ExtractSession session;
    extractSessionInit(&session);
    extractSessionRun(&session, &options);
    extractSessionRelease(&session);
    return errorStateCode();
  }
  // Turns '\' into '/', so "plans\one.txt" becomes "encrypted_writer_out/plans/one.txt".
  static std::string outputPath(const std::string& name) {
    std::string path = std::string(kDestination) + "/" + name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  }
  // Opens the archive with the password in a reader and checks its main block.
  bool open(ArchiveReader* reader, const char* password) {
    // Stores the password in options.password, the buffer the tests hand to each ArchiveReader
    // they build, before opening the archive and requiring its main block to be found.
    snprintf(options.password, sizeof(options.password), "%s", password);
    return reader->openFile(kArchive, nullptr) && reader->checkArchive(false) == ARCHIVE_FOUND;
  }
};

// Every file (not folder) is encrypted in whole cipher blocks, with the version that names
// the key scheme, under a salt of its own or (one salt per archive) all under one.
void expectFileLayout(ArchiveReader* reader, const Layout& layout, SaltScope scope = SaltScope::PER_FILE) {
  // Walks file blocks until the first block of another type, which must be the end block. Salts go
  // into a set, so with sampleItems a salt per file gives 6 distinct salts and one per archive
  // gives 1.
  std::set<Bytes> salts;
  int files = 0;
  while (reader->nextBlock() != nullptr && reader->block().type == FILE_BLOCK) {
    const FileHeader& header = reader->fileHeader();
    SCOPED_TRACE(header.name);
    const uint16_t flags = header.block.flags;
    if (isDirectoryEntry(&header)) {
      // Folders carry no data, so they have neither the encrypted flag nor a salt.
      EXPECT_EQ(flags & (FILE_ENCRYPTED | FILE_SALT), 0);
    } else {
      ++files;
      EXPECT_EQ(flags & (FILE_ENCRYPTED | FILE_SALT), FILE_ENCRYPTED | FILE_SALT);
      EXPECT_EQ(header.unpVer, layout.olderScheme ? 29 : 36);
      EXPECT_EQ(header.packSize % 16, 0);
      // Stored data is the plain size rounded up to 16. For example, 1 becomes 16, 16 stays 16 and
      // 65541 becomes 65552.
      if (header.method == METHOD_STORE) EXPECT_EQ(header.packSize, (header.unpSize + 15) / 16 * 16);
      salts.insert(Bytes(header.salt, header.salt + CRYPT_SALT_SIZE));
    }
    reader->seekToNextBlock();
  }
  EXPECT_EQ(reader->block().type, END_BLOCK);
  EXPECT_EQ(int(salts.size()), scope == SaltScope::PER_ARCHIVE ? 1 : files);
}

TEST_F(EncryptedWriterTest, FileDataExtractsWithTheRightPasswordInEveryLayout) {
  const std::vector<Item> items = sampleItems();
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.label);
    write({layout});
    ASSERT_EQ(extract(kPassword), 0) << errorLines();
    for (const Item& item : items) {
      if (isFolder(item)) {
        EXPECT_TRUE(fs::is_directory(outputPath(item.name))) << item.name;
      } else {
        EXPECT_EQ(fileText(outputPath(item.name)), item.data) << item.name;
      }
    }
    ArchiveReader reader(options.password);
    // Only data is encrypted here, so the headers can be read with an empty password.
    ASSERT_TRUE(open(&reader, ""));
    expectFileLayout(&reader, layout);
  }
}

TEST_F(EncryptedWriterTest, AWrongPasswordFailsEveryFileWithDataAndExitCodeThree) {
  // The three layouts are stored with the newer scheme, packed with the older scheme and solid
  // with the newer scheme.
  for (const Layout& layout : {kLayouts[0], kLayouts[3], kLayouts[4]}) {
    SCOPED_TRACE(layout.label);
    write({layout});
    EXPECT_EQ(extract(kWrongPassword), EXIT_CRC_ERROR);
    for (const Item& item : sampleItems()) {
      // Folders and the empty file have no data to decrypt, so no CRC failure is expected for
      // them.
      if (isFolder(item) || item.data.empty()) continue;
      EXPECT_TRUE(hasLine("CRC failed in the encrypted file " + item.name + " (wrong password ?)"))
          << item.name << "\n"
          << errorLines();
      EXPECT_FALSE(fs::exists(outputPath(item.name))) << item.name;
    }
  }
}

TEST_F(EncryptedWriterTest, HeaderEncryptedArchivesListAndExtractWithThePassword) {
  const std::vector<Item> items = sampleItems();
  for (const Layout& layout : {kLayouts[3], kLayouts[4]}) {
    SCOPED_TRACE(layout.label);
    write({layout, true, kPassword, kComment});
    {
      ArchiveReader reader(options.password);
      ASSERT_TRUE(open(&reader, kPassword));
      EXPECT_TRUE(reader.hasEncryptedHeaders());
      GrowArray<uint8_t> comment;
      arrayInit(&comment);
      EXPECT_TRUE(readComment(&reader, &comment));
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(comment.data), comment.size), kComment);
      arrayClear(&comment);
      // Only the newer scheme records a crypt version (36) and sets its flag in the main header;
      // the older one leaves both at zero.
      EXPECT_EQ(reader.mainHeader().cryptVersion, layout.olderScheme ? 0 : 36);
      EXPECT_EQ(reader.mainHeader().block.flags & MAIN_HAS_CRYPT_VERSION,
                layout.olderScheme ? 0 : MAIN_HAS_CRYPT_VERSION);
      std::vector<std::string> names;
      while (reader.findBlock(FILE_BLOCK) != nullptr) {
        // The trailing '\' is put back on folder names so the list compares directly with the item
        // names.
        names.push_back(std::string(reader.fileHeader().name) + (isDirectoryEntry(&reader.fileHeader()) ? "\\" : ""));
        reader.seekToNextBlock();
      }
      std::vector<std::string> expected;
      for (const Item& item : items) expected.push_back(item.name);
      EXPECT_EQ(names, expected);
      EXPECT_EQ(errorLines(), "");
    }
    ASSERT_EQ(extract(kPassword), 0) << errorLines();
    for (const Item& item : items) {
      if (!isFolder(item)) EXPECT_EQ(fileText(outputPath(item.name)), item.data) << item.name;
    }
  }
}

TEST_F(EncryptedWriterTest, HeaderEncryptedArchivesNameTheArchiveForAWrongPassword) {
  for (const Layout& layout : {kLayouts[0], kLayouts[5]}) {
    SCOPED_TRACE(layout.label);
    write({layout, true});
    EXPECT_EQ(extract(kWrongPassword), EXIT_CRC_ERROR);
    // With encrypted headers the first thing that fails to decrypt is a header, so the single
    // error names the archive and no file is reached.
    EXPECT_EQ(errorLines(), std::string("CRC failed in the encrypted file ") + kArchive + " (wrong password ?)");
    EXPECT_TRUE(fs::is_empty(kDestination));
  }
}

TEST_F(EncryptedWriterTest, NamesAndTheCommentAreOutOfSightOnlyWithEncryptedHeaders) {
  // The searches use a file name, a folder path with its '\' separator and the start of the
  // comment.
  const std::vector<std::string> secrets = {"top-secret-name", "plans\\sixteen", "Installer script"};
  for (const bool encryptHeaders : {false, true}) {
    SCOPED_TRACE(encryptHeaders ? "encrypted headers" : "encrypted data only");
    // Stored, so that only encryption can hide the comment.
    write({kLayouts[0], encryptHeaders, kPassword, kComment});
    const Bytes bytes = fileBytes(kArchive);
    // The marker and the main header stay plain, so the search begins after them.
    const size_t afterMain = ARCHIVE_MARKER_SIZE + MAIN_HEADER_SIZE;
    for (const std::string& secret : secrets) {
      // Without header encryption the search must find them, which shows it would.
      EXPECT_EQ(contains(bytes, afterMain, secret), !encryptHeaders) << secret;
    }
    // The comment is read with the password, or without one when only data is encrypted.
    ArchiveReader reader(options.password);
    ASSERT_TRUE(open(&reader, encryptHeaders ? kPassword : ""));
    GrowArray<uint8_t> comment;
    arrayInit(&comment);
    ASSERT_TRUE(readComment(&reader, &comment)) << errorLines();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(comment.data), comment.size), kComment);
    arrayClear(&comment);
  }
}

// Walks the stored blocks with nothing but the decryptor: every block after the main block
// is a salt and the header encrypted in whole blocks under that salt, its check value over
// the plain header, followed by its data area; the walk ends exactly at the end of the file.
TEST_F(EncryptedWriterTest, EveryHeaderAfterTheMainBlockIsSaltThenWholeCipherBlocks) {
  // The cases are packed with each scheme under a salt per block, and packed with the newer scheme
  // under one salt for the archive.
  const struct {
    Layout layout;
    SaltScope scope;
  } cases[] = {{kLayouts[2], SaltScope::PER_FILE}, {kLayouts[3], SaltScope::PER_FILE},
               {kLayouts[2], SaltScope::PER_ARCHIVE}};
  for (const auto& test : cases) {
    const Layout& layout = test.layout;
    SCOPED_TRACE(std::string(layout.label) + (test.scope == SaltScope::PER_ARCHIVE ? ", one salt" : ""));
    write({layout, true, kPassword, kComment, test.scope});
    const Bytes bytes = fileBytes(kArchive);
    // The newer scheme's main header is one byte longer, to hold the crypt version. Its head size
    // is read at offset 5 of the main block.
    const size_t mainSize = layout.olderScheme ? MAIN_HEADER_SIZE : MAIN_HEADER_SIZE + 1;
    ASSERT_EQ(u16At(bytes, ARCHIVE_MARKER_SIZE + 5), mainSize);
    size_t position = ARCHIVE_MARKER_SIZE + mainSize;
    std::set<Bytes> salts;
    std::vector<uint8_t> types;
    while (position < bytes.size()) {
      // Each stored header needs at least its salt plus one cipher block.
      ASSERT_GE(bytes.size() - position, size_t(CRYPT_SALT_SIZE + 16));
      const uint8_t* const salt = bytes.data() + position;
      salts.insert(Bytes(salt, salt + CRYPT_SALT_SIZE));
      // The first block alone is decrypted to read the head size at offset 5, which tells how many
      // blocks the header spans.
      Bytes block(bytes.begin() + long(position + CRYPT_SALT_SIZE), bytes.begin() + long(position + CRYPT_SALT_SIZE + 16));
      AesDecryptor cipher;
      aesInit(&cipher);
      setCipherKey(&cipher, kPassword, salt, !layout.olderScheme, false);
      decryptInPlace(&cipher, block.data(), int32_t(block.size()));
      const uint16_t headSize = u16At(block, 5);
      // The head size is rounded up to whole cipher blocks; for example, 40 becomes 48.
      const size_t stored = (headSize + 15) / 16 * 16;
      ASSERT_LE(position + CRYPT_SALT_SIZE + stored, bytes.size());
      block.assign(bytes.begin() + long(position + CRYPT_SALT_SIZE), bytes.begin() + long(position + CRYPT_SALT_SIZE + stored));
      // The key is set again so that the whole header decrypts from the cipher's starting state
      // rather than continuing after the first block.
      setCipherKey(&cipher, kPassword, salt, !layout.olderScheme, false);
      decryptInPlace(&cipher, block.data(), int32_t(block.size()));
      aesWipe(&cipher);
      // The check value in the first two bytes covers only headSize plain bytes, not the padding.
      EXPECT_EQ(u16At(block, 0), headerCheck(block.data(), headSize));
      types.push_back(block[2]);
      // File and service blocks are followed by a data area whose size is at offset 7; other
      // blocks have none. The walk skips the salt, the stored header and that data area.
      const bool hasData = block[2] == FILE_BLOCK || block[2] == SERVICE_BLOCK;
      position += CRYPT_SALT_SIZE + stored + (hasData ? u32At(block, 7) : 0);
    }
    EXPECT_EQ(position, bytes.size());
    // Besides one block per item, there is a service block first (the comment) and the end block
    // last.
    ASSERT_EQ(types.size(), sampleItems().size() + 2);
    EXPECT_EQ(types.front(), SERVICE_BLOCK);
    EXPECT_EQ(types.back(), END_BLOCK);
    // With one salt per archive every block shares it; otherwise each block has a salt of its own.
    EXPECT_EQ(salts.size(), test.scope == SaltScope::PER_ARCHIVE ? 1 : types.size());
  }
}

// One salt for the archive: its headers and every file's data share it, and listing, the
// comment and extracting together derive one key.
TEST_F(EncryptedWriterTest, OneSaltPerArchiveServesEveryHeaderAndFileWithOneDerivation) {
  const std::vector<Item> items = sampleItems();
  for (const Layout& layout : {kLayouts[0], kLayouts[5]}) {
    SCOPED_TRACE(layout.label);
    write({layout, true, kPassword, kComment, SaltScope::PER_ARCHIVE});
    // The cache is emptied so that the slot count at 813 counts only the derivations this archive
    // needs.
    clearKeyCache(&keyCache);
    {
      ArchiveReader reader(options.password);
      ASSERT_TRUE(open(&reader, kPassword));
      GrowArray<uint8_t> comment;
      arrayInit(&comment);
      EXPECT_TRUE(readComment(&reader, &comment));
      arrayClear(&comment);
      const Bytes headerSalt(reader.headerSalt(), reader.headerSalt() + CRYPT_SALT_SIZE);
      while (reader.findBlock(FILE_BLOCK) != nullptr) {
        if (!isDirectoryEntry(&reader.fileHeader())) {
          // Each file's data salt equals the header salt, so data and headers can use the same
          // key.
          EXPECT_EQ(Bytes(reader.fileHeader().salt, reader.fileHeader().salt + CRYPT_SALT_SIZE), headerSalt);
        }
        EXPECT_EQ(Bytes(reader.headerSalt(), reader.headerSalt() + CRYPT_SALT_SIZE), headerSalt);
        reader.seekToNextBlock();
      }
      EXPECT_EQ(errorLines(), "");
    }
    ASSERT_EQ(extract(kPassword), 0) << errorLines();
    for (const Item& item : items) {
      if (!isFolder(item)) EXPECT_EQ(fileText(outputPath(item.name)), item.data) << item.name;
    }
    // One slot used, and the next one still without a password, means listing, reading the comment
    // and extracting all reused a single derived key.
    EXPECT_EQ(keyCache.nextSlot, 1u);
    EXPECT_EQ(keyCache.entries[1].password[0], 0);
  }
}

TEST(EncryptBlockHeader, IsTheSaltThenTheHeaderPaddedToWholeBlocks) {
  const uint8_t salt[CRYPT_SALT_SIZE] = {9, 8, 7, 6, 5, 4, 3, 2};
  // The header sizes straddle the 16-byte cipher block: 7 and 16 become one block, 17 becomes two
  // and 40 becomes three, each after the 8-byte salt.
  for (const size_t size : {size_t(7), size_t(16), size_t(17), size_t(40)}) {
    SCOPED_TRACE(size);
    Bytes header(size);
    for (size_t i = 0; i < size; ++i) header[i] = uint8_t(i * 7 + 1);
    const Bytes stored = encryptBlockHeader(header, "pw", salt, true);
    ASSERT_EQ(stored.size(), CRYPT_SALT_SIZE + (size + 15) / 16 * 16);
    EXPECT_TRUE(std::equal(salt, salt + CRYPT_SALT_SIZE, stored.begin()));
    Bytes plain(stored.begin() + CRYPT_SALT_SIZE, stored.end());
    AesDecryptor cipher;
    aesInit(&cipher);
    setCipherKey(&cipher, "pw", salt, true, false);
    decryptInPlace(&cipher, plain.data(), int32_t(plain.size()));
    aesWipe(&cipher);
    // Only the header's own bytes are compared; the padding after them is not checked.
    EXPECT_TRUE(std::equal(header.begin(), header.end(), plain.begin()));
  }
}

TEST_F(EncryptedWriterTest, RefusesEncryptedHeadersWithoutAPasswordAndOverlongPasswords) {
  // A password of PASSWORD_CAPACITY characters is refused, and one character shorter is accepted.
  const std::string overlong(PASSWORD_CAPACITY, 'p');
  const std::string longest(PASSWORD_CAPACITY - 1, 'p');
  const struct {
    const char* password;
    bool encryptHeaders;
    bool accepted;
  } cases[] = {
      {nullptr, true, false},
      {"", true, false},
      {overlong.c_str(), false, false},
      {longest.c_str(), true, true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.password == nullptr ? "null" : test.password);
    std::ostringstream out;
    WriterSettings settings;
    settings.password = test.password;
    settings.encryptHeaders = test.encryptHeaders;
    ArchiveWriter writer(out, settings);
    // A refusal shows both as begin() returning false and as the failure REFUSED.
    EXPECT_EQ(writer.begin(), test.accepted);
    EXPECT_EQ(writer.failure(), test.accepted ? WriterFailure::NONE : WriterFailure::REFUSED);
  }
}

}  // namespace
