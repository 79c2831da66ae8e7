// The parser of the fast levels: at each position it takes the best-scoring of the recent
// distances and the matches the hash chains find, and with lazy steps first looks one or two
// positions further for something better before committing.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/lz_match_finder.h"
#include "pack/lz_parser.h"

namespace lzpack {

struct LazyParams {
  int lazySteps;          // 0: greedy
  uint32_t niceLength;    // a match this long is taken without looking further
  uint32_t maxInsertLength;  // positions inside longer matches are not added to the finder
};

class LazyParser : public LzParser {
 public:
  LazyParser(const MatchFinderParams& finderParams, const LazyParams& params);

  bool isReady() const override { return finder_.isReady(); }
  uint32_t parse(const ParseWindow& window, uint32_t pos, uint32_t end, RepState* state,
                 std::vector<LzToken>* out) override;
  void slide(uint32_t shift) override;
  void beginFile(bool) override {}

 private:
  struct Candidate {
    uint32_t length;  // 0: none, a literal
    uint32_t distance;
    int32_t score;
  };

  Candidate evaluate(const ParseWindow& window, uint32_t pos, const RepState& state);
  void consider(const RepState& state, uint32_t length, uint32_t distance, Candidate* best) const;
  void insertUpTo(const ParseWindow& window, uint32_t end);

  // Matches of the last positions searched: a lazy step may look at a position that a short
  // match then covers only in part, and the finder must not see a position twice.
  struct Lookup {
    uint32_t pos;
    int count;
    Match matches[MAX_MATCHES_PER_POSITION];
  };
  static const int LOOKUPS_KEPT = 4;

  MatchFinder finder_;
  LazyParams params_;
  uint32_t nextInsert_ = 0;  // first position not yet given to the finder
  std::vector<Lookup> lookups_;
  int nextLookup_ = 0;
};

// Rough size in bits of a match coded as `code`, for comparing candidates without tables.
uint32_t estimateMatchBits(MatchCode code, uint32_t length, uint32_t distance);

}  // namespace lzpack
