#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/midi/smf.h"

namespace tarvelo::testing {

// Builds a rhythm-game notes.mid: a conductor track, the drum track and an events track, each
// written from messages at absolute ticks.
class NotesMidBuilder {
  public:
    explicit NotesMidBuilder(int tpb = 480, std::string drum_track = "PART DRUMS")
        : tpb_(tpb), drum_name_(std::move(drum_track)) {}

    NotesMidBuilder& tempo(std::uint32_t tick, std::uint32_t us_per_quarter) {
        conductor_.emplace_back(tick, midi::Message::set_tempo(us_per_quarter));
        return *this;
    }
    NotesMidBuilder& time_signature(std::uint32_t tick, int numerator, int denominator) {
        conductor_.emplace_back(tick, midi::Message::time_signature(numerator, denominator));
        return *this;
    }
    // A note held for `length` ticks: a lane note or a marker.
    NotesMidBuilder& note(std::uint32_t tick, int note, int velocity = 100,
                          std::uint32_t length = 60) {
        drums_.emplace_back(tick, midi::Message::note_on(0, note, velocity));
        drums_.emplace_back(tick + length, midi::Message::note_off(0, note, 0));
        return *this;
    }
    NotesMidBuilder& text(std::uint32_t tick, std::string_view text) {
        drums_.emplace_back(
            tick, midi::Message::meta(0x01, std::vector<std::uint8_t>(text.begin(), text.end())));
        return *this;
    }
    // The events track ends at this tick (the song's "[end]").
    NotesMidBuilder& end(std::uint32_t tick) {
        end_ = tick;
        return *this;
    }

    midi::MidiFile file() const {
        midi::MidiFile f;
        f.division.ticks_per_quarter = tpb_;
        f.tracks.push_back(track("conductor", conductor_));
        f.tracks.push_back(track(drum_name_, drums_));
        f.tracks.push_back(
            track("EVENTS", {{end_, midi::Message::meta(0x01, {'[', 'e', 'n', 'd', ']'})}}));
        return f;
    }
    std::vector<std::uint8_t> bytes() const { return midi::write_smf(file()); }

  private:
    using Timed = std::vector<std::pair<std::uint32_t, midi::Message>>;

    static std::vector<midi::Message> track(const std::string& name, Timed events) {
        std::stable_sort(events.begin(), events.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<midi::Message> out{midi::Message::track_name(name)};
        std::uint32_t last = 0;
        for (const auto& [tick, msg] : events) {
            out.push_back(msg.with_delta(tick - last));
            last = tick;
        }
        out.push_back(midi::Message::end_of_track());
        return out;
    }

    int tpb_;
    std::string drum_name_;
    Timed conductor_;
    Timed drums_;
    std::uint32_t end_ = 0;
};

// The bytes of a text.
inline std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

// A notes.chart with 192 ticks per quarter note, the sync track and the [ExpertDrums] lines
// given ("0 = N 0 0" lines; white space is free).
inline std::string chart_text(std::string_view expert, std::string_view sync = "0 = B 120000\n",
                              std::string_view more = "") {
    return "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n" + std::string(sync) +
           "}\n[ExpertDrums]\n{\n" + std::string(expert) + "}\n" + std::string(more);
}

} // namespace tarvelo::testing
