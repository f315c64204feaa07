#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "tests/notation/groove.h"
#include "trainer/chart/vocabulary.h"
#include "trainer/notation/score.h"

namespace {

using namespace tarvelo::notation;
namespace gm = tarvelo::gm;
using tarvelo::testing::SongBuilder;

struct Written {
    int start, duration, value;
    bool dotted, triplet;
    std::vector<int> notes; // GM keys, low to high on the staff
};

std::vector<Written> written(const Voice& voice) {
    std::vector<Written> out;
    for (const Element& e : voice.elements) {
        Written w{e.start, e.duration, e.value, e.dotted, e.triplet, {}};
        for (const WrittenNote& n : e.notes) {
            w.notes.push_back(tarvelo::LANE_ORDER[static_cast<std::size_t>(n.lane)]);
        }
        out.push_back(w);
    }
    return out;
}

void expect_voice(const Voice& voice, const std::vector<Written>& want) {
    const auto got = written(voice);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].start, want[i].start);
        EXPECT_EQ(got[i].duration, want[i].duration);
        EXPECT_EQ(got[i].value, want[i].value);
        EXPECT_EQ(got[i].dotted, want[i].dotted);
        EXPECT_EQ(got[i].triplet, want[i].triplet);
        EXPECT_EQ(got[i].notes, want[i].notes);
    }
}

const WrittenNote& only_note(const Element& e) {
    EXPECT_EQ(e.notes.size(), 1u);
    return e.notes.front();
}

TEST(BuildScore, WritesHandsAndFeetAsVoicesFilledWithRests) {
    const Score score = build_score(tarvelo::testing::small_groove());
    ASSERT_EQ(score.measures.size(), 2u);
    const Measure& m1 = score.measures[0];
    EXPECT_EQ(m1.beats, 4);
    EXPECT_EQ(m1.beat_type, 4);
    EXPECT_EQ(m1.duration, 4 * DIVISIONS);
    EXPECT_DOUBLE_EQ(m1.tempo, 120.0);
    EXPECT_TRUE(m1.show_time && m1.show_tempo);
    EXPECT_FALSE(score.measures[1].show_time || score.measures[1].show_tempo);

    constexpr int HH = gm::CLOSED_HI_HAT, SN = gm::ACOUSTIC_SNARE, BD = gm::BASS_DRUM_1;
    // Feet: kick, a beat's rest, a dotted eighth and a sixteenth, a beat's rest.
    expect_voice(m1.voices[1], {{0, 48, 2, false, false, {BD}},
                                {48, 48, 2, false, false, {}},
                                {96, 36, 3, true, false, {BD}},
                                {132, 12, 4, false, false, {BD}},
                                {144, 48, 2, false, false, {}}});
    // Hands: the hi-hat in eighths, the snare in a chord under it, the ghost note a sixteenth.
    expect_voice(m1.voices[0], {{0, 24, 3, false, false, {HH}},
                                {24, 24, 3, false, false, {HH}},
                                {48, 24, 3, false, false, {SN, HH}},
                                {72, 24, 3, false, false, {HH}},
                                {96, 24, 3, false, false, {HH}},
                                {120, 24, 3, false, false, {HH}},
                                {144, 24, 3, false, false, {SN, HH}},
                                {168, 12, 4, false, false, {HH}},
                                {180, 12, 4, false, false, {SN}}});
    EXPECT_EQ(m1.voices[0].elements[0].beam, Beam::begin);
    EXPECT_EQ(m1.voices[0].elements[1].beam, Beam::end);
    EXPECT_EQ(m1.voices[0].elements[7].beam, Beam::continued);
    // The sixteenths' beam joins the two sixteenths; a lone one after a dotted eighth hooks back.
    EXPECT_EQ(m1.voices[0].elements[6].beam2, Beam::none);
    EXPECT_EQ(m1.voices[0].elements[7].beam2, Beam::begin);
    EXPECT_EQ(m1.voices[0].elements[8].beam2, Beam::end);
    EXPECT_EQ(m1.voices[1].elements[2].beam, Beam::begin);
    EXPECT_EQ(m1.voices[1].elements[3].beam2, Beam::backward_hook);
    EXPECT_TRUE(m1.voices[0].elements[6].notes[0].accent);
    EXPECT_FALSE(m1.voices[0].elements[2].notes[0].accent);
    EXPECT_TRUE(only_note(m1.voices[0].elements[8]).ghost);

    const Measure& m2 = score.measures[1];
    const auto& hands = m2.voices[0].elements;
    ASSERT_GE(hands.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(hands[static_cast<std::size_t>(i)].triplet);
        EXPECT_EQ(hands[static_cast<std::size_t>(i)].duration, 16);
        EXPECT_EQ(hands[static_cast<std::size_t>(i)].value, 3);
    }
    EXPECT_EQ(hands[0].tuplet, Tuplet::start);
    EXPECT_EQ(hands[1].tuplet, Tuplet::inside);
    EXPECT_EQ(hands[2].tuplet, Tuplet::stop);
    // The swung snare on beat 3 fits neither grid: kept on its nearest sixteenth, marked.
    bool swung_found = false;
    for (const Element& e : hands) {
        for (const WrittenNote& n : e.notes) {
            EXPECT_EQ(n.off_grid, e.start == 96 + 12) << e.start;
            swung_found = swung_found || n.off_grid;
        }
    }
    EXPECT_TRUE(swung_found);
}

TEST(BuildScore, FollowsTheBarsOfTheTimeSignatureAndTheTempo) {
    SongBuilder song;
    song.at(0, tarvelo::midi::Message::time_signature(3, 4))
        .at(0, tarvelo::midi::Message::set_tempo(600'000));
    song.note(0, gm::BASS_DRUM_1).note(1440, gm::BASS_DRUM_1).note(2880, gm::ACOUSTIC_SNARE);
    const Score score = build_score(song.load());
    ASSERT_EQ(score.measures.size(), 3u);
    for (const Measure& m : score.measures) {
        EXPECT_EQ(m.beats, 3);
        EXPECT_EQ(m.duration, 3 * DIVISIONS);
        EXPECT_DOUBLE_EQ(m.tempo, 100.0);
    }
    // Measure 2 has no hands: one rest fills it.
    const auto& rest = score.measures[1].voices[0].elements;
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_TRUE(rest[0].notes.empty());
    EXPECT_EQ(rest[0].value, -1);
    EXPECT_EQ(rest[0].duration, 3 * DIVISIONS);
}

TEST(BuildScore, WritesNoteValuesForTheBeatOfTheTimeSignature) {
    SongBuilder song;
    song.at(0, tarvelo::midi::Message::time_signature(7, 8));
    song.note(0, gm::BASS_DRUM_1).note(240, gm::ACOUSTIC_SNARE).note(360, gm::ACOUSTIC_SNARE);
    const Score score = build_score(song.load());
    ASSERT_EQ(score.measures.size(), 1u);
    const Measure& m = score.measures[0];
    EXPECT_EQ(m.beats, 7);
    EXPECT_EQ(m.beat_type, 8);
    EXPECT_EQ(m.duration, 7 * DIVISIONS / 2);
    EXPECT_DOUBLE_EQ(m.tempo, 120.0);
    // An eighth's rest, two sixteenths, then a rest on every further eighth.
    const auto& hands = m.voices[0].elements;
    ASSERT_EQ(hands.size(), 8u);
    EXPECT_EQ(hands[0].value, 3);
    EXPECT_TRUE(hands[0].notes.empty());
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(hands[i].value, 4);
        EXPECT_EQ(hands[i].duration, DIVISIONS / 4);
        EXPECT_EQ(hands[i].notes.size(), 1u);
    }
    EXPECT_EQ(hands[1].beam, Beam::begin);
    EXPECT_EQ(hands[2].beam2, Beam::end);
}

// A drum doubled 30 ms after itself (a sixteenth of the beat is 125 ms at 120) falls off the
// grid onto the first stroke's point: one head stands for both, the stroke on the grid.
TEST(BuildScore, WritesADrumStruckTwiceOntoOnePointOnce) {
    SongBuilder song;
    song.note(0, gm::ACOUSTIC_SNARE).note(0, gm::CLOSED_HI_HAT).note(29, gm::ACOUSTIC_SNARE);
    song.note(480, gm::BASS_DRUM_1);
    const tarvelo::MidiChart chart = song.load();
    const Score score = build_score(chart);
    const Element& first = score.measures[0].voices[0].elements[0];
    ASSERT_EQ(first.notes.size(), 2u);
    for (const WrittenNote& n : first.notes) {
        EXPECT_FALSE(n.off_grid);
        // Each note knows its chart note, where its judgement is read.
        EXPECT_EQ(chart.events[n.event].lane, n.lane);
        EXPECT_DOUBLE_EQ(chart.events[n.event].t, 0.0);
    }
    // The measure keeps its beats' chart times, its end after them.
    EXPECT_EQ(score.measures[0].beat_times, (std::vector<double>{0.0, 0.5, 1.0, 1.5, 2.0}));
}

TEST(BuildScore, RefusesSongsItCannotWrite) {
    SongBuilder piano;
    piano.note(0, 60, 0); // no lane note on any channel
    EXPECT_THROW(build_score(piano.load()), std::runtime_error);
    SongBuilder tiny_beat;
    tiny_beat.at(0, tarvelo::midi::Message::time_signature(4, 32)).note(0, gm::BASS_DRUM_1);
    EXPECT_THROW(build_score(tiny_beat.load()), std::runtime_error);
}

} // namespace
