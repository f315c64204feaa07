#include "tests/support/counted_allocations.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <pthread.h>
#endif

#include <cstdlib>
#include <new>

namespace {

thread_local bool counting = false;
thread_local std::size_t allocations = 0;
thread_local std::size_t locks_taken = 0;

#ifndef _WIN32
using MutexLock = int (*)(pthread_mutex_t*);
// The system's own, found once before main() (a lock taken while finding it must not recurse).
MutexLock system_mutex_lock = reinterpret_cast<MutexLock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
#endif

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

#ifndef _WIN32
// Every std::mutex (and every other lock of the C++ library) locks through here; it may wait
// for a thread that was preempted while holding it. Windows' locks are not reached this way:
// there the allocations alone are counted.
extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
    if (counting) {
        ++locks_taken;
    }
    if (system_mutex_lock == nullptr) {
        system_mutex_lock =
            reinterpret_cast<MutexLock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    }
    return system_mutex_lock(mutex);
}
#endif

namespace tarvelo::testing {

CountedAllocations::CountedAllocations() {
    allocations = 0;
    locks_taken = 0;
    counting = true;
}

std::size_t CountedAllocations::stop() {
    counting = false;
    locks_ = locks_taken;
    return allocations;
}

} // namespace tarvelo::testing
