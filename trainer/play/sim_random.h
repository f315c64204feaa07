#pragma once

#include <cstdint>

namespace tarvelo {

// A uniformly chosen lane note from the trainer's one process-wide random generator, which is
// seeded once from the system's entropy source. Safe to call from any thread.
int random_lane_note();

// Restarts the process-wide generator from a fixed seed, so that tests can repeat a run.
void seed_random_lane_notes(std::uint64_t seed);

} // namespace tarvelo
