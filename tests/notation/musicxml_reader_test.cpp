/*
 * Checks that MusicXML text, plain or zipped, becomes a chart with the right notes, times, bars,
 * tracks and velocities, or is refused with a reason. Small helpers put measures together as
 * strings, read() turns them into a chart, and hits_of() reduces that to note and time pairs for
 * comparison. The round trip tests go the other way first: they build a score from a chart, write
 * it as MusicXML and read it back. The archive tests zip the same text and then overwrite single
 * header fields to provoke each refusal.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/midi/gm_drums.h"
#include "tests/notation/groove.h"
#include "tests/notation/score_fixtures.h"
#include "trainer/chart/drum_part.h"
#include "trainer/chart/drum_tracks.h"
#include "trainer/chart/vocabulary.h"
#include "trainer/notation/musicxml_reader.h"
#include "trainer/notation/musicxml_writer.h"
#include "trainer/notation/score.h"

namespace {

using namespace tarvelo;
using namespace tarvelo::testing::score;

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// Goes through the byte interface the loader offers, so these tests cover the same entry point as
// the compressed scores.
MidiChart read(const std::string& xml) {
    return notation::load_musicxml(bytes_of(xml));
}

// Reading the bytes fails with a text for the user that gives the reason.
void expect_refused(const std::vector<std::uint8_t>& bytes, const char* reason) {
    SCOPED_TRACE(reason);
    try {
        notation::load_musicxml(bytes);
        // Reached only when loading returned without throwing. An exception of another type is not
        // caught here and fails the test by itself.
        ADD_FAILURE() << "read";
    } catch (const ChartFileError& e) {
        // Looks for the reason as a part of the message, so the wording around it may change.
        EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
}

// The chart's lane notes as (note, time), rounded to microseconds.
using Hits = std::vector<std::pair<int, double>>;

// Rounding lets computed times equal the short decimals in the tables: a triplet at 1/6 s becomes
// 0.166667 exactly as written there. The chart's own order is kept, so a comparison checks the
// order of simultaneous notes too.
Hits hits_of(const MidiChart& chart) {
    Hits out;
    for (const NoteEvent& e : chart.events) {
        out.emplace_back(e.note, std::round(e.t * 1e6) / 1e6);
    }
    return out;
}

// The same letters choose the drum in hit(), so a measure and its expected hits can be read side
// by side.
constexpr int K = gm::BASS_DRUM_1;
constexpr int S = gm::ACOUSTIC_SNARE;
constexpr int H = gm::CLOSED_HI_HAT;
constexpr int T = gm::HI_MID_TOM;
constexpr int C = gm::CRASH_CYMBAL_1;

// Must stay above CASES, which uses it while being built: within one source file such objects are
// initialised in the order of their definitions.
const std::string FORWARD = "<barline location=\"left\"><repeat direction=\"forward\"/></barline>";
// With 0 the times attribute is left out, and the passage is then played twice in all. A value
// gives the total number of passes: backward(3) plays it three times, not once and three more.
std::string backward(int times = 0) {
    return "<barline location=\"right\"><repeat direction=\"backward\"" +
           (times > 0 ? " times=\"" + std::to_string(times) + "\"" : std::string()) + "/></barline>";
}
// The number is text because one ending can serve several passes, as "1, 2" does. An ending needs
// two of these, a start on the left and a stop or discontinue on the right.
std::string ending(const char* number, const char* type, const char* location) {
    return std::string("<barline location=\"") + location + "\"><ending number=\"" + number +
           "\" type=\"" + type + "\"/></barline>";
}
std::string tempo_mark(const std::string& inside) {
    return "<direction><direction-type>" + inside + "</direction-type></direction>";
}

struct ScoreCase {
    const char* name;
    // Only the measure elements; drum_score() puts the rest of the document around them.
    std::string measures; // of the one drum part
    Hits want;
};

// At the default 120 quarter notes per minute a quarter lasts 0.5 s.
const std::vector<ScoreCase> CASES = {
    {"repeat with first and second ending",
     measure(opening(1) + FORWARD + hit('K', 4)) + measure(hit('S', 4)) +
         measure(ending("1", "start", "left") + hit('T', 4) + ending("1", "stop", "right") +
                 backward()) +
         measure(ending("2", "start", "left") + hit('C', 4) + ending("2", "discontinue", "right")) +
         measure(hit('H', 4)),
     {{K, 0}, {S, 2}, {T, 4}, {K, 6}, {S, 8}, {C, 10}, {H, 12}}},
    {"a passage played three times",
     measure(opening(1) + hit('K', 4)) + measure(FORWARD + hit('S', 4) + backward(3)) +
         measure(hit('C', 4)),
     {{K, 0}, {S, 2}, {S, 4}, {S, 6}, {C, 8}}},
    {"one ending for the first two passes",
     measure(opening(1) + FORWARD + hit('K', 4)) +
         measure(ending("1, 2", "start", "left") + hit('S', 4) + ending("1, 2", "stop", "right") +
                 backward(3)) +
         measure(ending("3", "start", "left") + hit('C', 4) + ending("3", "stop", "right")),
     {{K, 0}, {S, 2}, {K, 4}, {S, 6}, {K, 8}, {C, 10}}},
    {"da capo al fine, its repeat played once the second time",
     measure(opening(1) + FORWARD + hit('K', 4)) +
         measure(hit('S', 4) + backward() + "<sound fine=\"yes\"/>") +
         measure(hit('C', 4) + "<sound dacapo=\"yes\"/>"),
     {{K, 0}, {S, 2}, {K, 4}, {S, 6}, {C, 8}, {K, 10}, {S, 12}}},
    {"dal segno al coda, past the first ending",
     measure(opening(1) + hit('H', 4)) +
         measure("<direction><direction-type><segno/></direction-type><sound segno=\"s\"/>"
                 "</direction>" + FORWARD + hit('K', 4)) +
         measure(ending("1", "start", "left") + hit('S', 4) + ending("1", "stop", "right") +
                 backward()) +
         measure(ending("2", "start", "left") + hit('T', 4) + "<sound tocoda=\"c\"/>" +
                 ending("2", "stop", "right")) +
         measure(hit('H', 4) + "<sound dalsegno=\"s\"/>") +
         measure("<sound coda=\"c\"/>" + hit('C', 4)),
     {{H, 0}, {K, 2}, {S, 4}, {K, 6}, {T, 8}, {H, 10}, {K, 12}, {T, 14}, {C, 16}}},
    {"ties join notes, also across a bar line",
     measure(opening(1) + hit('S', 2, "<tie type=\"start\"/>") +
             hit('S', 2, "<tie type=\"stop\"/><tie type=\"start\"/>")) +
         measure(hit('S', 1, "<tie type=\"stop\"/>") + hit('S', 1) + hit('K', 2)),
     {{S, 0}, {S, 2.5}, {K, 3}}},
    {"triplets, a chord and a flam",
     measure(opening(3) + hit('H', 1) + hit('K', 1, "", "<chord/>") + hit('H', 1) + hit('H', 1) +
             hit('S', 0, "", "<grace/>") + hit('S', 3) + rest(6)),
     {{H, 0}, {K, 0}, {H, 0.166667}, {H, 0.333333}, {S, 0.5 - 0.03125}, {S, 0.5}}},
    {"voices by backup and forward, and a change of divisions",
     measure(opening(2) + hit('H', 2) + hit('H', 2) + hit('H', 2) + hit('H', 2) +
             "<backup><duration>8</duration></backup>" + hit('K', 2) +
             "<forward><duration>2</duration></forward>" + hit('K', 2)) +
         measure("<attributes><divisions>4</divisions></attributes>" + hit('S', 4) +
                 "<forward><duration>8</duration></forward>" + hit('S', 4)),
     {{H, 0}, {K, 0}, {H, 0.5}, {H, 1}, {K, 1}, {H, 1.5}, {S, 2}, {S, 3.5}}},
    {"tempo marks: sound tempo, then a metronome alone, dotted",
     measure(opening(1) + tempo_mark("<words>Slow</words>") +
             "<direction><direction-type><metronome><beat-unit>quarter</beat-unit>"
             "<per-minute>50</per-minute></metronome></direction-type><sound tempo=\"60\"/>"
             "</direction>" +
             hit('K', 4)) +
         measure(tempo_mark("<metronome><beat-unit>quarter</beat-unit><beat-unit-dot/>"
                            "<per-minute>80</per-minute></metronome>") +
                 hit('K', 2) + hit('S', 2)),
     {{K, 0}, {K, 4}, {S, 5}}},
    {"a pickup measure before the first full one",
     measure(opening(1) + hit('K', 1), " implicit=\"yes\" number=\"0\"") + measure(hit('S', 4)) +
         measure(hit('C', 4)),
     {{K, 0}, {S, 0.5}, {C, 2.5}}},
};

// In 4/4 at the default tempo a measure lasts 2 s. The first case plays K, S and T at 0, 2 and 4,
// goes back for K and S at 6 and 8, skips the first ending to reach C at 10, and ends with H at
// 12. After the da capo the repeat is not taken again, so that case stops at the fine with S at
// 12.
TEST(MusicXmlReader, PlaysScoresOutInTime) {
    for (const ScoreCase& c : CASES) {
        // For the tempo case, the sound element's 60 wins over the printed 50, so the first
        // measure lasts 4 s. The dotted quarter at 80 then makes 80 * 1.5 = 120 quarters a minute,
        // which puts the last note, two quarters on, at 5 s.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hits_of(read(drum_score(c.measures))), c.want);
    }
}

TEST(MusicXmlReader, BarsFollowTheMeasuresAndTheirSignatures) {
    // A pickup of one beat, then 4/4, then 3/4: bars where the measures begin.
    const MidiChart chart = read(drum_score(
        measure(opening(1) + hit('K', 1), " implicit=\"yes\"") + measure(hit('S', 4)) +
        measure("<attributes><time><beats>3</beats><beat-type>4</beat-type></time></attributes>" +
                hit('S', 3)) +
        measure(hit('C', 3))));
    // Four measures give five values, the last being the end of the piece. The steps are 1, 4, 3
    // and 3 beats of 0.5 s, so the pickup takes up only its one beat and not a full bar.
    EXPECT_EQ(chart.bars, (std::vector<double>{0.0, 0.5, 2.5, 4.0, 5.5}));
    // The piece has two signatures, and the chart reports the later one.
    EXPECT_EQ(chart.time_sig, (std::pair{3, 4}));
    EXPECT_DOUBLE_EQ(chart.length, 5.5);
}

// How each way of naming a drum reaches its lane: midi-unpitched, else the instrument's name,
// else the place on the staff (with its notehead).
TEST(MusicXmlReader, MapsInstrumentsToLanes) {
    // A, B and C can be told by name alone. D has a name and a key that disagree, and E has a name
    // that belongs to no lane, so the reader has to fall back on the staff.
    const std::string part_list =
        "<score-part id=\"P1\"><part-name>Kit</part-name>"
        "<score-instrument id=\"A\"><instrument-name>Acoustic Bass Drum</instrument-name></score-instrument>"
        "<score-instrument id=\"B\"><instrument-name>Open Hi-Hat</instrument-name></score-instrument>"
        "<score-instrument id=\"C\"><instrument-name>Low Floor Tom</instrument-name></score-instrument>"
        "<score-instrument id=\"D\"><instrument-name>Snare</instrument-name></score-instrument>"
        "<score-instrument id=\"E\"><instrument-name>Cowbell</instrument-name></score-instrument>"
        "<midi-instrument id=\"D\"><midi-unpitched>42</midi-unpitched></midi-instrument>"
        "</score-part>";
    // A one-beat note at a staff position; the last argument adds the instrument or notehead that
    // the case is about.
    auto at = [](const char* step, int octave, const std::string& more) {
        return "<note><unpitched><display-step>" + std::string(step) + "</display-step><display-octave>" +
               std::to_string(octave) + "</display-octave></unpitched><duration>1</duration>" + more +
               "</note>";
    };
    // The third note shows that the name goes before the place: it sits on A4, where the drum key
    // has the high floor tom, yet has to come out as the low one its instrument names.
    const std::string notes =
        at("F", 4, "<instrument id=\"A\"/>") + at("G", 5, "<instrument id=\"B\"/>") +
        at("A", 4, "<instrument id=\"C\"/>") +
        // The key wins over the name: 42 (41 counted from 0) is the low floor tom, not a snare.
        at("C", 5, "<instrument id=\"D\"/>") +
        // No instrument that tells: the staff position and notehead in the drum key.
        at("E", 5, "<instrument id=\"E\"/>") + at("F", 5, "<notehead>x</notehead>") +
        at("F", 5, "<notehead>diamond</notehead>") + at("G", 5, "<notehead>circle-x</notehead>") +
        at("D", 4, "<notehead>x</notehead>") + at("A", 5, "<notehead>x</notehead>") +
        at("F", 4, "");
    // The 11 matches the eleven notes of one beat each, so they fit into a single measure.
    const MidiChart chart = read(document(
        part_list, "<part id=\"P1\"><measure>" + opening(1, 11) + notes + "</measure></part>"));
    std::vector<int> notes_read;
    for (const NoteEvent& e : chart.events) {
        notes_read.push_back(e.note);
    }
    EXPECT_EQ(notes_read, (std::vector<int>{K, gm::OPEN_HI_HAT, gm::LOW_FLOOR_TOM, gm::LOW_FLOOR_TOM,
                                            T, gm::RIDE_CYMBAL_1, gm::RIDE_BELL, gm::OPEN_HI_HAT,
                                            gm::PEDAL_HI_HAT, C, K}));
    // However the drum was recognised, its event is on the drum channel.
    for (const NoteEvent& e : chart.events) {
        EXPECT_EQ(e.channel, gm::DRUM_CHANNEL);
    }
}

// A drum part written on a treble staff for the drum channel: its pitches are the drums' keys.
TEST(MusicXmlReader, ADrumChannelPartOnPitchesPlaysThemAsKeys) {
    auto pitched = [](const char* step, int octave) {
        return "<note><pitch><step>" + std::string(step) + "</step><octave>" +
               std::to_string(octave) + "</octave></pitch><duration>1</duration></note>";
    };
    // The channel in the file counts from 1, so 10 is the drum channel. C2, D2 and F2 are the keys
    // 36, 38 and 41, which have lanes. The note without a lane still takes its beat, so the last
    // hit falls at 1.5 s and not at 1.0 s.
    const MidiChart chart = read(document(
        "<score-part id=\"P1\"><part-name>Kit</part-name><midi-instrument id=\"P1-I1\">"
        "<midi-channel>10</midi-channel></midi-instrument></score-part>",
        "<part id=\"P1\"><measure><attributes><divisions>1</divisions><clef><sign>G</sign>"
        "<line>2</line></clef></attributes>" +
            pitched("C", 2) + pitched("D", 2) + pitched("F", 4) + pitched("F", 2) +
            "</measure></part>"));
    // F4 is the kick's place in the drum key, but here the key 65, no drum of a lane.
    EXPECT_EQ(hits_of(chart), (Hits{{K, 0}, {S, 0.5}, {gm::LOW_FLOOR_TOM, 1.5}}));
    // Four notes with an on and an off each: the key 65 is missing from the judged events but is
    // still played.
    EXPECT_EQ(chart.full_events.size(), 8u);
}

TEST(MusicXmlReader, AccentsAndGhostNotesBecomeVelocities) {
    // Four snares in a row: accented, in parentheses, plain, and with a dynamics attribute.
    // MusicXML gives that attribute as a percentage of velocity 90, so 50 becomes 45.
    const MidiChart chart = read(drum_score(measure(
        opening(1) + hit('S', 1, "<notations><articulations><accent/></articulations></notations>") +
        "<note><unpitched><display-step>C</display-step><display-octave>5</display-octave></unpitched>"
        "<duration>1</duration><instrument id=\"P1-S\"/><notehead parentheses=\"yes\">normal</notehead></note>" +
        hit('S', 1) + "<note dynamics=\"50\"><unpitched><display-step>C</display-step>"
        "<display-octave>5</display-octave></unpitched><duration>1</duration><instrument id=\"P1-S\"/></note>")));
    std::vector<int> velocities;
    for (const NoteEvent& e : chart.events) {
        velocities.push_back(e.velocity);
    }
    EXPECT_EQ(velocities, (std::vector<int>{ACCENT_VELOCITY, GHOST_VELOCITY, NORMAL_VELOCITY, 45}));
}

// The other parts play over MIDI on their own channel and program, where they have an
// instrument; the drum part is the one the trainer chooses as drums.
TEST(MusicXmlReader, PlaysOtherPartsWithTheirInstruments) {
    // Channel and program count from 1 in the file and from 0 in MIDI messages, so 3 and 34 are
    // expected below as 2 and 33.
    const std::string bass_list =
        "<score-part id=\"P2\"><part-name>Bass</part-name><score-instrument id=\"P2-I1\">"
        "<instrument-name>Bass</instrument-name></score-instrument><midi-instrument id=\"P2-I1\">"
        "<midi-channel>3</midi-channel><midi-program>34</midi-program></midi-instrument></score-part>";
    const std::string voice_list = "<score-part id=\"P3\"><part-name>Voice</part-name></score-part>";
    // The alter element is written only when it is not 0. F2 raised by 1 is key 42, and a duration
    // of 2 lasts 1 s.
    auto pitched = [](const char* step, int octave, int alter) {
        return "<note><pitch><step>" + std::string(step) + "</step>" +
               (alter != 0 ? "<alter>" + std::to_string(alter) + "</alter>" : std::string()) +
               "<octave>" + std::to_string(octave) + "</octave></pitch><duration>2</duration></note>";
    };
    const std::string pitched_opening =
        "<attributes><divisions>1</divisions><clef><sign>F</sign><line>4</line></clef></attributes>";
    // The bass comes before the drums in the file, which makes the drums track 1; a reader that
    // put the drum part first would fail below.
    const MidiChart chart = read(document(
        bass_list + drum_part_list() + voice_list,
        "<part id=\"P2\"><measure>" + pitched_opening + pitched("D", 2, 0) + pitched("F", 2, 1) +
            "</measure></part><part id=\"P1\"><measure>" + opening(1) + hit('K', 4) +
            "</measure></part><part id=\"P3\"><measure>" + pitched_opening + pitched("C", 4, 0) +
            pitched("C", 4, 0) + "</measure></part>"));
    std::vector<std::tuple<double, std::string, int, int, int>> bass;
    for (const TimedMessage& m : chart.full_events) {
        EXPECT_NE(m.track, 2) << "the part without an instrument is silent";
        if (m.track == 0) {
            const midi::Message msg = m.msg.message();
            // Notes and program changes share one row shape: the fourth column holds the note or
            // the program, and the last is 0 for whatever is not a note-on.
            bass.emplace_back(m.t, std::string(msg.type()), msg.channel(),
                              msg.is_note() ? msg.note() : msg.program(),
                              msg.is_note_on() ? msg.velocity() : 0);
        }
    }
    using Row = std::tuple<double, std::string, int, int, int>;
    // Order matters at equal times. The program change comes before the first note, so that note
    // already sounds with it, and at 1.0 s the old note ends before the new one starts.
    EXPECT_EQ(bass, (std::vector<Row>{{0.0, "program_change", 2, 33, 0},
                                      {0.0, "note_on", 2, 38, 100},
                                      {1.0, "note_off", 2, 38, 0},
                                      {1.0, "note_on", 2, 42, 100},
                                      {2.0, "note_off", 2, 42, 0}}));
    // The silent part keeps its name and its place, so the track numbers still match the parts of
    // the file.
    EXPECT_EQ(chart.track_names, (std::vector<std::string>{"Bass", "Drums", "Voice"}));
    EXPECT_EQ(choose_drum_tracks(chart), std::vector<int>{1});
}

// A kit written on several staves (snare and bass drum parts) is one drum track, judged whole.
TEST(MusicXmlReader, PercussionPartsShareOneDrumTrack) {
    const std::string cowbell_list =
        "<score-part id=\"P3\"><part-name>Cowbell</part-name></score-part>";
    std::string bass_drum_list = drum_part_list("P2");
    // Replaces the five letters of "Drums" in the fixture's part list. If the fixture stops using
    // that name, find() returns npos and replace() throws.
    bass_drum_list.replace(bass_drum_list.find("Drums"), 5, "Bass Drum");
    const std::string bass_drum =
        "<note><unpitched><display-step>F</display-step><display-octave>4</display-octave>"
        "</unpitched><duration>2</duration><instrument id=\"P2-K\"/></note>";
    // The first part's snare starts a tie and ends at 1 s, exactly where the third part has a
    // snare that stops one. Matching ties across the merged track would swallow that second
    // stroke.
    const MidiChart chart = read(document(
        drum_part_list() + bass_drum_list + cowbell_list,
        "<part id=\"P1\">" + measure(opening(1) + hit('S', 2, "<tie type=\"start\"/>") + rest(2)) +
            "</part><part id=\"P2\">" + measure(opening(1) + bass_drum + bass_drum) +
            "</part><part id=\"P3\">" + measure(opening(1) + rest(2) +
            "<note><unpitched><display-step>C</display-step><display-octave>5</display-octave>"
            "</unpitched><duration>2</duration><tie type=\"stop\"/></note>") + "</part>"));
    EXPECT_EQ(chart.track_names, (std::vector<std::string>{"Drums + Bass Drum + Cowbell"}));
    // A tie ends in its own part: the snare that the third part ends a tie on is a stroke.
    EXPECT_EQ(hits_of(chart), (Hits{{S, 0}, {K, 0}, {K, 1}, {S, 1}}));
    EXPECT_EQ(choose_drum_tracks(chart), std::vector<int>{0});
}

TEST(MusicXmlReader, RefusesWhatIsNoDrumScoreWithItsReason) {
    // Pitched notes with neither a percussion clef nor a drum channel, so nothing in it can serve
    // as the drum part.
    const std::string piano =
        document("<score-part id=\"P1\"><part-name>Piano</part-name></score-part>",
                 "<part id=\"P1\"><measure><attributes><divisions>1</divisions></attributes>"
                 "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration></note>"
                 "</measure></part>");
    std::string endless;
    for (int i = 0; i < 300; ++i) { // each measure as long as a measure may be
        endless += measure("<forward><duration>1000000000</duration></forward>");
    }
    // The repeat spans 1 + 1300 + 1 = 1302 measures, and 16 passes make 20832, just above the
    // limit of 20000. With 15 passes it would be 19530 and within it.
    std::string repeated = measure(opening(1) + FORWARD + hit('K', 4));
    for (int i = 0; i < 1300; ++i) {
        repeated += measure(hit('S', 4));
    }
    repeated += measure(backward(16));
    const std::pair<std::string, const char*> cases[] = {
        {piano, "no percussion part"},
        {drum_score(measure(opening(1)) + endless), "too long to be played"},
        {drum_score(repeated), "repeats play more than 20000 measures"},
        {"<score-timewise version=\"4.0\"/>", "only score-partwise scores are read"},
        {"<opus/>", "not a MusicXML score: its root element is <opus>"},
        {"<score-partwise><part>", "not a readable MusicXML score"},
        {"", "not a readable MusicXML score"},
    };
    for (const auto& [text, reason] : cases) {
        expect_refused(bytes_of(text), reason);
    }
}

TEST(MusicXmlReader, NamesTheScore) {
    const notation::ScoreSong song = notation::read_musicxml(bytes_of(drum_score(measure(opening(1) + hit('K', 4)))));
    EXPECT_EQ(song.title, "Test score");
    EXPECT_EQ(song.composer, "A. Drummer");
}

// Also hands back the score in between, so the caller can compare the result with what was written
// and not with the unquantised original.
MidiChart written_and_read(const MidiChart& original, notation::Score& written) {
    written = notation::build_score(original);
    std::ostringstream xml;
    notation::write_musicxml(xml, written, "Round trip");
    return read(xml.str());
}

// The notes as the score writes them: each at its measure's bar plus its written position.
Hits written_hits(const MidiChart& original, const notation::Score& written) {
    Hits want;
    for (std::size_t m = 0; m < written.measures.size(); ++m) {
        const notation::Measure& measure = written.measures[m];
        // Length of a quarter in seconds at the measure's own tempo: 60 / 120 gives 0.5.
        const double quarter = 60.0 / measure.tempo;
        for (const notation::Voice& v : measure.voices) {
            for (const notation::Element& e : v.elements) {
                for (const notation::WrittenNote& n : e.notes) {
                    // The start counts in DIVISIONS to the quarter from the beginning of the
                    // measure. Multiplying by the double first keeps the division from dropping
                    // the fraction. The index m assumes that measures and bars run in step.
                    const double t = original.bars[m] + quarter * e.start / notation::DIVISIONS;
                    want.emplace_back(LANE_ORDER[static_cast<std::size_t>(n.lane)],
                                      std::round(t * 1e6) / 1e6);
                }
            }
        }
    }
    return want;
}

// written_hits() lists one voice of a measure after the other, while the reader returns notes by
// time. Sorting by time and then by note makes the two lists comparable.
Hits in_time_order(Hits hits) {
    std::sort(hits.begin(), hits.end(),
              [](auto& a, auto& b) { return std::tie(a.second, a.first) < std::tie(b.second, b.first); });
    return hits;
}

// Chart -> MusicXML -> chart: every drum note comes back at its written (quantised) time.
TEST(MusicXmlRoundTrip, NotesComeBackAtTheirQuantisedTimes) {
    const std::string corpus = TARVELO_CORPUS_DIR;
    const std::pair<const char*, MidiChart> songs[] = {
        {"small groove", tarvelo::testing::small_groove()},
        {"funk kit", MidiChart::load_from_file(corpus + "/Tonejs__Midi__funk-kit.mid")},
        {"beat, drums on its second track",
         MidiChart::load_from_file(corpus + "/Tonejs__Midi__beat.mid")},
    };
    for (const auto& [name, original] : songs) {
        SCOPED_TRACE(name);
        notation::Score written;
        const MidiChart back = written_and_read(original, written);
        const Hits got = in_time_order(hits_of(back));
        const Hits want = in_time_order(written_hits(original, written));
        // Stops the test when the counts differ, since the loop below indexes both lists by the
        // same number.
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, want[i].first) << i;
            // Both times were rounded to a microsecond separately, so they may differ by one step.
            EXPECT_NEAR(got[i].second, want[i].second, 2e-6) << i;
        }
        // No drum note is lost: each comes back on its lane near its own time (a drum struck
        // twice onto one grid point is written once).
        const std::vector<int> drums = choose_drum_tracks(original);
        // Compares with the original chart, which the check above does not do: a note lost while
        // building the score would be missing from both of its lists. Only the first chosen drum
        // track counts.
        for (const NoteEvent& e : original.events) {
            if (e.track != drums.front()) {
                continue;
            }
            EXPECT_TRUE(std::any_of(back.events.begin(), back.events.end(), [&](const NoteEvent& b) {
                // Quantising may move a note, so up to 0.06 s is allowed. Two original strokes may
                // find the same returned note, which is how a merged pair passes.
                return b.lane == e.lane && std::abs(b.t - e.t) < 0.06;
            })) << "lane " << int(e.lane) << " at " << e.t;
        }
    }
}

TEST(MusicXmlRoundTrip, KeepsDynamicsAndEndsAtTheLastBarLine) {
    notation::Score written;
    const MidiChart back = written_and_read(tarvelo::testing::small_groove(), written);
    // Two bars have three bar lines, the last at 4 s. The count is asserted because bars[2] is
    // read next.
    ASSERT_EQ(back.bars.size(), 3u);
    EXPECT_NEAR(back.bars[2], 4.0, 1e-9);
    // Keyed by note and rounded time, so a time written as 1.875 finds its entry. A missing note
    // makes at() throw and fails the test.
    std::map<std::pair<int, double>, int> velocity;
    for (const NoteEvent& e : back.events) {
        velocity[{e.note, std::round(e.t * 1e6) / 1e6}] = e.velocity;
    }
    // At 480 ticks to a beat of 0.5 s, the groove's accented snare at tick 1440 falls at 1.5 s and
    // the ghost note at tick 1800 at 1.875 s.
    EXPECT_EQ(velocity.at({S, 1.5}), ACCENT_VELOCITY);
    EXPECT_EQ(velocity.at({S, 1.875}), GHOST_VELOCITY);
    EXPECT_EQ(velocity.at({S, 0.5}), NORMAL_VELOCITY);
}

TEST(CompressedScore, ReadsAsThePlainScore) {
    const std::string xml = drum_score(CASES[0].measures);
    EXPECT_EQ(hits_of(notation::load_musicxml(mxl_of(xml))), CASES[0].want);
    // Stored instead of deflated, and without a container: the one score at the top.
    EXPECT_EQ(hits_of(notation::load_musicxml(zip_of({{"song.xml", xml}}, false))), CASES[0].want);
}

// Overwrites four bytes in place, lowest byte first as ZIP stores its numbers: 0x7FFFFFF0 is laid
// down as F0 FF FF 7F. The archive keeps its length, so the other offsets stay valid.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// The central directory entry of the score (the archive's last member).
std::size_t score_entry(const std::vector<std::uint8_t>& zip) {
    // The name stands in the archive twice, in the member's own header and again in the directory,
    // so the last occurrence is wanted. A directory entry has 46 fixed bytes before its name;
    // stepping back over them gives the entry's start.
    const std::string name = "score/song.musicxml";
    const auto it = std::find_end(zip.begin(), zip.end(), name.begin(), name.end());
    return static_cast<std::size_t>(it - zip.begin()) - 46;
}

TEST(CompressedScore, RefusesDamagedArchives) {
    const std::vector<std::uint8_t> good = mxl_of(drum_score(CASES[0].measures));
    using Damage = void (*)(std::vector<std::uint8_t>&);
    // The offsets follow the ZIP layout. In a directory entry, 16 is the checksum, 20 the packed
    // size, 24 the unpacked size and 42 the position of the member's header. Six bytes before the
    // end of the archive lies the directory's own position, in a closing record of 22 bytes, which
    // cutting off 10 bytes breaks.
    const std::pair<Damage, const char*> cases[] = {
        {[](auto& b) { b.resize(b.size() - 10); }, "directory is missing"},
        {[](auto& b) { b.resize(b.size() / 2); }, "directory is missing"},
        {[](auto& b) { put32(b, b.size() - 6, 0x7FFFFFF0); }, "directory lies outside"},
        {[](auto& b) { put32(b, score_entry(b) + 42, 0x7FFFFFF0); }, "member header lies outside"},
        {[](auto& b) { put32(b, score_entry(b) + 20, 0x7FFFFFF0); }, "member data lies outside"},
        // A member that says it is small but unpacks larger, and one that says it is huge.
        {[](auto& b) { put32(b, score_entry(b) + 24, 100); }, "does not unpack to its stated size"},
        {[](auto& b) { put32(b, score_entry(b) + 24, 0xFFFFFF00); }, "too large"},
        {[](auto& b) { put32(b, score_entry(b) + 16, 1234); }, "fails its checksum"},
    };
    for (const auto& [damage, reason] : cases) {
        // Each case damages a fresh copy, so a refusal comes from that one change alone.
        std::vector<std::uint8_t> bad = good;
        damage(bad);
        expect_refused(bad, reason);
    }
}

} // namespace
