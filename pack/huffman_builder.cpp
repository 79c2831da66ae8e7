// Huffman code lengths by the two-queue method over symbols sorted by count, then limited to
// the longest length the format allows by moving leaves down the tree until the code fits.
#include "pack/huffman_builder.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace lzpack {

namespace {

const int MAX_TREE_DEPTH = 64;

struct Leaf {
  uint32_t count;
  int symbol;
};

// Depth of every leaf of a Huffman tree over leaves sorted by ascending count. Merges take
// the two lightest of the next leaf and the next internal node (a leaf on a tie, which keeps
// the tree shallow); internal nodes come out in non-decreasing weight, so no heap is needed.
void computeTreeDepths(const std::vector<Leaf>& leaves, std::vector<int>* depths) {
  const int n = int(leaves.size());
  std::vector<uint64_t> weight(size_t(n - 1));
  std::vector<int> parent(size_t(2 * n - 1));  // leaves 0..n-1, internal nodes n..2n-2
  int nextLeaf = 0;
  int nextInternal = 0;
  for (int k = 0; k < n - 1; k++) {
    uint64_t sum = 0;
    for (int pick = 0; pick < 2; pick++) {
      const bool takeLeaf = nextLeaf < n && (nextInternal >= k ||
                                             leaves[size_t(nextLeaf)].count <= weight[size_t(nextInternal)]);
      if (takeLeaf) {
        sum += leaves[size_t(nextLeaf)].count;
        parent[size_t(nextLeaf++)] = n + k;
      } else {
        sum += weight[size_t(nextInternal)];
        parent[size_t(n + nextInternal++)] = n + k;
      }
    }
    weight[size_t(k)] = sum;
  }
  std::vector<int> nodeDepth(size_t(2 * n - 1), 0);
  for (int node = 2 * n - 3; node >= 0; node--) {
    nodeDepth[size_t(node)] = nodeDepth[size_t(parent[size_t(node)])] + 1;
  }
  depths->assign(nodeDepth.begin(), nodeDepth.begin() + n);
}

// Turns the per-length leaf counts of an over-long tree into counts that fit maxLength:
// everything deeper is first put at maxLength, then, while the code is over-full, one leaf
// at maxLength goes and the deepest shorter leaf splits into two one level down.
void limitLengthCounts(int* lengthCounts, int maxLength) {
  for (int length = maxLength + 1; length <= MAX_TREE_DEPTH; length++) {
    lengthCounts[maxLength] += lengthCounts[length];
    lengthCounts[length] = 0;
  }
  uint64_t kraft = 0;
  for (int length = 1; length <= maxLength; length++) {
    kraft += uint64_t(lengthCounts[length]) << (maxLength - length);
  }
  const uint64_t full = uint64_t(1) << maxLength;
  while (kraft > full) {
    lengthCounts[maxLength]--;
    for (int length = maxLength - 1; length > 0; length--) {
      if (lengthCounts[length] != 0) {
        lengthCounts[length]--;
        lengthCounts[length + 1] += 2;
        break;
      }
    }
    kraft--;
  }
}

}  // namespace

void buildCodeLengths(const uint32_t* counts, int count, int maxLength, uint8_t* lengths) {
  assert(maxLength > 0 && maxLength < MAX_TREE_DEPTH);
  std::vector<Leaf> leaves;
  for (int s = 0; s < count; s++) {
    lengths[s] = 0;
    if (counts[s] != 0) leaves.push_back({counts[s], s});
  }
  if (leaves.empty()) return;
  if (leaves.size() == 1) {
    lengths[leaves[0].symbol] = 1;
    return;
  }
  std::sort(leaves.begin(), leaves.end(), [](const Leaf& a, const Leaf& b) {
    return a.count != b.count ? a.count < b.count : a.symbol < b.symbol;
  });
  assert(leaves.size() <= (size_t(1) << maxLength));
  std::vector<int> depths;
  computeTreeDepths(leaves, &depths);
  int lengthCounts[MAX_TREE_DEPTH + 1] = {};
  for (const int depth : depths) lengthCounts[std::min(depth, MAX_TREE_DEPTH)]++;
  limitLengthCounts(lengthCounts, maxLength);
  // The rarest symbols take the longest codes.
  size_t next = 0;
  for (int length = maxLength; length > 0; length--) {
    for (int k = 0; k < lengthCounts[length]; k++) lengths[leaves[next++].symbol] = uint8_t(length);
  }
  assert(next == leaves.size());
}

void buildCanonicalCodes(const uint8_t* lengths, int count, uint16_t* codes) {
  const int maxLength = 16;
  int lengthCounts[maxLength + 1] = {};
  for (int s = 0; s < count; s++) lengthCounts[lengths[s]]++;
  uint32_t nextCode[maxLength + 1] = {};
  uint32_t code = 0;
  for (int length = 1; length <= maxLength; length++) {
    code = (code + uint32_t(length > 1 ? lengthCounts[length - 1] : 0)) << 1;
    nextCode[length] = code;
  }
  for (int s = 0; s < count; s++) {
    codes[s] = lengths[s] != 0 ? uint16_t(nextCode[lengths[s]]++) : 0;
  }
}

uint64_t codedBits(const uint32_t* counts, const uint8_t* lengths, int count) {
  uint64_t bits = 0;
  for (int s = 0; s < count; s++) bits += uint64_t(counts[s]) * lengths[s];
  return bits;
}

}  // namespace lzpack
