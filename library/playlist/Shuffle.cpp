/*
 * Keeps a random permutation of the entry indexes and a cursor that Next and Prev move through it.
 * Stepping off either end, or passing a count other than the stored one, builds a new permutation
 * and restarts at slot 0, so stepping back from the first slot does not return to an earlier
 * order.
 */
#include "Shuffle.h"

#include <chrono>
#include <numeric>
#include <utility>

kfShuffle::kfShuffle(int count) {
  Size(count);
  Cursor = -1;
  Generate(count);
}

void kfShuffle::Reset(int count) {
  Size(count);
  Cursor = 0;
  Generate(count);
}

void kfShuffle::Size(int count) {
  Count = count < 0 ? 0 : count;
  Order.assign(static_cast<std::size_t>(Count) + 1, -1);
}

void kfShuffle::Generate(int count) {
  random_.seed(static_cast<std::mt19937::result_type>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count()));
  if (count < 0) count = 0;
  if (static_cast<std::size_t>(count) + 1 != Order.size()) Order.assign(static_cast<std::size_t>(count) + 1, -1);
  std::iota(Order.begin(), Order.begin() + count, 0);
  // With a count of 0 this is the only slot, so Next and Prev return -1 instead of reading past
  // the vector.
  Order[count] = -1;
  // Fisher-Yates: slot j takes one of the indexes not yet placed, each with
  // the same chance.
  for (int j = 0; j + 1 < count; ++j) {
    std::uniform_int_distribution<int> pick(j, count - 1);
    std::swap(Order[j], Order[pick(random_)]);
  }
}

int kfShuffle::Next(int count) {
  ++Cursor;
  // With count 3, the fourth call moves Cursor from 2 to 3, which exceeds 2, so Reset puts it back
  // to 0.
  if (Cursor > count - 1 || count != Count) Reset(count);
  return Order[Cursor];
}

int kfShuffle::Prev(int count) {
  --Cursor;
  if (Cursor < 0 || count != Count) Reset(count);
  return Order[Cursor];
}

int GetShuffleIndex(kfShuffle* order, bool shuffleOn, int count, bool forward) {
  if (!shuffleOn || count <= 1 || !order) return 0;
  const int index = forward ? order->Next(count) : order->Prev(count);
  return index < 0 ? 0 : index;
}
