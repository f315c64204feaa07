#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/chart/rhythm_fixtures.h"
#include "tests/chart/song_builder.h"
#include "trainer/chart/notes_chart.h"

namespace tarvelo {
namespace {

using midi::Message;
using testing::bytes_of;
using testing::chart_text;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Pointwise;

constexpr int KICK = 36, SNARE = 38, HH = 42, TOM1 = 48, RIDE = 51, TOM2 = 45, CRASH = 49,
              FLOOR = 41;

MidiChart load(const std::string& text, Difficulty difficulty = Difficulty::expert,
               bool pro_drums = false) {
    return load_notes_chart(bytes_of(text), DrumOptions{difficulty, pro_drums, false});
}

// (seconds, note, velocity of its note-on)
std::vector<std::tuple<double, int, int>> played(const MidiChart& c) {
    std::vector<std::tuple<double, int, int>> out;
    for (const TimedMessage& m : c.full_events) {
        if (m.msg.is_note_on()) {
            out.emplace_back(m.t, m.msg.note(), m.msg.velocity());
        }
    }
    return out;
}

std::string load_error(const std::string& text) {
    try {
        load(text);
    } catch (const ChartFileError& e) {
        return e.what();
    }
    return "(loaded)";
}

TEST(NotesChart, TempoAndTimeSignaturesGiveTheGridOfTheSameMidiFile) {
    // 120 BPM, 60 BPM from beat 4, 150.325 BPM from beat 8; 3/4, then 7/8 from beat 6.
    const MidiChart c = load(chart_text("0 = N 0 0\n768 = N 1 0\n1536 = N 0 0\n",
                                        "0 = TS 3\n0 = B 120000\n768 = A 2000000\n"
                                        "768 = B 60000\n1152 = TS 7 3\n1536 = B 150325\n",
                                        "[Events]\n{\n3072 = E \"end\"\n}\n"));
    const MidiChart midi = testing::SongBuilder(192)
                               .at(0, Message::time_signature(3, 4))
                               .at(0, Message::set_tempo(500000))
                               .at(768, Message::set_tempo(1000000))
                               .at(1152, Message::time_signature(7, 8))
                               .at(1536, Message::set_tempo(399135)) // 60e9 / 150325, rounded
                               .at(3072, Message::end_of_track())
                               .load();
    // The same times, but for rounding: the chart's own notes split the sums differently.
    EXPECT_EQ(c.tpb, 192);
    EXPECT_THAT(c.beats, Pointwise(DoubleNear(1e-9), midi.beats));
    EXPECT_THAT(c.bars, Pointwise(DoubleNear(1e-9), midi.bars));
    EXPECT_DOUBLE_EQ(c.length, midi.length);
    EXPECT_EQ(c.time_sig, std::make_pair(7, 8));
    EXPECT_THAT(played(c), ElementsAre(std::tuple{0.0, KICK, 100}, std::tuple{2.0, SNARE, 100},
                                       std::tuple{6.0, KICK, 100}));
}

TEST(NotesChart, NotesTakeTheirCymbalAndDynamicMarkersAtTheirTick) {
    const MidiChart c = load(chart_text(R"(
        0 = N 0 0
        0 = N 2 0
        192 = N 2 0
        192 = N 66 0
        384 = N 3 0
        384 = N 67 0
        576 = N 4 0
        576 = N 68 0
        768 = N 3 0
        960 = N 4 0
        1152 = N 32 0
        1344 = N 1 0
        1344 = N 34 0
        1536 = N 1 0
        1536 = N 40 0
        1728 = N 2 0
        1728 = N 36 0
        1920 = N 3 0
        1920 = N 42 0
    )"));
    EXPECT_THAT(played(c), ElementsAreArray(std::vector<std::tuple<double, int, int>>{
                               {0.0, KICK, 100},
                               {0.0, TOM1, 100},
                               {0.5, HH, 100},
                               {1.0, RIDE, 100},
                               {1.5, CRASH, 100},
                               {2.0, TOM2, 100},
                               {2.5, FLOOR, 100},
                               {3.0, KICK, 100},  // the second pedal's kick
                               {3.5, SNARE, 127}, // accent
                               {4.0, SNARE, 40},  // ghost
                               {4.5, TOM1, 100},  // the accent is blue's, not yellow's
                               {5.0, TOM2, 40}}));
}

TEST(NotesChart, EachDifficultyReadsItsOwnSection) {
    const std::string text = chart_text(
        "0 = N 0 0\n", "0 = B 120000\n",
        "[HardDrums]\n{\n192 = N 1 0\n}\n[EasyDrums]\n{\n384 = N 2 0\n384 = N 66 0\n}\n");
    EXPECT_THAT(played(load(text, Difficulty::hard)), ElementsAre(std::tuple{0.5, SNARE, 100}));
    EXPECT_THAT(played(load(text, Difficulty::easy)), ElementsAre(std::tuple{1.0, HH, 100}));
    try {
        load(text, Difficulty::medium);
        ADD_FAILURE();
    } catch (const ChartFileError& e) {
        EXPECT_STREQ(e.what(), "no Medium drum notes in the chart; it has Expert, Hard, Easy");
    }
    EXPECT_EQ(load_error(chart_text("0 = S 2 192\n")),
              "no drum part: the chart holds no drum notes");
}

TEST(NotesChart, MixEventsFlipRedAndYellowInProCharts) {
    const std::string text = chart_text("0 = N 1 0\n0 = E mix_3_drums0d\n192 = N 1 0\n"
                                        "192 = N 2 0\n384 = E [mix 3 drums0]\n384 = N 1 0\n");
    EXPECT_THAT(played(load(text, Difficulty::expert, true)),
                ElementsAre(std::tuple{0.0, HH, 100}, std::tuple{0.5, SNARE, 100},
                            std::tuple{0.5, HH, 100}, std::tuple{1.0, SNARE, 100}));
    EXPECT_THAT(played(load(text)),
                ElementsAre(std::tuple{0.0, SNARE, 100}, std::tuple{0.5, SNARE, 100},
                            std::tuple{0.5, HH, 100}, std::tuple{1.0, SNARE, 100}));
}

TEST(NotesChart, AFifthLaneMakesAFiveLaneChart) {
    EXPECT_THAT(played(load(chart_text("0 = N 2 0\n192 = N 3 0\n384 = N 4 0\n576 = N 5 0\n"))),
                ElementsAre(std::tuple{0.0, HH, 100}, std::tuple{0.5, TOM2, 100},
                            std::tuple{1.0, CRASH, 100}, std::tuple{1.5, FLOOR, 100}));
}

TEST(NotesChart, UnknownSectionsEventsAndSongEntriesAreSkipped) {
    const TextChart t = read_notes_chart(bytes_of(R"([Song]
{
  Name = "Ünïcode Song"
  Artist = "Some Band"
  Charter = "Someone"
  Offset = 0.25
  Resolution = 192
  MusicStream = "song.ogg"
}
[SyncTrack]
{
  0 = B 120000
  0 = A 0
}
[ExpertSingle]
{
  this section is not read = at all
  even lines like this
}
[Events]
{
  384 = E "lyric "quoted" word"
  1920 = E "end"
}
[ExpertDrums]
{
  0 = S 64 192
  0 = E solo
  0 = H 1 2
  0 = N 0 0
  0 = N 109 0
}
)"),
                                         DrumOptions{});
    EXPECT_EQ(t.song.name, "Ünïcode Song");
    EXPECT_EQ(t.song.artist, "Some Band");
    EXPECT_EQ(t.song.charter, "Someone");
    EXPECT_EQ(t.song.offset_seconds, 0.25);
    EXPECT_EQ(t.part.hits.size(), 1u);
    EXPECT_EQ(chart_from_drum_part(t.part).length, 5.0);
}

TEST(NotesChart, EncodingsAndLineEndsOfOtherTools) {
    const std::string text = chart_text("0 = N 0 0\r\n192 = N 1 0\r\n");
    std::vector<std::uint8_t> bom = {0xEF, 0xBB, 0xBF};
    bom.insert(bom.end(), text.begin(), text.end());
    std::vector<std::uint8_t> utf16le = {0xFF, 0xFE};
    std::vector<std::uint8_t> utf16be = {0xFE, 0xFF};
    for (const char ch : text) {
        utf16le.insert(utf16le.end(), {static_cast<std::uint8_t>(ch), 0});
        utf16be.insert(utf16be.end(), {0, static_cast<std::uint8_t>(ch)});
    }
    for (const auto& bytes : {bom, utf16le, utf16be}) {
        EXPECT_EQ(load_notes_chart(bytes, DrumOptions{}).events.size(), 2u);
    }
    // Windows-1252: the name's bytes become UTF-8.
    const TextChart latin =
        read_notes_chart(bytes_of("[Song]\n{\nName = \"Mot\xF6rhead\"\nResolution = 192\n}\n"
                                  "[ExpertDrums]\n{\n0 = N 0 0\n}\n"),
                         DrumOptions{});
    EXPECT_EQ(latin.song.name, "Mot\xC3\xB6rhead");
}

TEST(NotesChart, AMalformedFileIsRefusedWithItsLineAndTheReason) {
    // In chart_text, the first line of [ExpertDrums] is line 11 and the sync track's line 7.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"junk\n", "line 1: expected a section name in [brackets], found \"junk\""},
        {"[Song]\nResolution = 192\n",
         "line 2: expected { to open section [Song], found \"Resolution = 192\""},
        {"[Song]\n{\n  Resolution = 192\n\n",
         "the chart ends inside section [Song], opened at line 1"},
        {"[Song]\n{\n}\n[ExpertDrums]\n{\n0 = N 0 0\n}\n",
         "the chart gives no Resolution in its [Song] section"},
        {"[Song]\n{\nResolution = 0\n}\n",
         "line 3: the resolution \"0\" is not a whole number from 1 to 2147483647"},
        {"[Song]\n{\nResolution = 192\nOffset = soon\n}\n",
         "line 4: the offset \"soon\" is not a number of seconds"},
        {chart_text("0 N 1 0\n"), "line 11: expected \"key = value\" or }, found \"0 N 1 0\""},
        {chart_text("x = N 1 0\n"),
         "line 11: the position \"x\" is not a whole number from 0 to 4294967295"},
        {chart_text("4294967296 = N 1 0\n"),
         "line 11: the position \"4294967296\" is not a whole number from 0 to 4294967295"},
        {chart_text("0 = N 1\n"), "line 11: a note needs its type and its length"},
        {chart_text("0 = N one 0\n"),
         "line 11: the note type \"one\" is not a whole number from 0 to 255"},
        {chart_text("0 = N 1 -3\n"),
         "line 11: the note length \"-3\" is not a whole number from 0 to 4294967295"},
        {chart_text("0 = N 0 0\n", "0 =\n"), "line 7: no event after \"0\" ="},
        {chart_text("0 = N 0 0\n", "0 = B 0\n"),
         "line 7: the tempo \"0\" is not a whole number from 1 to 4294967295"},
        {chart_text("0 = N 0 0\n", "0 = B 120.5\n"),
         "line 7: the tempo \"120.5\" is not a whole number from 1 to 4294967295"},
        {chart_text("0 = N 0 0\n", "0 = TS 4 -1\n"),
         "line 7: the denominator exponent \"-1\" is not a whole number from 0 to 255"},
        {chart_text("0 = N 0 0\n", "0 = TS\n"), "line 7: a time signature needs its numerator"},
    };
    for (const auto& [text, error] : cases) {
        EXPECT_EQ(load_error(text), error) << text;
    }
}

} // namespace
} // namespace tarvelo
