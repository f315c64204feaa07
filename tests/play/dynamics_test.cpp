#include "trainer/play/dynamics.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "trainer/chart/vocabulary.h"

namespace tarvelo {
namespace {

// A chart with one note per velocity on the lane of `note`, all on track 0.
MidiChart with_lane(int note, const std::vector<int>& velocities, MidiChart chart = {}) {
    for (int v : velocities) {
        NoteEvent& ev = chart.events.emplace_back();
        ev.t = static_cast<double>(chart.events.size()) * 0.25;
        ev.note = note;
        ev.lane = lane_of(note);
        ev.velocity = v;
    }
    return chart;
}

std::string letters(const SongDynamics& song) {
    std::string s;
    for (Dynamics d : song.of_note) {
        s += d == Dynamics::ghost ? 'g' : d == Dynamics::accent ? 'A' : '.';
    }
    return s;
}

TEST(IntendedDynamics, EachLaneIsReadAgainstItsOwnLevel) {
    const std::set<int> all;
    struct Case {
        const char* what;
        std::vector<int> velocities;
        const char* expected;
        bool present;
    };
    const Case cases[] = {
        {"one level throughout", {100, 100, 100, 100}, "....", false},
        {"one soft level throughout", {40, 40, 40}, "...", false},
        {"humanised within one level", {95, 105, 100, 98, 104}, ".....", false},
        {"accents over normals", {100, 127, 100, 100, 127, 100}, ".A..A.", true},
        {"ghosts among normals", {100, 40, 45, 100, 100, 100, 35}, ".gg...g", true},
        {"ghosts, normals and accents", {90, 30, 90, 120, 90, 90, 30, 125}, ".g.A..gA", true},
        {"a step too small for a ghost or an accent", {100, 85, 100, 110, 100}, ".....", false},
        {"mostly ghosts with rare loud notes", {40, 40, 40, 40, 100}, "....A", true},
    };
    for (const Case& c : cases) {
        const MidiChart chart = with_lane(38, c.velocities);
        const SongDynamics song =
            intended_dynamics(chart, DrumTrackFilter(all, chart));
        EXPECT_EQ(letters(song), c.expected) << c.what;
        EXPECT_EQ(song.present, c.present) << c.what;
    }
}

TEST(IntendedDynamics, LanesDoNotMixAndNonDrumTracksStayNormal) {
    // The kick is loud throughout and the snare soft throughout: neither is an accent or a ghost.
    MidiChart chart = with_lane(36, {127, 127, 127});
    chart = with_lane(38, {60, 60, 60}, chart);
    const std::set<int> all;
    EXPECT_FALSE(intended_dynamics(chart, DrumTrackFilter(all, chart)).present);

    // Ghost snares on a track that is not judged neither count nor move the reference.
    chart = with_lane(38, {100, 100, 100});
    chart = with_lane(38, {30, 30, 30, 30, 30}, chart);
    for (std::size_t i = 3; i < chart.events.size(); ++i) {
        chart.events[i].track = 1;
    }
    const std::set<int> drums{0};
    const SongDynamics song =
        intended_dynamics(chart, DrumTrackFilter(drums, chart));
    EXPECT_EQ(letters(song), "........");
    EXPECT_FALSE(song.present);
    // Judged together, the loud notes are the accents of a mostly soft lane.
    EXPECT_EQ(letters(intended_dynamics(chart, DrumTrackFilter(all, chart))),
              "AAA.....");
}

TEST(DynamicsVerdict, ComparesByHowHard) {
    using D = Dynamics;
    using V = DynamicsVerdict;
    struct Case {
        D intended, played;
        V expected;
    } const cases[] = {
        {D::ghost, D::ghost, V::right},     {D::ghost, D::normal, V::too_loud},
        {D::ghost, D::accent, V::too_loud}, {D::normal, D::ghost, V::too_soft},
        {D::normal, D::normal, V::right},   {D::normal, D::accent, V::too_loud},
        {D::accent, D::ghost, V::too_soft}, {D::accent, D::normal, V::too_soft},
        {D::accent, D::accent, V::right},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dynamics_verdict(c.intended, c.played), c.expected)
            << dynamics_text(c.intended) << " played " << dynamics_text(c.played);
    }
    EXPECT_EQ(verdict_text(V::too_soft), "too soft");
}

} // namespace
} // namespace tarvelo
