// The parser of the thorough levels: finds all useful matches of a frame once, then chooses
// the cheapest sequence of literals and matches through the frame by shortest path under
// symbol prices taken from the statistics of the previous pass (or frame), tracking the
// recent distances along each path so that recent-distance codes are priced as such.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/lz_match_finder.h"
#include "pack/lz_parser.h"

namespace lzpack {

struct OptimalParams {
  int passes;  // parses of each frame; later passes price with the earlier pass's statistics
};

// Prices in 1/16 bit of every decision the parser can take.
struct ParsePrices {
  uint32_t literal[256];
  uint32_t repeatLast;
  uint32_t rep[REP_DISTANCES];
  uint32_t repLength[256];   // by length - 2, slot code and extra bits
  uint32_t shortMatch[256];  // by distance - 1, main symbol and extra bits
  uint32_t newLength[256];   // by coded length - 3, main symbol and extra bits
  uint32_t distSlot[DIST_SYMBOLS];
  uint32_t lowDist[LOW_DIST_SYMBOLS];
};

const int PRICE_SHIFT = 4;

// Prices for the given counts (symbols not seen get a price as if seen about once).
void computePrices(const SymbolCounts& counts, ParsePrices* prices);
// Prices for a stream nothing is known about yet.
void defaultPrices(ParsePrices* prices);
// The price of a match coded as `code` under `prices`.
uint32_t matchPrice(const ParsePrices& prices, MatchCode code, uint32_t length, uint32_t distance);

class OptimalParser : public LzParser {
 public:
  OptimalParser(const MatchFinderParams& finderParams, const OptimalParams& params);

  bool isReady() const override { return finder_.isReady(); }
  uint32_t parse(const ParseWindow& window, uint32_t pos, uint32_t end, RepState* state,
                 std::vector<LzToken>* out) override;
  void slide(uint32_t shift) override;
  void beginFile(bool solid) override;

 private:
  struct Forced {
    uint32_t pos;
    uint32_t length;
    uint32_t distance;
  };
  struct Node {
    uint32_t cost;
    uint32_t from;
    uint32_t length;    // of the token arriving here; 1 with distance 0 for a literal
    uint32_t distance;
  };

  void gatherMatches(const ParseWindow& window, uint32_t pos, uint32_t end);
  void parseSegment(const ParseWindow& window, uint32_t start, uint32_t end, uint32_t frameStart,
                    RepState* state, std::vector<LzToken>* out);
  void countTokens(const std::vector<LzToken>& tokens, RepState state, SymbolCounts* counts) const;

  MatchFinder finder_;
  OptimalParams params_;
  ParsePrices prices_;
  // Matches of the frame: those of position p (relative to the frame) are
  // matches_[matchStart_[p] .. matchStart_[p + 1]).
  std::vector<Match> matches_;
  std::vector<uint32_t> matchStart_;
  std::vector<Forced> forced_;
  std::vector<Node> nodes_;
  std::vector<RepState> states_;
  std::vector<LzToken> passTokens_;
  std::vector<Match> scratch_;
};

}  // namespace lzpack
