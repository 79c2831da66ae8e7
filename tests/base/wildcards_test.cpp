// Wildcard matching and the folder rules of extraction masks.
#include "base/wildcards.h"

#include <gtest/gtest.h>

namespace {

struct WildcardCase {
  const char* pattern;
  const char* name;
  bool caseSensitive;
  bool matches;
};

// '*' matches any run of characters, dots included, and also matches nothing. A trailing "." or
// ".*" also matches a name with no dot, but "*." rejects a name that has a dot in its middle. '?'
// needs exactly one character. Case is ignored unless caseSensitive is set.
TEST(MatchWildcards, FollowsTheStarAndDotRules) {
  const WildcardCase cases[] = {
      {"*.*", "README", false, true},
      {"*.*", "a.b.c", false, true},
      {"*.", "README", false, true},
      {"*.", "a.b", false, false},
      {"*.", "a.", false, true},
      {"*.txt", "A.TXT", false, true},
      {"*.txt", "A.TXT", true, false},
      {"*.TXT", "A.TXT", true, true},
      {"a?c", "ac", false, false},
      {"a?c", "abc", false, true},
      {"abc.", "abc", false, true},
      {"a.*", "a", false, true},
      {"a*", "a", false, true},
      {"a**", "a", false, false},
      {"*", "", false, true},
      {"*x", "", false, false},
      {"?", "", false, false},
      {"", "", false, true},
      {"", "a", false, false},
      {"a", "", false, false},
      {"*.txt", "a.b.txt", false, true},
      {"*.txt", "a.txt.b", false, false},
      {"*.t?t", "a.txt", false, true},
      {"*.txt", "txt", false, false},
      {"a*b*c", "aXbYc", false, true},
      {"a*b*c", "aXbY", false, false},
      {"*b", "abab", false, true},
      {"x*.dat", "xy.DAT", false, true},
      {"*\\*.txt", "dir\\a.txt", false, true},
      {"readme", "README", false, true},
      {"readme", "README", true, false},
  };
  for (const WildcardCase& c : cases) {
    EXPECT_EQ(matchWildcards(c.pattern, c.name, c.caseSensitive), c.matches)
        << c.pattern << " vs " << c.name << (c.caseSensitive ? " (case-sensitive)" : "");
  }
}

// The mode is a set of bit flags, combined with '|'.
struct MaskCase {
  const char* mask;
  const char* name;
  uint32_t mode;
  bool matches;
};

// Under MATCH_WILDSUBPATH a mask without wildcards that names a leading folder selects everything
// below it, and only when a separator follows it, so "dirt" does not match. A wildcard name
// matches at any depth, and a plain name needs the folders to be equal. MATCH_SUBPATH compares
// names at any depth below the mask's folder. MATCH_PATH keeps the prefix rule; MATCH_EXACT_PATH
// drops it and compares folders without regard to case.
TEST(MatchMask, AppliesTheFolderRuleOfEachMode) {
  const MaskCase cases[] = {
      // The extraction loop's mode.
      {"dir", "dir\\file.txt", MATCH_WILDSUBPATH, true},  // the prefix rule
      {"dir", "dir", MATCH_WILDSUBPATH, true},
      {"dir", "dirt\\file.txt", MATCH_WILDSUBPATH, false},
      {"*.txt", "sub\\a.txt", MATCH_WILDSUBPATH, true},  // wildcards: subfolders included
      {"a.txt", "sub\\a.txt", MATCH_WILDSUBPATH, false},  // plain name: folders equal
      {"a.txt", "a.txt", MATCH_WILDSUBPATH, true},
      {"sub\\a.txt", "sub\\deep\\a.txt", MATCH_WILDSUBPATH, false},
      {"sub\\*.txt", "sub\\deep\\a.txt", MATCH_WILDSUBPATH, true},
      {"sub\\", "sub\\a.txt", MATCH_WILDSUBPATH, true},  // the mask is the folder part
      {"*", "any\\thing", MATCH_WILDSUBPATH, true},
      {"DIR", "dir\\file", MATCH_WILDSUBPATH, true},
      {"DIR", "dir\\file", MATCH_WILDSUBPATH | MATCH_CASE_SENSITIVE, false},
      {"*.TXT", "sub\\a.txt", MATCH_WILDSUBPATH | MATCH_CASE_SENSITIVE, false},
      // Subfolders of the mask's folder.
      {"sub\\a.txt", "sub\\deep\\a.txt", MATCH_SUBPATH, true},
      {"a.txt", "sub\\a.txt", MATCH_SUBPATH, true},
      {"sub\\a.txt", "other\\a.txt", MATCH_SUBPATH, false},
      {"s*\\a.txt", "sub\\a.txt", MATCH_SUBPATH, true},  // wildcards in the folder: whole match
      {"s*\\a.txt", "sub\\b.txt", MATCH_SUBPATH, false},
      // Equal folders.
      {"sub\\*.txt", "sub\\a.txt", MATCH_PATH, true},
      {"sub\\*.txt", "sub\\deep\\a.txt", MATCH_PATH, false},
      {"sub", "sub\\a.txt", MATCH_PATH, true},  // the prefix rule
      {"sub", "sub\\a.txt", MATCH_EXACT_PATH, false},  // no prefix rule
      {"sub\\", "sub\\a.txt", MATCH_EXACT_PATH, true},
      {"*.txt", "sub\\a.txt", MATCH_EXACT_PATH, false},
      {"SUB\\*.txt", "sub\\a.txt", MATCH_EXACT_PATH, true},
      // Folders ignored.
      {"x\\*.txt", "y\\a.txt", MATCH_NAMES, true},
      {"x\\*.txt", "y\\a.dat", MATCH_NAMES, false},
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(matchMask(c.mask, c.name, c.mode), c.matches)
        << c.mask << " vs " << c.name << " mode " << std::hex << c.mode;
  }
}

// A name whose name part starts with "__tul_", in any case, is never selected by "*" or "*.*" in
// any mode. The text has to start the name part, so "x__tul_" and "__tu_x" are still selected.
TEST(MatchMask, NeverSelectsReservedNamesThroughTheNameRule) {
  const char* const reservedNames[] = {"__tul_x", "__TUL_comment", "sub\\__Tul_acl", "__tul_"};
  const uint32_t modes[] = {MATCH_NAMES, MATCH_PATH, MATCH_SUBPATH, MATCH_WILDSUBPATH,
                            MATCH_WILDSUBPATH | MATCH_CASE_SENSITIVE};
  for (const char* name : reservedNames) {
    for (uint32_t mode : modes) {
      EXPECT_FALSE(matchMask("*", name, mode)) << name << " mode " << std::hex << mode;
      EXPECT_FALSE(matchMask("*.*", name, mode)) << name << " mode " << std::hex << mode;
    }
  }
  EXPECT_TRUE(matchMask("*", "__tu_x", MATCH_WILDSUBPATH));
  EXPECT_TRUE(matchMask("*", "x__tul_", MATCH_WILDSUBPATH));
}

}  // namespace
