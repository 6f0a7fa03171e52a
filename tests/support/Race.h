#pragma once
// The first use of a shared table raced: threads released at one moment run the same use, so that a
// table built lazily is built while others read it.

#include <functional>

namespace Race {

constexpr int Threads = 8;

// Runs use(index) for every index below Threads, each on a thread of its own, all released at once.
// False when a thread has not finished within the time.
bool run(const std::function<void(int index)>& use, unsigned long timeout = 10000);

} // namespace Race
