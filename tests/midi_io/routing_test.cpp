#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/fakes.h"
#include "trainer/midi_io/output_slot.h"
#include "trainer/midi_io/routing.h"

namespace tarvelo::testing {
namespace {

using midi::Message;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The router between two open fake ports, Audio Out on "Synth" and LED Out on "Lights", over a
// list of song events, with every track let through.
struct Routed {
    explicit Routed(SongMessages song, bool audio = true, bool led = true)
        : events(std::move(song)) {
        ports.outputs = {"Synth", "Lights"};
        if (audio) {
            audio_out.on.set(true);
            audio_out.open(ports, "Synth");
        }
        if (led) {
            led_out.on.set(true);
            led_out.open(ports, "Lights");
        }
        filters.mode = PlayMode::all_instruments;
    }
    void route(double cur) {
        std::vector<OutputDestination> to;
        for (const OutputSlot* slot : {&audio_out, &led_out}) {
            if (const auto d = slot->destination()) {
                to.push_back(*d);
            }
        }
        router.route(events, cur, filters, to);
    }
    std::vector<Message> sent_to(const std::string& port) const {
        std::vector<Message> out;
        for (const auto& s : ports.sent) {
            if (s.port == port) {
                out.push_back(s.msg);
            }
        }
        return out;
    }
    std::vector<int> notes_to(const std::string& port) const {
        std::vector<int> out;
        for (const auto& m : sent_to(port)) {
            out.push_back(m.note());
        }
        return out;
    }
    SongMessages events;
    FakePorts ports;
    OutputSlot audio_out{output_role(PortRole::audio_out)};
    OutputSlot led_out{output_role(PortRole::led_out)};
    RouteFilters filters;
    OutputRouter router;
};

TimedMessage at(double t, Message msg, int track = 0) {
    return {t, std::move(msg), track};
}

Message on(int note, int vel = 100, int ch = 9) {
    return Message::note_on(ch, note, vel);
}

struct SendCase {
    const char* mode;
    std::set<int> drums, muted_tracks, muted_notes;
    Message msg;
    int track;
    bool expected;
    std::set<int> channel_bound = {}; // drum tracks whose drums are on channel 9 only
};

TEST(ShouldSend, PlayModeTrackMutesAndLaneMutes) {
    const Message pc = Message::program_change(0, 5);
    const Message cc = Message::control_change(9, 7, 100);
    const std::vector<SendCase> cases = {
        {"Drums only", {1}, {}, {}, on(38), 1, true},
        {"Drums only", {1}, {}, {}, pc, 0, false},
        {"Drums only", {}, {}, {}, on(38), 0, false}, // no drum tracks: no track is one
        {"All instruments", {1}, {}, {}, pc, 0, true},
        {"All instruments", {1}, {}, {}, on(38), 1, true},
        {"All except drums", {1}, {}, {}, on(38), 1, false},
        {"All except drums", {1}, {}, {}, pc, 0, true},
        {"All except drums", {}, {}, {}, on(38), 0, true},
        {"Bogus mode", {1}, {}, {}, pc, 0, true},
        {"Bogus mode", {1}, {}, {}, on(38), 1, true},
        {"All instruments", {1}, {0}, {}, pc, 0, false},     // muted track
        {"All instruments", {1}, {1}, {}, on(38), 1, false}, // muted drum track
        {"All instruments", {}, {}, {}, Message::sysex(0xF0, {1, 2}), 0, false},
        {"All instruments", {}, {}, {}, Message::track_name("x"), 0, false},
        {"All instruments", {}, {}, {}, Message::pitchwheel(1, 100), 0, true},
        {"All instruments", {}, {}, {}, Message::aftertouch(1, 100), 0, true},
        {"All instruments", {}, {}, {}, Message::polytouch(1, 60, 100), 0, true},
        // Lane mutes: note-ons and note-offs of drum tracks by their folded note only.
        {"All instruments", {1}, {}, {46}, on(26), 1, false},
        {"All instruments", {1}, {}, {46}, Message::note_off(9, 46, 0), 1, false},
        {"All instruments", {1}, {}, {46}, on(42), 1, true},
        {"All instruments", {1}, {}, {42}, on(54), 1, false},
        {"All instruments", {1}, {}, {53}, on(53), 1, false},
        {"All instruments", {1}, {}, {51}, on(53), 1, true},
        {"All instruments", {1}, {}, {51}, on(59), 1, true},
        {"All instruments", {1}, {}, {46}, cc, 1, true},     // other kinds pass
        {"All instruments", {1}, {}, {46}, on(46), 0, true}, // not a drum track
        {"All instruments", {}, {}, {46}, on(46), 0, true},  // no drum tracks
        // A drum track with lane notes on channel 9 plays drums there only: its melody is the
        // song's, and lane mutes leave the melody alone.
        {"Drums only", {0}, {}, {}, on(38), 0, true, {0}},
        {"Drums only", {0}, {}, {}, on(36, 100, 0), 0, false, {0}},
        {"All except drums", {0}, {}, {}, on(36, 100, 0), 0, true, {0}},
        {"All except drums", {0}, {}, {}, on(38), 0, false, {0}},
        {"All instruments", {0}, {}, {36}, on(36, 100, 0), 0, true, {0}},
        {"All instruments", {0}, {}, {36}, on(36), 0, false, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::string(c.msg.type()) + " note " +
                     std::to_string(c.msg.note()) + " track " + std::to_string(c.track));
        const RouteFilters filters{play_mode_from_text(c.mode),
                                   c.drums,
                                   c.muted_tracks,
                                   c.muted_notes,
                                   false,
                                   c.channel_bound,
                                   {}};
        EXPECT_EQ(should_send(c.msg, c.track, filters), c.expected);
    }
}

TEST(OutgoingMessages, NormalizeAndDrumNoteMapping) {
    EXPECT_EQ(normalize_msg(on(38, 0, 3)), Message::note_off(3, 38, 0));
    EXPECT_EQ(normalize_msg(on(38, 1, 3)), on(38, 1, 3));
    EXPECT_EQ(normalize_msg(Message::note_off(3, 38, 64)), Message::note_off(3, 38, 64));

    const std::set<int> drums = {1};
    EXPECT_EQ(map_outgoing_drum_note(on(40), 1, drums), on(38));
    EXPECT_EQ(map_outgoing_drum_note(Message::note_off(9, 26, 0), 1, drums),
              Message::note_off(9, 46, 0));
    EXPECT_EQ(map_outgoing_drum_note(on(59), 1, drums), on(59));
    EXPECT_EQ(map_outgoing_drum_note(on(57), 1, drums), on(57));
    EXPECT_EQ(map_outgoing_drum_note(on(40), 0, drums), on(40)); // not a drum track
    EXPECT_EQ(map_outgoing_drum_note(Message::polytouch(9, 40, 5), 1, drums),
              Message::polytouch(9, 40, 5));
    EXPECT_EQ(map_outgoing_drum_note(on(40), 1, {}), on(40));
    // On a drum track bound to channel 9, another channel's note 40 is no snare.
    EXPECT_EQ(map_outgoing_drum_note(on(40, 100, 0), 1, drums, drums), on(40, 100, 0));
    EXPECT_EQ(map_outgoing_drum_note(on(40), 1, drums, drums), on(38));
}

TEST(LedOut, FoldingOnADrumTrack) {
    // notes in the file -> what lights (0: nothing)
    const std::vector<std::pair<int, int>> table = {
        {35, 36}, {36, 36}, {37, 38}, {38, 38}, {39, 38}, {40, 38}, {47, 45}, {45, 45},
        {50, 48}, {48, 48}, {43, 43}, {41, 41}, {49, 49}, {52, 49}, {55, 49}, {56, 49},
        {58, 49}, {22, 42}, {26, 42}, {42, 42}, {44, 42}, {46, 42}, {54, 42}, {51, 51},
        {53, 51}, {59, 51}, {57, 0},  {60, 0},  {34, 0},
    };
    SongMessages events;
    std::vector<int> expected;
    double t = 0.1;
    for (const auto& [file_note, led_note] : table) {
        events.push_back(at(t, on(file_note, 90, 2), 1));
        t += 0.1;
        if (led_note != 0) {
            expected.push_back(led_note);
        }
    }
    events.push_back(at(t, on(38), 0)); // not a drum track: never lights
    Routed r(events, false, true);
    r.filters.drum_tracks = {1};
    r.route(100.0);
    EXPECT_EQ(r.notes_to("Lights"), expected);
    for (const auto& m : r.sent_to("Lights")) {
        EXPECT_EQ(m.channel(), 2);
        EXPECT_EQ(m.velocity(), 90);
    }
}

TEST(LedOut, WithoutDrumTracksEveryTrackLightsByItsOwnNumber) {
    Routed r({at(0.1, on(42), 0), at(0.2, on(44), 1), at(0.3, on(46), 2), at(0.4, on(53), 3),
              at(0.5, on(59), 0), at(0.6, on(40), 1), at(0.7, on(36), 2), at(0.8, on(26), 3)},
             false, true);
    r.route(1.0);
    EXPECT_THAT(r.notes_to("Lights"), ElementsAre(42, 42, 42, 51, 51, 36));
}

TEST(LedOut, LaneMutesOnlyWithTheOptionAndOnlyByTheFoldedNote) {
    struct Case {
        std::set<int> muted;
        bool option;
        std::vector<int> lit; // of the notes 46 26 42 22 54 44 51 53 59
    };
    const std::vector<Case> cases = {
        {{46}, true, {42, 42, 42, 42, 42, 42, 51, 51, 51}},
        {{42}, true, {51, 51, 51}},
        {{42}, false, {42, 42, 42, 42, 42, 42, 51, 51, 51}},
        {{53}, true, {42, 42, 42, 42, 42, 42, 51, 51, 51}},
        {{51}, true, {42, 42, 42, 42, 42, 42}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.muted) + (c.option ? " on" : " off"));
        SongMessages events;
        double t = 0.1;
        for (int note : {46, 26, 42, 22, 54, 44, 51, 53, 59}) {
            events.push_back(at(t, on(note), 1));
            t += 0.1;
        }
        Routed r(events);
        r.filters.drum_tracks = {1};
        r.filters.muted_notes = c.muted;
        r.filters.lane_mute_affects_led = c.option;
        r.route(2.0);
        EXPECT_EQ(r.notes_to("Lights"), c.lit);
    }
}

TEST(LedOut, IgnoresPlayModeAndTrackMutes) {
    Routed r({at(0.1, on(38), 1), at(0.2, on(36), 1), at(0.3, Message::program_change(9, 1), 1)});
    r.filters.drum_tracks = {1};
    r.filters.muted_tracks = {1};
    r.filters.mode = PlayMode::all_except_drums;
    r.route(1.0);
    EXPECT_THAT(r.sent_to("Synth"), IsEmpty());
    EXPECT_THAT(r.notes_to("Lights"), ElementsAre(38, 36));
}

TEST(Routing, BothPortsGetNormalizedMappedMessagesAudioFirst) {
    Routed r({at(0.5, on(40, 0), 1), at(0.6, Message::control_change(9, 7, 90), 1),
              at(0.7, on(57, 80), 1)});
    r.filters.drum_tracks = {1};
    r.route(1.0);
    ASSERT_EQ(r.ports.sent.size(), 4u);
    EXPECT_EQ(r.ports.sent[0].port, "Synth");
    EXPECT_EQ(r.ports.sent[0].msg, Message::note_off(9, 38, 0));
    EXPECT_EQ(r.ports.sent[1].port, "Lights");
    EXPECT_EQ(r.ports.sent[1].msg, Message::note_off(9, 38, 0));
    EXPECT_EQ(r.ports.sent[2].msg, Message::control_change(9, 7, 90));
    EXPECT_EQ(r.ports.sent[3].port, "Synth");
    EXPECT_EQ(r.ports.sent[3].msg, on(57, 80)); // 57 lights nothing
    // The song keeps what it loaded.
    EXPECT_EQ(r.events[0].msg, on(40, 0));
}

TEST(Routing, WindowExcludesItsLowerBoundAndIncludesItsUpper) {
    const Message pc0 = Message::program_change(0, 0);
    const Message pc1 = Message::program_change(0, 1);
    Routed r({at(0.0, pc0), at(0.001, pc1), at(0.995, on(38)), at(1.0, on(36))}, true, false);
    r.route(0.995);
    EXPECT_THAT(r.sent_to("Synth"), ElementsAre(pc1, on(38)));
    r.route(1.011);
    EXPECT_THAT(r.sent_to("Synth"), ElementsAre(pc1, on(38), on(36)));
    EXPECT_DOUBLE_EQ(r.router.last_cur, 1.011);

    // A window that starts just below zero takes the events stamped 0.0 s along.
    r.ports.sent.clear();
    r.router.last_cur = std::nextafter(0.0, -1.0);
    r.route(0.0);
    EXPECT_THAT(r.sent_to("Synth"), ElementsAre(pc0));
}

TEST(Routing, NegativePositionsSendNothingAndKeepLastCur) {
    Routed r({at(0.0, on(36)), at(0.5, on(38))});
    r.route(-1.5);
    EXPECT_THAT(r.ports.sent, IsEmpty());
    EXPECT_EQ(r.router.last_cur, 0.0);
}

TEST(Routing, GoingBackSendsNothingTwiceAndJumpingForwardSendsTheSpan) {
    SongMessages events;
    for (int i = 1; i <= 70 * 10; ++i) { // one note every 0.1 s up to 70 s
        events.push_back(at(i * 0.1 - 0.05, on(36 + i % 12), 0));
    }
    Routed r(events, true, false);
    r.route(60.0);
    const std::size_t upto60 = r.ports.sent.size();
    EXPECT_EQ(upto60, 600u);

    r.route(59.4); // tempo down one step
    EXPECT_EQ(r.ports.sent.size(), upto60);
    EXPECT_DOUBLE_EQ(r.router.last_cur, 60.0);
    r.route(59.9);
    EXPECT_EQ(r.ports.sent.size(), upto60);
    r.route(60.3);
    EXPECT_EQ(r.ports.sent.size(), upto60 + 3); // 60.05, 60.15, 60.25

    r.route(65.0); // tempo up: the skipped span in one tick
    EXPECT_EQ(r.ports.sent.size(), 650u);
    for (std::size_t i = 0; i < r.ports.sent.size(); ++i) {
        ASSERT_EQ(r.ports.sent[i].msg, events[i].msg) << i;
    }
}

TEST(Routing, OneFailingPortDoesNotStopTheOther) {
    for (const std::string failing : {"Synth", "Lights"}) {
        SCOPED_TRACE(failing);
        Routed r({at(0.1, on(36)), at(0.2, on(38)), at(0.3, on(42))});
        r.ports.fail_send[failing] = true;
        r.route(1.0);
        const std::string other = failing == "Synth" ? "Lights" : "Synth";
        EXPECT_THAT(r.notes_to(other), ElementsAre(36, 38, 42));
        EXPECT_THAT(r.sent_to(failing), IsEmpty());
        EXPECT_DOUBLE_EQ(r.router.last_cur, 1.0);
        EXPECT_NE(r.audio_out.port, nullptr); // a failed send leaves the port open
        EXPECT_NE(r.led_out.port, nullptr);
    }
}

} // namespace
} // namespace tarvelo::testing
