#include "trainer/play/sim_random.h"

#include <cstddef>
#include <mutex>
#include <random>

#include "trainer/chart/vocabulary.h"

namespace tarvelo {

namespace {

// The simulator's strokes are the only randomness the trainer needs; one generator for the
// whole process keeps two simulator runs from repeating each other's lanes.
struct ProcessRandom {
    std::mutex mutex;
    std::mt19937_64 engine{std::random_device{}()};
};

ProcessRandom& process_random() {
    static ProcessRandom instance;
    return instance;
}

} // namespace

int random_lane_note() {
    ProcessRandom& r = process_random();
    std::uniform_int_distribution<std::size_t> pick(0, LANE_ORDER.size() - 1);
    std::lock_guard lock(r.mutex);
    return LANE_ORDER[pick(r.engine)];
}

void seed_random_lane_notes(std::uint64_t seed) {
    ProcessRandom& r = process_random();
    std::lock_guard lock(r.mutex);
    r.engine.seed(seed);
}

} // namespace tarvelo
