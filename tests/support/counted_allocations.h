#pragma once

#include <cstddef>

namespace tarvelo::testing {

// Allocations and mutex locks made on the calling thread between construction and stop(),
// counted by the program's own operator new and pthread_mutex_lock (counted_allocations.cpp,
// built into the test programs that ask for it): a real-time path must show none of either.
class CountedAllocations {
  public:
    CountedAllocations();
    // The allocations made since construction; counting ends.
    std::size_t stop();
    // The mutex locks taken between construction and stop().
    std::size_t locks() const { return locks_; }

  private:
    std::size_t locks_ = 0;
};

} // namespace tarvelo::testing
