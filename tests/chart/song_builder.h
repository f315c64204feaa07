#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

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

// The chart read straight from the file is the chart of the parsed file, to the bit.
inline void expect_same_chart(const MidiChart& a, const MidiChart& b) {
    ASSERT_EQ(a.events.size(), b.events.size());
    for (std::size_t i = 0; i < a.events.size(); ++i) {
        const NoteEvent& x = a.events[i];
        const NoteEvent& y = b.events[i];
        ASSERT_TRUE(x.t == y.t && x.note == y.note && x.lane == y.lane &&
                    x.channel == y.channel && x.track == y.track && x.velocity == y.velocity)
            << "note " << i;
    }
    ASSERT_EQ(a.full_events.size(), b.full_events.size());
    for (std::size_t i = 0; i < a.full_events.size(); ++i) {
        const TimedMessage& x = a.full_events[i];
        const TimedMessage& y = b.full_events[i];
        ASSERT_TRUE(x.t == y.t && x.msg == y.msg && x.track == y.track) << "message " << i;
    }
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.beats, b.beats);
    EXPECT_EQ(a.bars, b.bars);
    EXPECT_EQ(a.time_sig, b.time_sig);
    EXPECT_EQ(a.track_names, b.track_names);
    EXPECT_EQ(a.channels_used, b.channels_used);
    EXPECT_EQ(a.drum_channel_tracks, b.drum_channel_tracks);
    EXPECT_EQ(a.tpb, b.tpb);
}

} // namespace tarvelo::testing
