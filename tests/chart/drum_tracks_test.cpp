#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "trainer/chart/drum_tracks.h"

namespace tarvelo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Events in chart order as (channel, track) pairs.
MidiChart chart_of(std::initializer_list<std::pair<int, int>> notes) {
    MidiChart c;
    double t = 0.0;
    for (const auto& [channel, track] : notes) {
        NoteEvent e;
        e.t = t;
        e.note = 36;
        e.channel = channel;
        e.track = track;
        c.events.push_back(e);
        t += 0.1;
    }
    return c;
}

TEST(DrumTracks, ChannelNineBeatsSheerNumbers) {
    EXPECT_THAT(choose_drum_tracks(chart_of({{0, 0}, {0, 0}, {0, 0}, {9, 1}})), ElementsAre(1));
}

TEST(DrumTracks, MostChannelNineNotesWin) {
    EXPECT_THAT(choose_drum_tracks(chart_of({{9, 0}, {9, 2}, {9, 2}, {0, 0}, {0, 0}})),
                ElementsAre(2));
}

TEST(DrumTracks, WithoutChannelNineTheTrackWithMostLaneNotesWins) {
    EXPECT_THAT(choose_drum_tracks(chart_of({{1, 3}, {0, 1}, {0, 1}})), ElementsAre(1));
}

TEST(DrumTracks, TiesGoToTheEarliestFirstCountedNote) {
    EXPECT_THAT(choose_drum_tracks(chart_of({{9, 4}, {9, 2}, {9, 2}, {9, 4}})), ElementsAre(4));
    // For the channel-9 count only channel-9 notes are first notes: track 2's earlier
    // channel-0 note does not count.
    EXPECT_THAT(choose_drum_tracks(chart_of({{0, 2}, {9, 3}, {9, 2}})), ElementsAre(3));
    EXPECT_THAT(choose_drum_tracks(chart_of({{0, 5}, {0, 1}})), ElementsAre(5));
}

TEST(DrumTracks, NoLaneNotesNoChoice) {
    EXPECT_THAT(choose_drum_tracks(MidiChart{}), IsEmpty());
}

// A drum track that holds lane notes on channel 9 plays drums there only; an empty choice
// still lets every track take part in judging while none is a drum track for the play modes.
TEST(DrumTrackFilter, ADrumTrackWithChannelNineNotesIsDrumsOnChannelNineOnly) {
    struct Case {
        std::set<int> tracks, bound;
        int track, channel;
        bool takes_part, is_drum;
    };
    for (const Case& c : std::vector<Case>{
             {{0}, {0}, 0, 9, true, true},
             {{0}, {0}, 0, 0, false, false}, // the melody of a file in one track
             {{0}, {}, 0, 0, true, true},    // no drum channel: the whole track, as chosen
             {{1}, {1}, 0, 9, false, false}, // another track
             {{}, {0}, 0, 0, true, false},   // nothing chosen: every note takes part
         }) {
        const DrumTrackFilter drums(c.tracks, c.bound);
        EXPECT_EQ(drums.takes_part(c.track, c.channel), c.takes_part)
            << c.track << "/" << c.channel;
        EXPECT_EQ(drums.is_drum_track(c.track, c.channel), c.is_drum)
            << c.track << "/" << c.channel;
    }
}

const std::filesystem::path FIXTURES = std::filesystem::path(TARVELO_FIXTURES_DIR) / "chart";

TEST(DrumTracks, AFileInOneTrackPlaysDrumsOnItsDrumChannelOnly) {
    const MidiChart band = MidiChart::load_from_file(FIXTURES / "format0_melody_drums.mid");
    EXPECT_EQ(band.events.size(), 20u);
    EXPECT_THAT(choose_drum_tracks(band), ElementsAre(0));
    EXPECT_THAT(band.drum_channel_tracks, ElementsAre(0));
    EXPECT_EQ(drum_note_count(band, {0}), 12u);
    EXPECT_EQ(drum_choice_note(band, {0}), "");

    const MidiChart piano = MidiChart::load_from_file(FIXTURES / "format0_piano.mid");
    EXPECT_THAT(piano.drum_channel_tracks, IsEmpty());
    EXPECT_EQ(drum_note_count(piano, {0}), 8u);
    EXPECT_EQ(drum_choice_note(piano, {0}), "no drum channel found, drums from track 0 \"Piano\"");
    EXPECT_EQ(drum_choice_note(MidiChart{}, {}), "");
}

// Songs written by others, each with melody beside the drums in the drum track (in one track,
// or a format-1 drum track that holds the melody too), and for contrast a format-1 song whose
// drum track is all drums.
TEST(DrumTracks, CorpusSongsInOneTrackAreJudgedOnTheirDrumChannel) {
    const std::filesystem::path corpus(TARVELO_CORPUS_DIR);
    struct Case {
        std::filesystem::path file;
        std::size_t lane_notes, drum_notes;
    };
    for (const Case& c :
         std::vector<Case>{{corpus / "nfroidure__midifile__LettingGo.mid", 4970, 2640},
                           {corpus / "nfroidure__midifile__PopPunk.mid", 2699, 1155},
                           {corpus / "freedoom__freedoom__d_e4m3.mid", 1595, 1424},
                           {corpus / "Tonejs__Midi__beat.mid", 361, 361},
                           {std::filesystem::path(TARVELO_FIXTURES_DIR) / "real-songs" /
                                "bsi_example-2.mid",
                            4304, 150}}) {
        const MidiChart chart = MidiChart::load_from_file(c.file);
        const std::vector<int> chosen = choose_drum_tracks(chart);
        const std::set<int> drums(chosen.begin(), chosen.end());
        EXPECT_EQ(chart.events.size(), c.lane_notes) << c.file;
        EXPECT_EQ(drum_note_count(chart, drums), c.drum_notes) << c.file;
        const DrumTrackFilter filter(drums, chart.drum_channel_tracks);
        for (const NoteEvent& ev : chart.events) {
            if (filter.takes_part(ev)) {
                ASSERT_EQ(ev.channel, 9) << c.file;
            }
        }
    }
}

} // namespace
} // namespace tarvelo
