#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

} // namespace
} // namespace tarvelo
