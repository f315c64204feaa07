// The metronome's clicks over a chart's beat grid: accents on the bars' first beats,
// subdivisions that follow the tempo, 3/4 and 6/8 bars.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/chart/song_builder.h"
#include "trainer/coach/metronome.h"

namespace tarvelo::testing {
namespace {

// Ticks per quarter note, so TPB * n is the n-th quarter counted from 0, and an eighth is 240
// ticks.
constexpr int TPB = 480;

// An expected click, compared with a MetronomeClick field by field so that the time can have a
// tolerance.
struct Click {
    double t;
    bool accent;
    // 0 on a beat, 1 on an eighth or triplet between beats, 2 on the sixteenths that fall between
    // those eighths.
    int level;
};

struct MetronomeCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    std::string name;
    // A function, not a chart, so the song is built when its test runs and not while the table is
    // being registered.
    std::function<MidiChart()> song;
    Subdivision sub;
    std::vector<Click> expected;
};

// 4/4 at 120 quarters per minute, slowed to 60 on the second beat of bar 2; the song ends on
// bar 3's first beat.
MidiChart slowed_mid_bar() {
    // Quarters 0 to 5 are 0.5 s apart, which puts the tempo change at 2.5 s. From there a quarter
    // lasts 1 s, so the note on quarter 8 falls at 5.5 s.
    SongBuilder b(TPB);
    b.at(0, midi::Message::time_signature(4, 4))
        .at(0, midi::Message::set_tempo(500'000))
        .at(TPB * 5, midi::Message::set_tempo(1'000'000))
        .note(TPB * 8, 36);
    return b.load();
}

// Two bars of 3/4 at 120.
MidiChart waltz() {
    // No tempo is set, so the MIDI default of 500,000 microseconds per quarter applies: 0.5 s a
    // beat, with the note on quarter 6 at 3.0 s.
    SongBuilder b(TPB);
    b.at(0, midi::Message::time_signature(3, 4)).note(TPB * 6, 36);
    return b.load();
}

// One bar of 6/8 at 120 and the next bar's first beat: the grid's beat is the eighth.
MidiChart six_eight() {
    // Six eighths are three quarters, so the note at TPB * 3 opens bar 2 at 1.5 s, and the eighths
    // lie 0.25 s apart.
    SongBuilder b(TPB);
    b.at(0, midi::Message::time_signature(6, 8)).note(TPB * 3, 36);
    return b.load();
}

class MetronomeTable : public ::testing::TestWithParam<MetronomeCase> {};

// Runs once for each row of the table below.
TEST_P(MetronomeTable, ClicksOfTheSong) {
    const MetronomeCase& c = GetParam();
    const std::vector<MetronomeClick> clicks = metronome_clicks(c.song(), c.sub);
    // Must be an ASSERT: the loop indexes both lists by the same i, and a shorter expected list
    // would be read past its end.
    ASSERT_EQ(clicks.size(), c.expected.size());
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        SCOPED_TRACE("click " + std::to_string(i));
        // Thirds of a beat have no exact binary value, so times are compared within a nanosecond;
        // accent and level must match exactly.
        EXPECT_NEAR(clicks[i].t, c.expected[i].t, 1e-9);
        EXPECT_EQ(clicks[i].accent, c.expected[i].accent);
        EXPECT_EQ(clicks[i].level, c.expected[i].level);
    }
}

// Each non-empty list ends with a click on the song's last note and has no subdivision after it.
// In the eighths row, the beat from 2.0 to 2.5 s is split at 2.25, and the slowed one from 2.5 to
// 3.5 s at 3.0.
INSTANTIATE_TEST_SUITE_P(
    Songs, MetronomeTable,
    ::testing::Values(
        MetronomeCase{"TempoChangeMidBarBeatsOnly",
                      slowed_mid_bar,
                      Subdivision::none,
                      {{0.0, true, 0},
                       {0.5, false, 0},
                       {1.0, false, 0},
                       {1.5, false, 0},
                       {2.0, true, 0},
                       {2.5, false, 0},
                       {3.5, false, 0},
                       {4.5, false, 0},
                       {5.5, true, 0}}},
        // The eighths halve each beat at the tempo that held over it.
        MetronomeCase{"TempoChangeMidBarEighths",
                      slowed_mid_bar,
                      Subdivision::eighths,
                      {{0.0, true, 0},
                       {0.25, false, 1},
                       {0.5, false, 0},
                       {0.75, false, 1},
                       {1.0, false, 0},
                       {1.25, false, 1},
                       {1.5, false, 0},
                       {1.75, false, 1},
                       {2.0, true, 0},
                       {2.25, false, 1},
                       {2.5, false, 0},
                       {3.0, false, 1},
                       {3.5, false, 0},
                       {4.0, false, 1},
                       {4.5, false, 0},
                       {5.0, false, 1},
                       {5.5, true, 0}}},
        MetronomeCase{"ThreeFourTriplets",
                      waltz,
                      Subdivision::triplets,
                      {{0.0, true, 0},
                       {0.5 / 3, false, 1},
                       {1.0 / 3, false, 1},
                       {0.5, false, 0},
                       {0.5 + 0.5 / 3, false, 1},
                       {0.5 + 1.0 / 3, false, 1},
                       {1.0, false, 0},
                       {1.0 + 0.5 / 3, false, 1},
                       {1.0 + 1.0 / 3, false, 1},
                       {1.5, true, 0},
                       {1.5 + 0.5 / 3, false, 1},
                       {1.5 + 1.0 / 3, false, 1},
                       {2.0, false, 0},
                       {2.0 + 0.5 / 3, false, 1},
                       {2.0 + 1.0 / 3, false, 1},
                       {2.5, false, 0},
                       {2.5 + 0.5 / 3, false, 1},
                       {2.5 + 1.0 / 3, false, 1},
                       {3.0, true, 0}}},
        MetronomeCase{"SixEightBeats",
                      six_eight,
                      Subdivision::none,
                      {{0.0, true, 0},
                       {0.25, false, 0},
                       {0.5, false, 0},
                       {0.75, false, 0},
                       {1.0, false, 0},
                       {1.25, false, 0},
                       {1.5, true, 0}}},
        // Sixteenths: the half beat at level 1, the quarters of the beat between at level 2.
        MetronomeCase{"ThreeFourSixteenthsOneBeat",
                      [] {
                          // The only note is on quarter 1, so the song ends after one beat of a
                          // three-beat bar. That beat of 0.5 s is cut into steps of 0.125 s, and
                          // the click at its end carries no accent because it is beat 2 of the
                          // bar.
                          SongBuilder b(TPB);
                          b.at(0, midi::Message::time_signature(3, 4)).note(TPB, 36);
                          return b.load();
                      },
                      Subdivision::sixteenths,
                      {{0.0, true, 0},
                       {0.125, false, 2},
                       {0.25, false, 1},
                       {0.375, false, 2},
                       {0.5, false, 0}}},
        // SMPTE timing has no beat grid, so no clicks.
        MetronomeCase{"NoBeatGrid",
                      [] {
                          // 25 frames of 40 ticks make 1000 ticks a second, so the note falls at 1
                          // s. The song is therefore not empty, and the missing clicks come from
                          // the timing alone. The file is written out and loaded again, so the
                          // division passes through the SMF header as it would from disk.
                          midi::MidiFile file;
                          file.division.smpte = true;
                          file.division.frames_per_second = 25;
                          file.division.ticks_per_frame = 40;
                          file.tracks.resize(1);
                          file.tracks[0].push_back(midi::Message::note_on(9, 36, 100, 1000));
                          return MidiChart::load_from_bytes(midi::write_smf(file));
                      },
                      Subdivision::eighths,
                      {}}),
    [](const auto& p) { return p.param.name; });

// The clicks are braced as time, accent, level. The time is 0 throughout, so only the other two
// can make the velocities differ.
TEST(Metronome, VelocitiesFollowAccentAndLevel) {
    EXPECT_EQ(click_velocity({0.0, true, 0}), CLICK_ACCENT_VELOCITY);
    EXPECT_EQ(click_velocity({0.0, false, 0}), CLICK_VELOCITY);
    EXPECT_EQ(click_velocity({0.0, false, 1}), SUBDIVISION_VELOCITY);
    EXPECT_EQ(click_velocity({0.0, false, 2}), SIXTEENTH_VELOCITY);
    // The checks above would still pass if two of the constants were equal; these keep the four
    // loudness steps strictly apart, from the accent down to the sixteenths.
    EXPECT_GT(CLICK_ACCENT_VELOCITY, CLICK_VELOCITY);
    EXPECT_GT(CLICK_VELOCITY, SUBDIVISION_VELOCITY);
    EXPECT_GT(SUBDIVISION_VELOCITY, SIXTEENTH_VELOCITY);
}

} // namespace
} // namespace tarvelo::testing
