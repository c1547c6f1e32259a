// The shuffle order of the playlist: every entry once, in a random order,
// before an entry comes again. Portable.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

class kfShuffle {
public:
  // A fresh order for count entries, before its first position (Cursor -1).
  explicit kfShuffle(int count);
  // A fresh order for count entries, at its first position (Cursor 0).
  void Reset(int count);
  // A new uniformly random permutation of 0 ... count - 1 in linear time.
  void Generate(int count);
  // The index at the next position; past the last position, or for another
  // count, a fresh order starts at its first position.
  int Next(int count);
  // The index at the previous position; before the first position, or for
  // another count, a fresh order starts at its first position.
  int Prev(int count);

  // Slots 0 ... Count - 1 hold each index once; slot Count holds -1.
  std::vector<int> Order;
  int Count = 0;
  int Cursor = -1; // position of the index handed out last

private:
  void Size(int count);
  std::mt19937 random_;
};

// The entry after (forward) or before the current one in shuffle order: 0
// when shuffle is off, there is no order or count is at most 1, which
// leaves the order untouched; never negative.
int GetShuffleIndex(kfShuffle* order, bool shuffleOn, int count, bool forward);
