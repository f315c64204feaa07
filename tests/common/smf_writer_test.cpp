#include <gtest/gtest.h>

#include "common/midi/smf.h"
#include "common/midi/tempo.h"

namespace tarvelo::midi {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SmfWriter, WritesHeaderTrackAndMinimalDeltas) {
    MidiFile f;
    f.format = 1;
    f.division.ticks_per_quarter = 480;
    f.tracks = {{Message::note_on(9, 36, 100, 0), Message::note_on(9, 36, 0, 127),
                 Message::note_on(9, 38, 100, 128), Message::end_of_track(0x0FFFFFFF)}};
    // clang-format off
    const Bytes expected = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x01, 0xE0, // header
        'M', 'T', 'r', 'k', 0, 0, 0, 20,
        0x00, 0x99, 36, 100,                      // delta 0
        0x7F, 0x99, 36, 0,                        // 127: one byte
        0x81, 0x00, 0x99, 38, 100,                // 128: two bytes
        0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x2F, 0x00, // largest delta
    };
    // clang-format on
    EXPECT_EQ(write_smf(f), expected);

    f.tracks[0][0] = Message::end_of_track(0x10000000);
    EXPECT_THROW(write_smf(f), MidiFileError);
}

TEST(SmfWriter, WhatItWritesReadsBackIdentically) {
    MidiFile f;
    f.format = 0;
    f.division = {true, 0, 25, 40};
    f.tracks = {
        {Message::track_name("Drums"), Message::set_tempo(bpm2tempo(140)),
         Message::time_signature(7, 8, 24, 8, 5), Message::note_on(9, 42, 90, 60),
         Message::note_off(9, 42, 64, 60), Message::polytouch(1, 60, 3),
         Message::control_change(2, 64, 127), Message::program_change(3, 0),
         Message::aftertouch(4, 10), Message::pitchwheel(5, -8192), Message::pitchwheel(5, 8191),
         Message::pitchwheel(5, 0), Message::sysex(0xF0, {0x7E, 0x7F, 0xF7}),
         Message::system(0xFE, {}), Message::meta(0x7F, Bytes(300, 0x41)),
         Message::end_of_track(16384)},
        {},
        {Message::note_on(0, 60, 1)},
    };
    EXPECT_EQ(parse_smf(write_smf(f)), f);
    f.format = 2;
    f.division = {};
    EXPECT_EQ(parse_smf(write_smf(f)), f);
}

TEST(Tempo, Bpm2TempoRoundsHalvesToEven) {
    EXPECT_EQ(bpm2tempo(120), 500000u);
    EXPECT_EQ(bpm2tempo(512), 117188u);
    EXPECT_EQ(bpm2tempo(1536), 39062u);
}

} // namespace
} // namespace tarvelo::midi
