#pragma once

#include <cstdint>
#include <vector>

#include "common/midi/smf.h"
#include "trainer/chart/chart.h"

namespace tarvelo::testing {

// Builds a song track by track with absolute ticks, then loads it through the real writer,
// reader and loader.
class SongBuilder {
  public:
    explicit SongBuilder(int tpb = 480, int tracks = 1) {
        file_.division.ticks_per_quarter = tpb;
        file_.tracks.resize(static_cast<std::size_t>(tracks));
        last_tick_.resize(static_cast<std::size_t>(tracks), 0);
    }

    // Appends a message at an absolute tick (not before the track's previous one).
    SongBuilder& at(std::uint32_t tick, const midi::Message& msg, int track = 0) {
        auto& last = last_tick_[static_cast<std::size_t>(track)];
        file_.tracks[static_cast<std::size_t>(track)].push_back(msg.with_delta(tick - last));
        last = tick;
        return *this;
    }

    SongBuilder& note(std::uint32_t tick, int note, int channel = 9, int track = 0,
                      int velocity = 100) {
        return at(tick, midi::Message::note_on(channel, note, velocity), track);
    }

    const midi::MidiFile& file() const { return file_; }

    MidiChart load() const { return MidiChart::load_from_bytes(midi::write_smf(file_)); }

  private:
    midi::MidiFile file_;
    std::vector<std::uint32_t> last_tick_;
};

} // namespace tarvelo::testing
