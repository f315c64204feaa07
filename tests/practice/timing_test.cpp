// Practice figures of a play-through: signed errors per lane, notes gone by unstruck, accuracy,
// the suggested stroke latency correction and the rule that records a play-through once.
#include <gtest/gtest.h>

#include <numeric>

#include "tests/play/play_helpers.h"
#include "trainer/practice/practice_session.h"

namespace tarvelo::testing {
namespace {

constexpr int KICK = 36;
constexpr int SNARE = 38;
constexpr int CRASH = 49;

// A scoreboard and a practice session over one chart, started at chart time 0.
struct Practised : Judged {
    explicit Practised(const std::vector<NoteSpec>& notes) : Judged(notes) { session.begin(chart); }
    void stroke(int note, double cur) { session.judged(hit(note, cur)); }
    void sweep(double cur) { session.sweep(chart, JudgeScope{drum_tracks, muted_notes}, cur); }
    PracticeSession session;
};

TEST(TimingFigures, SignedErrorsPerLaneAndInTotal) {
    std::vector<NoteSpec> notes;
    for (int i = 0; i < 8; ++i) {
        notes.push_back({1.0 + i, KICK});
        notes.push_back({1.5 + i, SNARE});
    }
    Practised p(notes);
    for (int i = 0; i < 8; ++i) {
        p.stroke(KICK, 1.0 + i + (i % 2 == 0 ? -0.010 : 0.010)); // centred, spread 10 ms
        p.stroke(SNARE, 1.5 + i + 0.040);                        // steadily 40 ms late
    }
    const TimingFigures& f = p.session.figures();
    const LaneFigures& kick = f.lane(0);
    const LaneFigures& snare = f.lane(1);
    EXPECT_NEAR(kick.mean_ms(), 0.0, 1e-9);
    EXPECT_NEAR(kick.spread_ms(), 10.0, 1e-6);
    EXPECT_NEAR(snare.mean_ms(), 40.0, 1e-6);
    EXPECT_NEAR(snare.spread_ms(), 0.0, 1e-4);
    EXPECT_EQ(snare.grades, (std::array<int, 4>{0, 8, 0, 0})); // 40 ms is a Great
    EXPECT_EQ(kick.grades, (std::array<int, 4>{8, 0, 0, 0}));
    EXPECT_EQ(f.total().graded(), 16);
    EXPECT_NEAR(f.total().mean_ms(), 20.0, 1e-6);
    // The histogram: 10 ms bins from -150 ms. A time stamp's 40 ms are 40 ms give or take a
    // rounding, so the snare fills the bins on either side of 40 ms, and nothing else does.
    const auto& bins = f.histogram();
    EXPECT_EQ(bins[(30 + 150) / 10] + bins[(40 + 150) / 10], 8);
    int around_zero = 0;
    for (int ms = -20; ms < 20; ms += 10) {
        around_zero += bins[static_cast<std::size_t>((ms + 150) / 10)];
    }
    EXPECT_EQ(around_zero, 8);
    EXPECT_EQ(std::accumulate(bins.begin(), bins.end(), 0), 16);
    // The scoreboard's text stays unsigned.
    EXPECT_EQ(p.status, "Great Snare dt=+40 ms");
}

TEST(TimingFigures, EarlyStrokesAreNegativeAndExtraHitsCountApart) {
    Practised p({{1.0, SNARE}, {2.0, SNARE}});
    p.stroke(SNARE, 0.92); // 80 ms early: a Good
    p.stroke(SNARE, 1.5);  // nothing within reach: an Extra hit
    p.stroke(57, 2.0);     // no lane: dropped, counts nowhere
    const TimingFigures& f = p.session.figures();
    EXPECT_NEAR(f.lane(1).mean_ms(), -80.0, 1e-6);
    EXPECT_EQ(f.lane(1).grades[2], 1);
    EXPECT_EQ(f.lane(1).extra, 1);
    EXPECT_EQ(f.total().extra, 1);
    EXPECT_EQ(f.counters().combo, 0);
    EXPECT_EQ(f.counters().max_combo, 1);
}

// A note is unplayed once the position is more than 0.15 s past it and it is still open; notes
// of other tracks than the drum tracks and of muted lanes are nobody's to play.
TEST(PracticeSession, NotesGoneByUnstruckCountAsUnplayed) {
    Practised p({{0.0, KICK},    // struck in the pre-roll, 50 ms early
                 {1.0, SNARE},   // left alone
                 {1.0, KICK, 1}, // another track
                 {1.2, CRASH},   // a muted lane
                 {2.0, SNARE}}); // still ahead
    p.drum_tracks = {0};
    p.muted_notes = {CRASH};
    p.stroke(KICK, -0.05);
    p.sweep(1.15); // exactly 0.15 s past the snare: not yet
    EXPECT_EQ(p.session.figures().total().unplayed, 0);
    p.sweep(1.1501);
    EXPECT_EQ(p.session.figures().total().unplayed, 1);
    EXPECT_EQ(p.session.figures().lane(1).unplayed, 1);
    p.sweep(1.9);
    EXPECT_EQ(p.session.figures().total().unplayed, 1) << "the other track and the muted crash";
    EXPECT_EQ(p.session.figures().total().passed(), 2);
    EXPECT_DOUBLE_EQ(p.session.figures().total().accuracy(), 50.0);
}

TEST(PracticeSession, AStrokeStampedInTimeUndoesALateSweep) {
    Practised p({{1.0, SNARE}});
    p.sweep(1.16); // the tick's position passed the note...
    EXPECT_EQ(p.session.figures().total().unplayed, 1);
    p.stroke(SNARE, 1.14); // ...while a stroke stamped in time was still in the queue
    EXPECT_EQ(p.session.figures().total().unplayed, 0);
    EXPECT_EQ(p.session.figures().total().graded(), 1);
}

TEST(PracticeSession, ResultIsTakenOnceAndNeedsAGradedStroke) {
    Practised p({{1.0, SNARE}, {2.0, KICK}});
    EXPECT_FALSE(p.session.past_the_end(p.chart, 4.0));
    EXPECT_TRUE(p.session.past_the_end(p.chart, 4.0001));
    p.stroke(SNARE, 1.02);
    p.sweep(4.0001);
    const auto result = p.session.take_result({"song.mid", 5.0, 120, -10, 25});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->song, "song.mid");
    EXPECT_EQ(result->tempo, 120);
    EXPECT_EQ(result->offset_ms, -10);
    EXPECT_EQ(result->correction_ms, 25);
    EXPECT_EQ(result->perfect, 1);
    EXPECT_EQ(result->unplayed, 1);
    EXPECT_EQ(result->score, 301);
    EXPECT_DOUBLE_EQ(result->accuracy, 50.0);
    ASSERT_EQ(result->lanes.size(), 1u);
    EXPECT_EQ(result->lanes[0].first, "Snare");
    EXPECT_EQ(result->lanes[0].second.count, 1);
    EXPECT_NEAR(result->lanes[0].second.mean_ms, 20.0, 1e-6);
    EXPECT_FALSE(p.session.take_result({"song.mid", 5.0, 120, -10, 25})) << "once";
    EXPECT_FALSE(p.session.active());

    Practised silent({{1.0, SNARE}});
    silent.sweep(10.0);
    EXPECT_FALSE(silent.session.take_result({})) << "nothing graded, nothing recorded";
    EXPECT_FALSE(result->dynamics) << "no stroke came with dynamics";
}

TEST(PracticeSession, DynamicsPerLaneAndInTotalWithTheEvennessOfTheNormalNotes) {
    using D = Dynamics;
    using V = DynamicsVerdict;
    Practised p({{1.0, SNARE}, {1.5, SNARE}, {2.0, SNARE}, {2.5, KICK}, {3.0, KICK}});
    const std::optional<StrokeDynamics> strokes[] = {
        StrokeDynamics{D::normal, 90, V::right},
        StrokeDynamics{D::ghost, 100, V::too_loud},
        StrokeDynamics{D::normal, 110, V::right},
        StrokeDynamics{D::accent, 80, V::too_soft},
        std::nullopt, // a key press: no velocity, no verdict
    };
    const int notes[] = {SNARE, SNARE, SNARE, KICK, KICK};
    const double times[] = {1.0, 1.5, 2.0, 2.5, 3.0};
    for (int i = 0; i < 5; ++i) {
        p.session.judged(p.hit(notes[i], times[i]), strokes[i]);
    }
    const LaneDynamicsFigures& snare = p.session.dynamics().lane(1);
    EXPECT_EQ(snare.judged, 3);
    EXPECT_EQ(snare.too_loud, 1);
    EXPECT_NEAR(snare.accuracy(), 200.0 / 3, 1e-9);
    EXPECT_NEAR(snare.evenness(), 10.0, 1e-9) << "velocities 90 and 110 on normal notes";
    EXPECT_EQ(p.session.dynamics().total().judged, 4);
    EXPECT_EQ(p.session.dynamics().total().too_soft, 1);

    const auto result = p.session.take_result({"song.mid", 5.0, 100, 0, 0});
    ASSERT_TRUE(result && result->dynamics);
    EXPECT_EQ(result->dynamics->judged, 4);
    EXPECT_DOUBLE_EQ(result->dynamics->accuracy, 50.0);
    ASSERT_EQ(result->lanes.size(), 2u);
    EXPECT_EQ(result->lanes[0].first, "Kick");
    EXPECT_EQ(result->lanes[0].second.dynamics->too_soft, 1);
    EXPECT_EQ(result->lanes[1].second.dynamics->judged, 3);
}

TEST(CorrectionSuggestion, MedianOfSixteenOrMoreGradedStrokes) {
    TimingFigures f;
    auto graded = [&](double error_s) {
        Judgement j;
        j.kind = Judgement::Kind::graded;
        j.lane = 1;
        j.grade = grade_for(std::abs(error_s));
        j.error = error_s;
        f.count(j);
    };
    for (int i = 0; i < 15; ++i) {
        graded(0.040);
    }
    CorrectionSuggestion s = suggest_correction(f);
    EXPECT_FALSE(s.ms);
    EXPECT_EQ(s.more_needed, 1);
    EXPECT_EQ(s.text(), "1 more graded strokes needed");
    graded(-0.100); // an outlier moves a mean, not the median
    s = suggest_correction(f);
    EXPECT_EQ(s.ms, 40);
    EXPECT_EQ(s.text(), "your strokes arrive 40 ms late");

    TimingFigures early;
    for (int i = 0; i < 16; ++i) {
        Judgement j;
        j.kind = Judgement::Kind::graded;
        j.lane = 0;
        j.error = i < 8 ? -0.010 : -0.020; // an even count: the middle two averaged
        early.count(j);
    }
    EXPECT_EQ(suggest_correction(early).ms, -15);
    EXPECT_EQ(suggest_correction(early).text(), "your strokes arrive 15 ms early");
}

} // namespace
} // namespace tarvelo::testing
