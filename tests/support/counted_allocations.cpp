#include "tests/support/counted_allocations.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool counting = false;
thread_local std::size_t allocations = 0;

} // namespace

void* operator new(std::size_t size) {
    if (counting) {
        ++allocations;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace tarvelo::testing {

CountedAllocations::CountedAllocations() {
    allocations = 0;
    counting = true;
}

std::size_t CountedAllocations::stop() {
    counting = false;
    return allocations;
}

} // namespace tarvelo::testing
