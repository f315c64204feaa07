#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

#include "common/file_io.h"
#include "common/midi/smf.h"
#include "tests/chart/song_builder.h"
#include "trainer/chart/vocabulary.h"

namespace tarvelo {
namespace {

using midi::Message;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::SongBuilder;

std::vector<double> every(double step, double last) {
    std::vector<double> out;
    for (double t = 0.0; t <= last; t += step) {
        out.push_back(t);
    }
    return out;
}

TEST(ChartLoaderWorkedExamples, FourFourThroughout) {
    const MidiChart c = SongBuilder().at(3840, Message::end_of_track()).load();
    EXPECT_EQ(c.tpb, 480);
    EXPECT_THAT(c.beats, ElementsAreArray(every(0.5, 4.0)));
    EXPECT_EQ(c.beats.size(), 9u);
    EXPECT_THAT(c.bars, ElementsAre(0.0, 2.0, 4.0));
    EXPECT_EQ(c.length, 4.0);
    EXPECT_EQ(c.time_sig, std::make_pair(4, 4));
}

TEST(ChartLoaderWorkedExamples, ThreeFourAtTickZero) {
    const MidiChart c =
        SongBuilder().at(0, Message::time_signature(3, 4)).at(5760, Message::end_of_track()).load();
    EXPECT_THAT(c.beats, ElementsAreArray(every(0.5, 6.0)));
    EXPECT_THAT(c.bars, ElementsAre(0.0, 1.5, 3.0, 4.5, 6.0));
    EXPECT_EQ(c.time_sig, std::make_pair(3, 4));
}

TEST(ChartLoaderWorkedExamples, SixEightAtTickZero) {
    const MidiChart c =
        SongBuilder().at(0, Message::time_signature(6, 8)).at(2880, Message::end_of_track()).load();
    EXPECT_THAT(c.beats, ElementsAreArray(every(0.25, 3.0)));
    EXPECT_THAT(c.bars, ElementsAre(0.0, 1.5, 3.0));
}

TEST(ChartLoaderWorkedExamples, TempoChangeAtTick960) {
    const MidiChart c =
        SongBuilder().at(960, Message::set_tempo(250000)).at(1920, Message::end_of_track()).load();
    EXPECT_THAT(c.beats, ElementsAre(0.0, 0.5, 1.0, 1.25, 1.5));
    EXPECT_THAT(c.bars, ElementsAre(0.0, 1.5));
    EXPECT_EQ(c.length, 1.5);
}

TEST(ChartLoaderGrid, TimeSignatureOnAGridPointStartsTheNewSpacingThere) {
    // 3/4 at the second bar: bars 1,440 ticks apart from there on.
    const MidiChart c = SongBuilder()
                            .at(1920, Message::time_signature(3, 4))
                            .at(4800, Message::end_of_track())
                            .load();
    EXPECT_THAT(c.bars, ElementsAre(0.0, 2.0, 3.5, 5.0));
}

TEST(ChartLoaderGrid, TimeSignatureBetweenGridPointsTakesEffectFromTheNextOne) {
    // 6/8 at tick 720, between the beats at 480 and 960: the beat at 960 stays, then every 240.
    const MidiChart c = SongBuilder()
                            .at(720, Message::time_signature(6, 8))
                            .at(1440, Message::end_of_track())
                            .load();
    EXPECT_THAT(c.beats, ElementsAre(0.0, 0.5, 1.0, 1.25, 1.5));
    EXPECT_EQ(c.time_sig, std::make_pair(6, 8));
}

TEST(ChartLoaderGrid, ZeroTickLengthsPauseTheGridUntilATimeSignatureRestartsIt) {
    // Numerator 0 pauses only the bars; a denominator too large for the division pauses both.
    const MidiChart no_bars = SongBuilder()
                                  .at(0, Message::time_signature(0, 4))
                                  .at(960, Message::time_signature(2, 4))
                                  .at(1920, Message::end_of_track())
                                  .load();
    EXPECT_THAT(no_bars.beats, ElementsAreArray(every(0.5, 2.0)));
    EXPECT_THAT(no_bars.bars, ElementsAre(0.0, 1.0, 2.0)); // the bar at tick 0 came first

    const MidiChart none = SongBuilder()
                               .at(480, Message::time_signature(4, 4096))
                               .at(1440, Message::time_signature(4, 4))
                               .at(1920, Message::end_of_track())
                               .load();
    EXPECT_THAT(none.beats, ElementsAre(0.0, 0.5, 1.5, 2.0));
    EXPECT_THAT(none.bars, ElementsAre(0.0, 1.5));
}

TEST(ChartLoaderGrid, TinyDivisionWithHugeGapsStopsAtTheGridBound) {
    SongBuilder song(1);
    for (std::uint32_t i = 1; i <= 8; ++i) {
        song.note(i * 0x0FFFFFFFu, 36);
    }
    const MidiChart c = song.load();
    EXPECT_EQ(c.beats.size(), MidiChart::MAX_GRID_POINTS);
    EXPECT_EQ(c.bars.size(), MidiChart::MAX_GRID_POINTS);
    EXPECT_EQ(c.events.size(), 8u);

    // Found by fuzzing: with a tempo of 0 time stands still, however many beats pass.
    const MidiChart still =
        SongBuilder().at(0, Message::set_tempo(0)).at(0x0FFFFFFF, Message::end_of_track()).load();
    EXPECT_EQ(still.beats.size(), MidiChart::MAX_GRID_POINTS);
    EXPECT_EQ(still.length, 0.0);
}

TEST(ChartLoaderGrid, SmpteTimingIgnoresTempoAndHasNoGrid) {
    midi::MidiFile file;
    file.division = {true, 0, 25, 40}; // 1,000 ticks per second
    file.tracks = {{Message::set_tempo(250000), Message::note_on(9, 36, 100, 500),
                    Message::end_of_track(1500)}};
    MidiChart c = MidiChart::from_midi_file(file);
    EXPECT_EQ(c.tpb, 0);
    ASSERT_EQ(c.events.size(), 1u);
    EXPECT_DOUBLE_EQ(c.events[0].t, 0.5);
    EXPECT_DOUBLE_EQ(c.length, 2.0);
    EXPECT_THAT(c.beats, IsEmpty());
    EXPECT_THAT(c.bars, IsEmpty());

    file.division = {true, 0, 29, 100}; // drop-frame: 29.97 frames per second
    c = MidiChart::from_midi_file(file);
    EXPECT_DOUBLE_EQ(c.length, 2000.0 / 2997.0);
}

TEST(ChartLoader, ChartOrderIsTickThenTrackThenFileOrder) {
    const MidiChart c = SongBuilder(480, 2)
                            .note(480, 36, 9, 0)
                            .note(480, 38, 9, 0)
                            .note(480, 40, 9, 0) // folds to a second snare at the same time
                            .note(240, 42, 9, 1)
                            .note(480, 49, 9, 1)
                            .load();
    std::vector<std::tuple<double, int, int>> got;
    for (const NoteEvent& e : c.events) {
        got.emplace_back(e.t, e.note, e.track);
    }
    EXPECT_THAT(got,
                ElementsAre(std::tuple(0.25, 42, 1), std::tuple(0.5, 36, 0), std::tuple(0.5, 38, 0),
                            std::tuple(0.5, 38, 0), std::tuple(0.5, 49, 1)));
    ASSERT_EQ(c.full_events.size(), 5u);
    EXPECT_EQ(c.full_events[3].msg, Message::note_on(9, 40, 100)); // unfolded, delta 0
    EXPECT_EQ(c.full_events[3].track, 0);
}

TEST(ChartLoader, OnlyLaneNotesBecomeNoteEventsButEveryChannelMessageIsKept) {
    const MidiChart c = SongBuilder(480, 3)
                            .note(0, 40, 9, 0)     // -> 38, lane 1
                            .note(0, 35, 9, 0, 37) // -> 36, lane 0, a soft stroke
                            .note(0, 57, 9, 0)     // no lane
                            .note(0, 59, 9, 0)     // no lane
                            .note(0, 42, 9, 0, 0)  // velocity 0: playback only
                            .note(0, 36, 0, 1)     // kick on a melodic channel still counts
                            .at(0, Message::program_change(3, 5), 2)
                            .note(0, 60, 3, 2)
                            .at(0, Message::sysex(0xF0, {0x7E, 0xF7}), 2)
                            .load();
    ASSERT_EQ(c.events.size(), 3u);
    EXPECT_EQ(c.events[0].note, 38);
    EXPECT_EQ(c.events[0].lane, 1);
    EXPECT_EQ(c.events[1].note, 36);
    EXPECT_EQ(c.events[1].lane, 0);
    EXPECT_EQ(c.events[1].velocity, 37); // how hard the note is meant
    EXPECT_EQ(c.events[0].velocity, 100);
    EXPECT_EQ(c.events[2].channel, 0);
    EXPECT_EQ(c.events[2].track, 1);
    EXPECT_FALSE(c.events[0].judged);
    EXPECT_THAT(c.events[0].result, IsEmpty());

    EXPECT_EQ(c.full_events.size(), 8u); // the SysEx is dropped
    EXPECT_EQ(c.full_events[4].msg, Message::note_on(9, 42, 0));
    EXPECT_THAT(c.channels_used, ElementsAre(0, 3, 9));
    ASSERT_EQ(c.track_info.size(), 3u);
    EXPECT_THAT(c.track_info[0].channels, ElementsAre(9));
    EXPECT_THAT(c.track_info[1].channels, ElementsAre(0));
    EXPECT_THAT(c.track_info[2].channels, IsEmpty()); // program change and melody only
}

// A long track is held in many chunks while the file is read; tempo changes of another track
// fall between them. The chart is the one of the parsed file.
TEST(ChartLoader, ALongTrackReadsAsTheParsedFile) {
    SongBuilder song(480, 2);
    song.at(0, Message::track_name("Drums"), 1);
    for (std::uint32_t i = 0; i < 100'000; ++i) {
        song.note(i * 3, i % 2 == 0 ? 38 : 36, 9, 1, 1 + static_cast<int>(i % 127));
        song.at(i * 3 + 2, Message::note_on(9, i % 2 == 0 ? 38 : 36, 0), 1);
    }
    for (std::uint32_t tick = 0; tick < 300'000; tick += 7'001) {
        song.at(tick, Message::set_tempo(400'000 + tick % 200'000), 0);
    }
    const MidiChart c = song.load();
    ASSERT_EQ(c.events.size(), 100'000u);
    testing::expect_same_chart(c, MidiChart::from_midi_file(song.file()));
}

TEST(ChartLoader, TracksWithoutMessagesStillGetNamesAndInfo) {
    midi::MidiFile file;
    file.tracks.resize(3);
    const MidiChart c = MidiChart::load_from_bytes(midi::write_smf(file));
    EXPECT_THAT(c.track_names, ElementsAre("Track 0", "Track 1", "Track 2"));
    ASSERT_EQ(c.track_info.size(), 3u);
    EXPECT_EQ(c.track_info[2].index, 2);
    EXPECT_EQ(c.track_info[2].name, "Track 2");
    EXPECT_THAT(c.events, IsEmpty());
    EXPECT_THAT(c.full_events, IsEmpty());
    EXPECT_THAT(c.beats, IsEmpty());
    EXPECT_THAT(c.bars, IsEmpty());
    EXPECT_EQ(c.length, 0.0);
}

TEST(ChartLoader, FirstTrackNameWinsAnywhereInTheTrack) {
    const MidiChart c = SongBuilder(480, 4)
                            .note(0, 36, 9, 0)
                            .at(960, Message::track_name("Drums"), 0)
                            .at(970, Message::track_name("Later"), 0)
                            .at(0, Message::track_name(""), 1)
                            .at(0, Message::track_name("Bass \xE4"), 2)
                            .load();
    EXPECT_THAT(c.track_names, ElementsAre("Drums", "", "Bass \xC3\xA4", "Track 3"));
    EXPECT_EQ(c.track_info[3].name, "Track 3");
}

TEST(ChartLoader, LengthRunsToTheLastMessageOfAnyKind) {
    const MidiChart c = SongBuilder(480, 2)
                            .note(960, 38, 9, 0)
                            .at(960, Message::end_of_track(), 0)
                            .at(2880, Message::end_of_track(), 1)
                            .load();
    EXPECT_EQ(c.events.back().t, 1.0);
    EXPECT_EQ(c.length, 3.0);
}

TEST(ChartLoader, TicksToSecondsFormsTheProductExactly) {
    EXPECT_EQ(MidiChart::_ticks_to_seconds(960, 500000, 480), 1.0);
    // 3 x 333,333 = 999,999 exactly, then one division.
    EXPECT_EQ(MidiChart::_ticks_to_seconds(3, 333333, 1), 999999.0 / 1e6);
    // Beyond 64 bits the result is still finite and close.
    EXPECT_NEAR(MidiChart::_ticks_to_seconds(INT64_MAX / 2, 0xFFFFFF, 1),
                static_cast<double>(INT64_MAX / 2) * 0xFFFFFF / 1e6, 1e10);
}

TEST(ChartLoader, ErrorsOfTheReaderPassUnchanged) {
    const std::vector<std::uint8_t> junk = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
    try {
        MidiChart::load_from_bytes(junk);
        FAIL() << "loaded junk";
    } catch (const midi::MidiFileError& e) {
        EXPECT_STREQ(e.what(), "not a MIDI file (no MThd header)");
    }
    try {
        MidiChart::load_from_file("/nonexistent/song.mid");
        FAIL() << "loaded a missing file";
    } catch (const midi::MidiFileError& e) {
        EXPECT_THAT(e.what(), HasSubstr("/nonexistent/song.mid"));
    }
}

// A song is read only up to 64 MB, so that a wrong pick cannot fill the memory.
TEST(ChartLoader, AFileAboveSixtyFourMegabytesIsRefusedUnread) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("chart-big-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path song = dir / "huge.mid";
    struct Case {
        std::uintmax_t size;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{{midi::MAX_SMF_BYTES + 1, "(65 MB)"},
                                           {std::uintmax_t{3} << 30, "(3072 MB)"}}) {
        std::ofstream(song, std::ios::binary | std::ios::trunc) << "MThd";
        std::filesystem::resize_file(song, c.size); // sparse
        try {
            MidiChart::load_from_file(song);
            ADD_FAILURE() << "loaded " << c.size << " bytes";
        } catch (const midi::MidiFileError& e) {
            EXPECT_EQ(e.what(), path_to_utf8(song) + " is too large for a MIDI file " + c.text);
        }
    }
    std::filesystem::remove_all(dir);
}

// An end-of-track in the middle of a track is a meta event like any other: the notes after it
// count, and the song lasts until the last message.
TEST(ChartLoader, NotesAfterAnEarlyEndOfTrackCount) {
    const MidiChart chart = MidiChart::load_from_file(std::filesystem::path(TARVELO_FIXTURES_DIR) /
                                                      "chart" / "early_end_of_track.mid");
    std::vector<std::tuple<double, int, int>> notes;
    for (const NoteEvent& ev : chart.events) {
        notes.emplace_back(ev.t, ev.note, ev.track);
    }
    EXPECT_THAT(
        notes, ElementsAre(std::tuple(0.0, 36, 0), std::tuple(1.0, 38, 0), std::tuple(1.5, 42, 0)));
    EXPECT_EQ(chart.full_events.size(), 5U);
    EXPECT_DOUBLE_EQ(chart.length, 2.0);
    EXPECT_THAT(chart.beats, ElementsAre(0.0, 0.5, 1.0, 1.5, 2.0));
    EXPECT_THAT(chart.track_names, ElementsAre("Drums", "Bass"));
}

TEST(NoteResult, ReadsAndComparesAsItsText) {
    NoteEvent ev;
    EXPECT_TRUE(ev.result.empty());
    EXPECT_EQ(ev.result, "");
    for (const char* text : {"Perfect", "Great", "Good", "Miss", "Held over"}) {
        ev.result = text;
        EXPECT_EQ(ev.result, text);
        EXPECT_EQ(ev.result.text(), text);
        const NoteEvent copy = ev;
        EXPECT_EQ(copy.result, ev.result);
    }
    EXPECT_EQ(NoteResult(std::string("Held ") + "over"), ev.result);
    EXPECT_FALSE(NoteResult("Perfect") == NoteResult("Great"));
    ev.result.clear();
    EXPECT_TRUE(ev.result.empty());
}

// A 60 MB notes.mid holds ten million notes and twice as many messages: a few bytes more each
// are hundreds of megabytes.
TEST(ChartLoader, TheRecordsASongHoldsByTheMillionStaySmall) {
    EXPECT_EQ(sizeof(NoteEvent), 16u);
    EXPECT_EQ(sizeof(TimedMessage), 16u);
}

// Every packed field holds the ends of its range, and each leaves its neighbours alone.
TEST(ChartLoader, ANoteHoldsEveryFieldAtTheEndsOfItsRange) {
    struct Case {
        int note, velocity, channel, lane, track;
        bool judged;
    };
    for (const Case& c : {Case{127, 127, 15, 11, 65535, true}, Case{0, 1, 0, -1, 0, false},
                          Case{38, 100, 9, 0, 1, true}}) {
        NoteEvent ev;
        ev.t = 12.5;
        ev.note = static_cast<std::uint8_t>(c.note);
        ev.velocity = static_cast<std::uint16_t>(c.velocity);
        ev.channel = static_cast<std::uint16_t>(c.channel);
        ev.lane = static_cast<std::int16_t>(c.lane);
        ev.track = static_cast<std::uint16_t>(c.track);
        ev.judged = c.judged;
        ev.result = "Great";
        ev.user_dt = 0.15;
        EXPECT_EQ(ev.note, c.note);
        EXPECT_EQ(ev.velocity, c.velocity);
        EXPECT_EQ(ev.channel, c.channel);
        EXPECT_EQ(ev.lane, c.lane);
        EXPECT_EQ(ev.track, c.track);
        EXPECT_EQ(ev.judged, c.judged);
        EXPECT_EQ(ev.result, "Great");
        EXPECT_NEAR(ev.user_dt, 0.15, StrokeError::STEP / 2);
        EXPECT_EQ(ev.t, 12.5);
    }
}

// The stroke error keeps every error the judging grades to within half a step, and reads
// anything else as the nearest it can hold.
TEST(ChartLoader, AStrokeErrorHoldsTheJudgingWindow) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double set, read, within;
    };
    for (const Case& c : {Case{0.0, 0.0, 0.0}, Case{0.03, 0.03, StrokeError::STEP / 2},
                          Case{JMISS, JMISS, StrokeError::STEP / 2},
                          Case{1e-7, 0.0, StrokeError::STEP / 2},
                          Case{1.0, StrokeError::MAX, 0.0}, Case{-0.01, 0.0, 0.0},
                          Case{nan, 0.0, 0.0}}) {
        SCOPED_TRACE(c.set);
        const StrokeError e = c.set;
        EXPECT_NEAR(e, c.read, c.within);
    }
    EXPECT_GT(StrokeError::MAX, JMISS);
}

} // namespace
} // namespace tarvelo
