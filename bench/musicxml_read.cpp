// Reading a five-minute MusicXML band score as a song: 150 bars of 4/4 at 120 quarter notes per
// minute, a drum part (sixteenth-note hi-hats, kick and snare, a triplet fill every fourth bar,
// accents, a repeat of the first eight bars), a bass of eighths and a piano of four-note
// chords. Plain and as a compressed .mxl.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/notation/score_fixtures.h"
#include "trainer/notation/musicxml_reader.h"

namespace {

using namespace tarvelo::testing::score;

constexpr int BARS = 150 - 8; // the repeated first eight bars are written once
constexpr int DIVISIONS = 12;  // sixteenths and triplets alike

std::string pitched(const char* step, int octave, int duration, const std::string& more = "") {
    return "<note>" + more + "<pitch><step>" + step + "</step><octave>" + std::to_string(octave) +
           "</octave></pitch><duration>" + std::to_string(duration) + "</duration></note>";
}

std::string drum_bar(int bar) {
    std::string out;
    if (bar == 0) {
        out += opening(DIVISIONS) + "<barline location=\"left\"><repeat direction=\"forward\"/></barline>"
               "<direction><direction-type><metronome><beat-unit>quarter</beat-unit>"
               "<per-minute>120</per-minute></metronome></direction-type><sound tempo=\"120\"/></direction>";
    }
    const std::string accent = "<notations><articulations><accent/></articulations></notations>";
    for (int beat = 0; beat < 4; ++beat) {
        if (bar % 4 == 3 && beat >= 2) {
            for (int i = 0; i < 3; ++i) {
                out += hit(i == 0 ? 'T' : 'S', DIVISIONS / 3);
            }
            continue;
        }
        for (int i = 0; i < 4; ++i) {
            out += hit('H', DIVISIONS / 4, i == 0 ? accent : "");
            if (i == 0) {
                out += hit(beat % 2 == 0 ? 'K' : 'S', DIVISIONS / 4, "", "<chord/>");
            }
        }
    }
    if (bar == 7) {
        out += "<barline location=\"right\"><repeat direction=\"backward\"/></barline>";
    }
    return out;
}

std::string five_minute_score() {
    std::string drums = "<part id=\"P1\">";
    std::string bass = "<part id=\"P2\">";
    std::string piano = "<part id=\"P3\">";
    const char* steps[] = {"E", "G", "A", "B"};
    for (int bar = 0; bar < BARS; ++bar) {
        drums += measure(drum_bar(bar));
        std::string b = bar == 0 ? "<attributes><divisions>2</divisions></attributes>" : "";
        for (int i = 0; i < 8; ++i) {
            b += pitched(steps[(bar + i) % 4], 2, 1);
        }
        bass += measure(b);
        std::string p = bar == 0 ? "<attributes><divisions>1</divisions></attributes>" : "";
        for (int beat = 0; beat < 4; ++beat) {
            for (int n = 0; n < 4; ++n) {
                p += pitched(steps[n], 4, 1, n > 0 ? "<chord/>" : "");
            }
        }
        piano += measure(p);
    }
    const std::string bass_list = "<score-part id=\"P2\"><part-name>Bass</part-name><midi-instrument "
                                  "id=\"P2-I1\"><midi-channel>1</midi-channel><midi-program>34"
                                  "</midi-program></midi-instrument></score-part>";
    const std::string piano_list = "<score-part id=\"P3\"><part-name>Piano</part-name><midi-instrument "
                                   "id=\"P3-I1\"><midi-channel>2</midi-channel><midi-program>1"
                                   "</midi-program></midi-instrument></score-part>";
    return document(drum_part_list() + bass_list + piano_list,
                    drums + "</part>" + bass + "</part>" + piano + "</part>");
}

void read_score(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    std::size_t notes = 0;
    double length = 0.0;
    for (auto _ : state) {
        const tarvelo::MidiChart chart = tarvelo::notation::load_musicxml(bytes);
        notes = chart.events.size();
        length = chart.length;
        benchmark::DoNotOptimize(notes);
    }
    state.counters["lane_notes"] = static_cast<double>(notes);
    state.counters["seconds"] = length;
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_ReadMusicXml(benchmark::State& state) {
    const std::string xml = five_minute_score();
    read_score(state, std::vector<std::uint8_t>(xml.begin(), xml.end()));
}
BENCHMARK(BM_ReadMusicXml)->Unit(benchmark::kMillisecond);

void BM_ReadCompressedMusicXml(benchmark::State& state) {
    read_score(state, mxl_of(five_minute_score()));
}
BENCHMARK(BM_ReadCompressedMusicXml)->Unit(benchmark::kMillisecond);

} // namespace
