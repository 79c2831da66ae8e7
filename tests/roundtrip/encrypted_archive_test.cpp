// Encrypted file data and encrypted headers through the reader and the extraction loop,
// with right, wrong and prompted passwords. The encrypted bytes come from the writer's
// cipher; the block layout is built by hand.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/block_records.h"
#include "files/error_state.h"
#include "extract/extract_session.h"
#include "pack/aes_encryptor.h"
#include "tests/stubs/block_builder.h"
#include "tests/stubs/extraction_fixture.h"
#include "tests/stubs/recording_front_end.h"

namespace fs = std::filesystem;

namespace {

const char kArchive[] = "encrypted_test.tul";
const char kDestination[] = "encrypted_out";
// This one fixed salt encrypts every file's data and is also stored in the block's extra bytes,
// where the reader finds it.
const uint8_t kSalt[8] = {1, 2, 3, 4, 5, 6, 7, 8};

// Zero-pads the plain bytes to paddedCipherSize, keys the encryptor from the password and salt in
// the chosen scheme, encrypts in place and then wipes the encryptor. The result is always the
// padded length.
Bytes encrypt(const Bytes& plain, const char* password, const uint8_t* salt, bool newScheme) {
  Bytes padded = plain;
  padded.resize(paddedCipherSize(plain.size()), 0);
  AesEncryptor cipher;
  setEncryptionKey(&cipher, password, salt, newScheme);
  encryptInPlace(&cipher, padded.data(), padded.size());
  wipeEncryptor(&cipher);
  return padded;
}

// A stored file whose data is encrypted with a salt, in the given scheme's version.
Bytes encryptedFile(const std::string& name, const std::string& text, const char* password, uint8_t version) {
  const Bytes plain(text.begin(), text.end());
  // The version picks the key scheme: 36 and above use the newer scheme, so the loop at 367 covers
  // the older one with 29 and the newer with 36.
  const Bytes cipherText = encrypt(plain, password, kSalt, version >= 36);
  FileBlock block;
  block.name = name;
  block.flags |= FILE_ENCRYPTED | FILE_SALT;
  block.unpVer = version;
  block.data.assign(cipherText.begin(), cipherText.end());
  // The size and CRC describe the plain text, so after decrypting with a wrong key the data fails
  // the CRC check, which the reader reports as a likely wrong password.
  block.unpSize = uint32_t(text.size());
  block.crc = crc32Of(text);
  block.extra.assign(kSalt, kSalt + 8);
  return fileBlock(block);
}

// A block whose header is stored as salt + encrypted header padded to 16, then its data.
Bytes encryptHeader(const Bytes& block, size_t headerSize, const char* password, uint8_t saltByte) {
  // The salt bytes run from saltByte upward; for example, 10 gives 10 to 17, so each sealed header
  // gets a salt of its own.
  uint8_t salt[8];
  for (int i = 0; i < 8; ++i) salt[i] = uint8_t(saltByte + i);
  // Only the first headerSize bytes are encrypted (always with the older scheme, at 341); the data
  // area after them is appended unchanged.
  const Bytes header(block.begin(), block.begin() + long(headerSize));
  Bytes out(salt, salt + 8);
  const Bytes sealed = encrypt(header, password, salt, false);
  out.insert(out.end(), sealed.begin(), sealed.end());
  out.insert(out.end(), block.begin() + long(headerSize), block.end());
  return out;
}

Bytes headerEncryptedArchive(const char* password) {
  FileBlock file;
  file.name = "inner.txt";
  file.data = "hidden names";
  Bytes all = markerBytes();
  const Bytes main = mainBlock(MAIN_ENCRYPTED_HEADERS);
  all.insert(all.end(), main.begin(), main.end());
  const Bytes fileBytes = fileBlock(file);
  // A file block is its header followed by its data, so the header length is the block size minus
  // the data length.
  const Bytes first = encryptHeader(fileBytes, fileBytes.size() - file.data.size(), password, 10);
  const Bytes end = encryptHeader(endBlock(), 7, password, 20);
  all.insert(all.end(), first.begin(), first.end());
  all.insert(all.end(), end.begin(), end.end());
  return all;
}

struct EncryptedTest : ExtractionFixture {
  EncryptedTest() : ExtractionFixture(kArchive, kDestination) {}
};

TEST_F(EncryptedTest, FileDataDecryptsWithTheRightPasswordInBothSchemes) {
  for (uint8_t version : {uint8_t(29), uint8_t(36)}) {
    SCOPED_TRACE(version);
    errorStateReset();
    resetDestination();
    // With the password already set, extraction runs without prompting.
    snprintf(options.password, sizeof(options.password), "%s", "secret");
    const std::string text = "encrypted contents of odd length!";
    EXPECT_EQ(extract(archiveOf({encryptedFile("e.txt", text, "secret", version)})), 0) << errorLines();
    EXPECT_EQ(contents(("e.txt")), text);
  }
}

TEST_F(EncryptedTest, AWrongPasswordFailsTheCheckAndLeavesNothing) {
  snprintf(options.password, sizeof(options.password), "%s", "wrong");
  EXPECT_EQ(extract(archiveOf({encryptedFile("e.txt", "text", "secret", 36)})), EXIT_CRC_ERROR);
  EXPECT_EQ(errorLines(), "CRC failed in the encrypted file e.txt (wrong password ?)");
  EXPECT_FALSE(fs::exists(out("e.txt")));
}

// Two encrypted files but one supplied answer: the password given at the first prompt must serve
// the second file too, which prompt count 1 and b.txt's contents confirm.
TEST_F(EncryptedTest, APromptedPasswordIsAskedOnceForTheRun) {
  frontEnd().passwords = {"secret"};
  EXPECT_EQ(extract(archiveOf({encryptedFile("a.txt", "one", "secret", 36),
                               encryptedFile("b.txt", "two", "secret", 36)})),
            0)
      << errorLines();
  EXPECT_EQ(frontEnd().passwordPrompts, 1);
  EXPECT_EQ(contents(("b.txt")), "two");
}

TEST_F(EncryptedTest, EncryptedHeadersNeedTheRightPassword) {
  snprintf(options.password, sizeof(options.password), "%s", "pw");
  EXPECT_EQ(extract(headerEncryptedArchive("pw")), 0) << errorLines();
  EXPECT_EQ(contents(("inner.txt")), "hidden names");

  // The front end and error state are reset so that errorLines reports only the second run.
  resetFrontEnd();
  errorStateReset();
  snprintf(options.password, sizeof(options.password), "%s", "other");
  EXPECT_EQ(extract(headerEncryptedArchive("pw")), EXIT_CRC_ERROR);
  // The message names the archive, not inner.txt, because the file's name is inside the header
  // that failed to decrypt.
  EXPECT_EQ(errorLines(), "CRC failed in the encrypted file encrypted_test.tul (wrong password ?)");
}

TEST_F(EncryptedTest, EncryptedHeadersWithoutAPasswordAreAskedForOnceAndNoAnswerIsAUserBreak) {
  frontEnd().passwords = {"pw"};
  EXPECT_EQ(extract(headerEncryptedArchive("pw")), 0) << errorLines();
  EXPECT_EQ(contents(("inner.txt")), "hidden names");
  // The prompt states that it is for the headers, not for a file's data.
  EXPECT_EQ(frontEnd().passwordPurposes, std::vector<PasswordPurpose>{PASSWORD_FOR_HEADERS});

  resetFrontEnd();
  errorStateReset();
  resetDestination();
  // With the password cleared and the prompt getting no answer, the run ends as a user break after
  // one prompt and writes nothing.
  options.password[0] = 0;
  EXPECT_EQ(extract(headerEncryptedArchive("pw")), EXIT_USER_BREAK) << errorLines();
  EXPECT_EQ(frontEnd().passwordPrompts, 1);
  EXPECT_FALSE(fs::exists(out("inner.txt")));
}

}  // namespace
