#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "tests/chart/rhythm_fixtures.h"
#include "trainer/chart/drum_tracks.h"
#include "trainer/chart/notes_mid.h"

namespace tarvelo {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::NotesMidBuilder;

constexpr int KICK = 36, SNARE = 38, HH = 42, TOM1 = 48, RIDE = 51, TOM2 = 45, CRASH = 49,
              FLOOR = 41;

MidiChart load(const NotesMidBuilder& song, Difficulty difficulty = Difficulty::expert,
               bool pro_drums = false, bool five_lane = false) {
    return load_notes_mid(song.bytes(), DrumOptions{difficulty, pro_drums, five_lane});
}

// The lane notes as (seconds, note) pairs.
std::vector<std::pair<double, int>> notes(const MidiChart& c) {
    std::vector<std::pair<double, int>> out;
    for (const NoteEvent& e : c.events) {
        out.emplace_back(e.t, e.note);
    }
    return out;
}

// The velocities of the note-ons the chart plays.
std::vector<int> velocities(const MidiChart& c) {
    std::vector<int> out;
    for (const TimedMessage& m : c.full_events) {
        if (m.msg.is_note_on()) {
            out.push_back(m.msg.velocity());
        }
    }
    return out;
}

TEST(NotesMid, EachDifficultyReadsItsOwnFiveLanes) {
    // Every difficulty's kick, red, yellow, blue and green at its own beat; without tom markers
    // the three coloured lanes are shown as the cymbals, each paired with its tom.
    NotesMidBuilder song;
    const int kicks[] = {96, 84, 72, 60};
    for (int d = 0; d < 4; ++d) {
        for (int lane = 0; lane < 5; ++lane) {
            song.note(static_cast<std::uint32_t>(480 * d), kicks[d] + lane);
        }
    }
    for (int d = 0; d < 4; ++d) {
        const double t = 0.5 * d;
        const MidiChart chart = load(song, Difficulty(d));
        EXPECT_THAT(notes(chart),
                    ElementsAre(std::pair{t, KICK}, std::pair{t, SNARE}, std::pair{t, HH},
                                std::pair{t, CRASH}, std::pair{t, RIDE}))
            << difficulty_name(Difficulty(d));
        EXPECT_TRUE(chart.paired_lanes);
    }
}

TEST(NotesMid, TomMarkersMakeAProChartWhoseMarkedNotesAreToms) {
    NotesMidBuilder song;
    song.note(0, 98).note(0, 99).note(0, 100).note(0, 97); // cymbals; red is always the snare
    song.note(480, 110, 100, 480).note(480, 98);           // yellow under its marker
    song.note(960, 98);                                    // the marker ended at 960
    song.note(1440, 111, 100, 480).note(1440, 99).note(1440, 100); // only blue is marked
    song.note(1920, 112, 100, 0).note(1920, 100); // a marker of no length covers its tick
    EXPECT_THAT(notes(load(song)),
                ElementsAre(std::pair{0.0, SNARE}, std::pair{0.0, HH}, std::pair{0.0, CRASH},
                            std::pair{0.0, RIDE}, std::pair{0.5, TOM1}, std::pair{1.0, HH},
                            std::pair{1.5, TOM2}, std::pair{1.5, CRASH}, std::pair{2.0, FLOOR}));
}

TEST(NotesMid, SongIniDecidesTheLayoutWhereTheChartHasNoMarkers) {
    NotesMidBuilder song;
    song.note(0, 98).note(480, 99).note(960, 100);
    // Four lanes and pro show the same cymbals; only the four-lane chart lets the toms meet them.
    const MidiChart four_lane = load(song);
    EXPECT_THAT(notes(four_lane),
                ElementsAre(std::pair{0.0, HH}, std::pair{0.5, RIDE}, std::pair{1.0, CRASH}));
    EXPECT_TRUE(four_lane.paired_lanes);
    const MidiChart pro = load(song, Difficulty::expert, true);
    EXPECT_THAT(notes(pro),
                ElementsAre(std::pair{0.0, HH}, std::pair{0.5, RIDE}, std::pair{1.0, CRASH}));
    EXPECT_FALSE(pro.paired_lanes);
    // Five lanes: yellow and the fourth lane are the cymbals, the fifth lane the floor tom.
    song.note(1440, 101);
    const std::vector<std::pair<double, int>> five = {
        {0.0, HH}, {0.5, TOM2}, {1.0, CRASH}, {1.5, FLOOR}};
    EXPECT_THAT(notes(load(song)), ElementsAreArray(five));
    NotesMidBuilder no_fifth;
    no_fifth.note(0, 98).note(480, 99).note(960, 100);
    EXPECT_THAT(notes(load(no_fifth, Difficulty::expert, false, true)),
                ElementsAre(std::pair{0.0, HH}, std::pair{0.5, TOM2}, std::pair{1.0, CRASH}));
}

TEST(NotesMid, TheSecondKickPedalPlaysAKickAtExpertOnly) {
    NotesMidBuilder song;
    song.note(0, 96).note(0, 95).note(240, 95).note(480, 84);
    EXPECT_THAT(notes(load(song)), ElementsAre(std::pair{0.0, KICK}, std::pair{0.25, KICK}));
    EXPECT_THAT(notes(load(song, Difficulty::hard)), ElementsAre(std::pair{0.5, KICK}));
}

TEST(NotesMid, AccentsAndGhostNotesCountOnlyWhereTheChartEnablesThem) {
    NotesMidBuilder song;
    song.note(0, 97, 127).note(480, 97, 1).note(960, 97, 64);
    EXPECT_THAT(velocities(load(song)), ElementsAre(100, 100, 100));
    song.text(0, "[ENABLE_CHART_DYNAMICS]");
    EXPECT_THAT(velocities(load(song)), ElementsAre(127, 40, 100));
}

TEST(NotesMid, MixEventsOfTheDifficultyFlipRedAndYellowInProCharts) {
    NotesMidBuilder song;
    song.note(0, 97).note(0, 98);
    song.text(480, "[mix 3 drums0d]").note(480, 97).note(480, 98);
    song.text(960, "[mix 2 drums0d]").note(960, 97); // Hard's flip: Expert stays flipped
    song.text(1440, "[mix_3_drums0]").note(1440, 97);
    const std::vector<std::pair<double, int>> flipped = {{0.0, SNARE}, {0.0, HH}, {0.5, SNARE},
                                                         {0.5, HH},    {1.0, HH}, {1.5, SNARE}};
    EXPECT_THAT(notes(load(song, Difficulty::expert, true)), ElementsAreArray(flipped));
    // Without the pro layout the lanes stay as they are.
    EXPECT_THAT(notes(load(song)),
                ElementsAre(std::pair{0.0, SNARE}, std::pair{0.0, HH}, std::pair{0.5, SNARE},
                            std::pair{0.5, HH}, std::pair{1.0, SNARE}, std::pair{1.5, SNARE}));
}

TEST(NotesMid, MarkersAreNoNotes) {
    NotesMidBuilder song;
    for (int marker : {103, 105, 106, 109, 116, 120, 121, 122, 123, 124, 126, 127}) {
        song.note(0, marker, 100, 960);
    }
    song.note(480, 96);
    EXPECT_THAT(notes(load(song)), ElementsAre(std::pair{0.5, KICK}));
}

TEST(NotesMid, TempoMapGridAndEndAreThoseOfTheWholeFile) {
    NotesMidBuilder song;
    song.tempo(0, 500000).time_signature(0, 3, 4).tempo(960, 250000);
    song.note(0, 96).note(960, 97).note(1440, 96).end(3840);
    const MidiChart c = load(song);
    EXPECT_THAT(notes(c),
                ElementsAre(std::pair{0.0, KICK}, std::pair{1.0, SNARE}, std::pair{1.25, KICK}));
    const MidiChart plain = MidiChart::load_from_bytes(song.bytes());
    EXPECT_EQ(c.beats, plain.beats);
    EXPECT_EQ(c.bars, plain.bars);
    EXPECT_EQ(c.length, plain.length);
    EXPECT_EQ(c.length, 2.5);
    EXPECT_EQ(c.time_sig, std::make_pair(3, 4));
}

TEST(NotesMid, TheChartIsOneGeneralMidiDrumTrack) {
    NotesMidBuilder song;
    song.note(0, 96).note(0, 97).note(20, 97); // the second snare comes before a 32nd is over
    const MidiChart c = load(song);
    EXPECT_THAT(c.track_names, ElementsAre("PART DRUMS"));
    ASSERT_EQ(c.track_info.size(), 1u);
    EXPECT_THAT(c.track_info[0].channels, ElementsAre(9));
    EXPECT_THAT(choose_drum_tracks(c), ElementsAre(0));
    // [tick, kind, note]: each note-off a 32nd note (60 ticks) later, or where the note comes
    // again, before it.
    std::vector<std::tuple<long, std::string, int>> played;
    for (const TimedMessage& m : c.full_events) {
        EXPECT_EQ(m.msg.channel(), 9);
        played.emplace_back(std::lround(m.t * 960), std::string(m.msg.type()), m.msg.note());
    }
    EXPECT_THAT(played,
                ElementsAre(std::tuple{0L, "note_on", KICK}, std::tuple{0L, "note_on", SNARE},
                            std::tuple{20L, "note_off", SNARE}, std::tuple{20L, "note_on", SNARE},
                            std::tuple{60L, "note_off", KICK}, std::tuple{80L, "note_off", SNARE}));
}

TEST(NotesMid, AChartWithoutDrumsSaysWhatIsMissing) {
    struct Case {
        NotesMidBuilder song;
        Difficulty difficulty;
        std::string error;
    };
    NotesMidBuilder guitar(480, "PART GUITAR");
    guitar.note(0, 96);
    NotesMidBuilder expert_only;
    expert_only.note(0, 96).note(0, 95);
    NotesMidBuilder empty;
    empty.note(0, 116); // overdrive only
    for (const Case& c : std::vector<Case>{
             {guitar, Difficulty::expert, "no drum part: no track is named \"PART DRUMS\""},
             {expert_only, Difficulty::hard, "no Hard drum notes in PART DRUMS; it has Expert"},
             {empty, Difficulty::expert, "no drum part: PART DRUMS holds no drum notes"}}) {
        try {
            load(c.song, c.difficulty);
            ADD_FAILURE() << c.error;
        } catch (const ChartFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
    NotesMidBuilder old_name(480, "PART DRUM");
    old_name.note(0, 96);
    EXPECT_EQ(load(old_name).events.size(), 1u);
    const std::vector<std::uint8_t> cut(3, 0x4D);
    EXPECT_THROW(load_notes_mid(cut, DrumOptions{}), midi::MidiFileError);
}

} // namespace
} // namespace tarvelo
