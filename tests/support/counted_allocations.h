#pragma once

#include <cstddef>

namespace tarvelo::testing {

// Allocations made on the calling thread between start() and stop(), counted by the
// program's own operator new (counted_allocations.cpp, built into the test programs that
// ask for it).
class CountedAllocations {
  public:
    CountedAllocations();
    // The allocations made since construction; counting ends.
    std::size_t stop();
};

} // namespace tarvelo::testing
