// Kit messages read as strokes: the map, the hi-hat pedal, bleed and double triggers, learning
// and the Kit window's live line.
#include "trainer/midi_io/kit_processor.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/midi_io/kit_messages.h"
#include "trainer/chart/vocabulary.h"
#include "trainer/midi_io/stroke_sources.h"

namespace tarvelo::testing {
namespace {

// Without a kit of one's own every message gives what the plain note-on reading and the
// judging's fold gave: the same lane for all 128 notes, nothing for every other message, and
// no stroke dropped however close the strokes come.
TEST(KitProcessor, TheGeneralMidiMapReadsEveryMessageAsBefore) {
    KitProcessor kit;
    double ts = 10.0;
    for (int note = 0; note < 128; ++note) {
        for (const int velocity : {1, 64, 127}) {
            const auto bytes = note_on(note, velocity);
            const auto before = note_of_kit_message(bytes);
            ASSERT_TRUE(before);
            const int lane = lane_of(fold_note(*before));
            const auto stroke = kit.process(bytes, ts);
            ASSERT_EQ(stroke.has_value(), lane >= 0) << note;
            if (stroke) {
                EXPECT_EQ(*stroke,
                          (KitStroke{LANE_ORDER[static_cast<std::size_t>(lane)], ts, velocity}))
                    << note;
            }
            ts += 0.0001;
        }
    }
    const std::vector<std::vector<std::uint8_t>> not_strokes = {note_on(38, 0),
                                                                note_off(38),
                                                                {0x99, 38},
                                                                {0x99, 38, 100, 0},
                                                                {0x99, 0x80, 100},
                                                                {0x99, 38, 0xFF},
                                                                {0xA9, 38, 100},
                                                                {0xB9, 7, 100},
                                                                {0xC9, 38},
                                                                {0xF8},
                                                                {}};
    for (const auto& bytes : not_strokes) {
        EXPECT_FALSE(note_of_kit_message(bytes));
        EXPECT_FALSE(kit.process(bytes, ts));
    }
}

// One message of a sequence and the lane note it must land on (0: no stroke).
struct Step {
    double ms;
    std::vector<std::uint8_t> bytes;
    int lands;
};

struct Case {
    std::string name;
    std::function<void(KitMap&)> setup;
    std::vector<Step> steps;
};

void no_setup(KitMap&) {}

TEST(KitProcessor, MessagesLandOnTheirLaneOrAreDropped) {
    const Case cases[] = {
        {"a variant note folds as always", no_setup, {{0, note_on(40, 90), 38}}},
        {"a note in no lane", no_setup, {{0, note_on(57, 90), 0}}},
        {"a note put into a lane",
         [](KitMap& k) { k.assign(59, RIDE); },
         {{0, note_on(59, 90), 51}}},
        {"a note taken out of every lane",
         [](KitMap& k) { k.assign(40, NO_LANE); },
         {{0, note_on(40, 90), 0}, {1, note_on(38, 90), 38}}},
        {"a note moved to another lane",
         [](KitMap& k) { k.assign(38, TOM_1); },
         {{0, note_on(38, 90), 48}}},
        // The hi-hat without a pedal controller keeps its notes' lanes, stomp or not.
        {"no controller 4",
         no_setup,
         {{0, note_on(46, 90), 46},
          {100, note_on(44, 90), 44},
          {101, note_on(42, 90), 42},
          {102, note_on(26, 90), 46}}},
        // Assumed: 127 pressed fully; open once a quarter of the way up (95 and below).
        {"pedal closed",
         no_setup,
         {{0, pedal(127), 0}, {1, note_on(46, 90), 42}, {2, note_on(26, 90), 42}}},
        {"pedal open",
         no_setup,
         {{0, pedal(0), 0}, {1, note_on(42, 90), 46}, {2, note_on(22, 90), 46}}},
        {"pedal at the threshold",
         no_setup,
         {{0, pedal(96), 0},
          {1, note_on(46, 90), 42},
          {2, pedal(95), 0},
          {3, note_on(42, 90), 46}}},
        {"a learned reversed pedal",
         [](KitMap& k) {
             k.set_pedal(PedalRange{0, 120});
         },
         {{0, pedal(0), 0},
          {1, note_on(46, 90), 42},
          {2, pedal(100), 0},
          {3, note_on(42, 90), 46}}},
        // A chick that arrives with the controller at 0 shows this kit counts the other way.
        {"an unlearned pedal running the other way",
         no_setup,
         {{0, pedal(2), 0},
          {10, note_on(44, 90), 44},
          {100, note_on(46, 90), 42},
          {110, pedal(127), 0},
          {120, note_on(42, 90), 46}}},
        {"the pedal note of a kit that sends it on 22",
         [](KitMap& k) { k.assign(22, HH_PEDAL_LANE); },
         {{0, pedal(127), 0}, {1, note_on(22, 90), 44}, {2, note_on(42, 90), 0}}},
        {"stomp artefacts within 5 ms of the pedal note",
         no_setup,
         {{0, pedal(127), 0},
          {10, note_on(44, 90), 44},
          {12, note_on(22, 90), 0},
          {14, note_on(46, 90), 0},
          {16, note_on(42, 90), 42},
          {17, note_on(38, 90), 38}}},
        {"a velocity floor",
         [](KitMap& k) { k.rules(TOM_1).velocity_floor = 12; },
         {{0, note_on(48, 11), 0},
          {1, note_on(50, 5), 0},
          {2, note_on(48, 12), 48},
          {3, note_on(45, 5), 45}}},
        {"a retrigger guard from the last stroke that counted",
         [](KitMap& k) { k.rules(KICK).retrigger_ms = 30; },
         {{0, note_on(36, 110), 36},
          {8, note_on(36, 40), 0},
          {20, note_on(35, 40), 0},
          {25, note_on(38, 90), 38},
          {31, note_on(36, 100), 36}}},
        {"a stroke under the floor starts no guard",
         [](KitMap& k) {
             k.rules(SNARE).velocity_floor = 20;
             k.rules(SNARE).retrigger_ms = 30;
         },
         {{0, note_on(38, 10), 0}, {10, note_on(38, 80), 38}, {20, note_on(38, 80), 0}}},
        {"the guard of the lane the pedal chose",
         [](KitMap& k) { k.rules(HH_OPEN_LANE).retrigger_ms = 50; },
         {{0, pedal(0), 0},
          {10, note_on(42, 90), 46},
          {20, note_on(46, 90), 0},
          {30, pedal(127), 0},
          {40, note_on(46, 90), 42}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitMap map;
        c.setup(map);
        KitProcessor kit(map);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.ms);
            const auto stroke = kit.process(step.bytes, 100.0 + step.ms / 1000.0);
            EXPECT_EQ(landed(stroke), step.lands);
            if (stroke) {
                EXPECT_EQ(stroke->ts, 100.0 + step.ms / 1000.0);
                EXPECT_EQ(stroke->velocity, step.bytes[2]);
            }
        }
    }
}

TEST(KitProcessor, ALearningLaneTakesTheNextNoteWhichIsNoStroke) {
    KitMap map;
    KitProcessor kit(map);
    EXPECT_FALSE(kit.take_learned_note());

    kit.learn_lane(TOM_1);
    EXPECT_FALSE(kit.process(note_off(38), 1.0)); // only a note-on is learned
    EXPECT_FALSE(kit.process(pedal(90), 1.0));
    EXPECT_FALSE(kit.process(note_on(38, 100), 1.1));
    EXPECT_EQ(landed(kit.process(note_on(38, 100), 1.2)), 38); // learning took one note
    const auto learned = kit.take_learned_note();
    ASSERT_TRUE(learned);
    EXPECT_EQ(*learned, (LearnedNote{TOM_1, 38}));
    EXPECT_FALSE(kit.take_learned_note());

    // The event thread moves the note and hands the map over.
    map.assign(learned->note, learned->lane);
    kit.set_kit(map);
    EXPECT_EQ(landed(kit.process(note_on(38, 100), 1.3)), 48);
    EXPECT_EQ(map.notes_of(SNARE), (std::vector<int>{37, 39, 40}));
    EXPECT_EQ(map.notes_of(TOM_1), (std::vector<int>{38, 48, 50}));

    // Stopped learning: the next note is a stroke again.
    kit.learn_lane(RIDE);
    kit.learn_lane(NO_LANE);
    EXPECT_EQ(landed(kit.process(note_on(51, 100), 1.4)), 51);
    EXPECT_FALSE(kit.take_learned_note());
}

TEST(KitProcessor, LearningThePedalThroughTheKit) {
    KitMap map;
    KitProcessor kit(map);
    kit.process(pedal(8), 0.0); // foot off, as the module reports it
    kit.learn_pedal(true);
    for (const int v : {8, 30, 70, 110, 119, 121, 119, 90, 50, 40}) {
        EXPECT_FALSE(kit.process(pedal(v), 1.0));
        EXPECT_FALSE(kit.take_learned_pedal()) << v;
    }
    kit.process(pedal(20), 1.0); // back within a quarter of the travel from the start
    const auto range = kit.take_learned_pedal();
    ASSERT_TRUE(range);
    EXPECT_EQ(*range, (PedalRange{121, 8}));
    EXPECT_FALSE(kit.take_learned_pedal());

    // Open from a quarter of the 113 values up: 92 and below.
    map.set_pedal(range);
    kit.set_kit(map);
    kit.process(pedal(93), 2.0);
    EXPECT_EQ(landed(kit.process(note_on(46, 90), 2.1)), 42);
    kit.process(pedal(92), 2.2);
    EXPECT_EQ(landed(kit.process(note_on(42, 90), 2.3)), 46);

    // A learning called off learns nothing.
    kit.learn_pedal(true);
    kit.learn_pedal(false);
    for (const int v : {8, 121, 8}) {
        kit.process(pedal(v), 3.0);
    }
    EXPECT_FALSE(kit.take_learned_pedal());
}

TEST(KitProcessor, WhileTheWindowIsOpenStrokesAreShownButNotQueued) {
    KitProcessor kit;
    EXPECT_EQ(kit.live_line(), KitLiveLine{});

    kit.set_window_open(true);
    EXPECT_FALSE(kit.process(note_on(38, 77), 1.0));
    EXPECT_EQ(kit.live_line(), (KitLiveLine{1, 38, 77, std::nullopt}));
    kit.process(pedal(64), 1.1);
    EXPECT_EQ(kit.live_line(), (KitLiveLine{1, 38, 77, 64}));
    // Note-offs and other controllers leave the line as it is.
    kit.process(note_off(38), 1.2);
    kit.process(std::vector<std::uint8_t>{0xB9, 7, 100}, 1.2);
    EXPECT_EQ(kit.live_line(), (KitLiveLine{1, 38, 77, 64}));

    kit.set_window_open(false);
    EXPECT_EQ(landed(kit.process(note_on(36, 127), 1.3)), 36);
    EXPECT_EQ(kit.live_line(), (KitLiveLine{2, 36, 127, 64}));
}

} // namespace
} // namespace tarvelo::testing
