#pragma once
// A list fetched from the web service, and whether the service answered at all: an
// answered empty list is an answer, while no answer (no connection, no answer in time)
// leaves the list to be fetched again.
#include <vector>

template <typename Item>
struct FetchedList {
  std::vector<Item> items;  // empty when nothing usable was received
  bool answered = false;
};
