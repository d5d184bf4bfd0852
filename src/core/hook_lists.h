// The registration tables of hooks, drawers and checks that features fill at start-up: a
// feature registered again keeps one entry, so each runs once.
#pragma once

#include <algorithm>
#include <vector>

template <class F>
void add_unique(std::vector<F>& list, F item) {
  if (item && std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
