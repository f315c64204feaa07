/*
 * Checks how a groove becomes a standard MIDI file: its header, meta events, tempo, exact length,
 * title, file name and error texts. Tests of the content call build_groove and look at the
 * messages in memory, while tests of files call make_random_groove on a temporary folder and read
 * the result back. The path is the given file name if there is one, otherwise the first free
 * number in the folder. Several tests pass one Rng through successive calls, so the order of those
 * calls affects what each one draws.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <numeric>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "common/file_io.h"
#include "common/midi/smf.h"
#include "common/midi/tempo.h"
#include "common/text.h"
#include "groove_strokes.h"
#include "groovegen/groove_rules.h"
#include "groovegen/groove_writer.h"
#include "groovegen/styles.h"
#include "temp_dir.h"

namespace tarvelo::groovegen {
namespace {

using test::names_in;
using test::TempDir;
using test::touch;

// An empty bpm asks the writer to draw a tempo for the genre. The file name stays unset, so the
// groove gets a numbered name unless the test fills it in.
GrooveParams params(std::string genre, std::string mode, std::optional<long long> bpm,
                    long long bars) {
    GrooveParams p;
    p.genre = std::move(genre);
    p.mode = std::move(mode);
    p.tempo_bpm = bpm;
    p.bars = bars;
    return p;
}

// The writer's output for a fixed seed stays byte for byte what it was when it was checked.
TEST(GrooveWriter, SeededGrooveMatchesTheReferenceFile) {
    TempDir dir;
    GrooveParams p = params("rock", "full", 120, 5);
    p.filename = dir.path() / "seeded.mid";
    // The bytes depend on the seed and on the number and order of the draws. Adding, dropping or
    // reordering a draw in the generator changes them even when the new groove obeys every rule,
    // and then the reference file has to be renewed on purpose.
    Rng rng(39);
    const GrooveResult result = make_random_groove(dir.path(), p, rng);
    EXPECT_EQ(result.path, *p.filename);
    EXPECT_EQ(result.bpm, 120);
    EXPECT_EQ(read_file_bytes(result.path),
              read_file_bytes(std::filesystem::path(TARVELO_FIXTURES_DIR) /
                              "groovegen/rock_full_120bpm_5bars_seed39.mid"));
}

// Header, the three meta events, the opening crash and the first step, for every genre and mode.
TEST(GrooveWriter, EveryGrooveStartsTheSameWay) {
    // "Waltz" is capitalised to show that a genre is lower-cased before use; the expectations
    // below therefore work on ascii_lower(genre).
    const std::vector<std::string> genres = {"rock",        "pop",         "metal",  "punk",
                                             "funk",        "jazz",        "reggae", "blast",
                                             "blast_black", "blast_death", "Waltz"};
    for (const std::string& genre : genres) {
        for (const std::string mode : {"full", "groove", "fills"}) {
            SCOPED_TRACE(genre + " " + mode);
            TempDir dir;
            Rng rng(3);
            const GrooveResult result =
                make_random_groove(dir.path(), params(genre, mode, 120, 1), rng);
            const std::vector<std::uint8_t> bytes = read_file_bytes(result.path);
            // The header chunk holds 6 bytes: format 1, one track and 0x01E0 = 480 ticks per
            // quarter note. The first track chunk follows directly.
            const std::vector<std::uint8_t> header = {'M', 'T', 'h', 'd', 0,    0,   0,   6,   0,
                                                      1,   0,   1,   1,   0xE0, 'M', 'T', 'r', 'k'};
            ASSERT_GE(bytes.size(), header.size());
            EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));

            const midi::MidiFile file = midi::parse_smf(bytes);
            ASSERT_EQ(file.tracks.size(), 1U);
            const auto& track = file.tracks[0];
            ASSERT_GE(track.size(), 5U);
            const std::string title = title_case(ascii_lower(genre));
            EXPECT_EQ(track[0].type(), "track_name");
            EXPECT_EQ(track[0].text(), title + " (" + mode + ") Drum Groove");
            EXPECT_EQ(track[1].type(), "set_tempo");
            // Tempo is stored as microseconds per quarter note: 60,000,000 / 120 = 500,000.
            EXPECT_EQ(track[1].tempo(), 500'000U);
            EXPECT_EQ(track[2].type(), "time_signature");
            // The denominator is stored as a power of two, so 4, 2 means 4/4, followed by 24
            // clocks per metronome click and 8 thirty-seconds per quarter. Waltz gets the same
            // signature.
            EXPECT_EQ(track[2].bytes(), (std::vector<std::uint8_t>{4, 2, 24, 8}));
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(track[static_cast<std::size_t>(i)].delta(), 0U);
            }

            std::vector<std::pair<int, int>> at_zero; // (note, velocity) of the strokes at tick 0
            // The three meta events have delta 0, so the note-ons after them stay at tick 0 until
            // the first delta above zero. The loop thus collects the opening crash and all of step
            // 0, and nothing later.
            for (std::size_t i = 3;
                 i < track.size() && track[i].delta() == 0 && track[i].is_note_on(); ++i) {
                at_zero.emplace_back(track[i].note(), track[i].velocity());
            }
            const std::string g = ascii_lower(genre);
            std::size_t first = 0;
            if (g != "jazz" && g != "reggae" && !is_blast_family(g)) {
                ASSERT_FALSE(at_zero.empty());
                EXPECT_EQ(at_zero[0], std::pair(CRASH, 115));
                // Skips the opening crash, so at_zero[first] is the first stroke of step 0 in
                // either case.
                first = 1;
            }
            ASSERT_GE(at_zero.size(), first + 1);
            const int lead = at_zero[first].first;
            if (g == "blast_black") {
                EXPECT_EQ(lead, SNARE);
            } else if (is_blast_family(g)) {
                EXPECT_EQ(lead, KICK);
            } else {
                EXPECT_TRUE(lead == HH_C || lead == RIDE) << lead;
            }
            if (is_blast_family(g)) {
                // Step 0 of a blast has just a base stroke and a cymbal; there is no opening
                // crash.
                ASSERT_EQ(at_zero.size(), 2U);
                EXPECT_TRUE(at_zero[1].first == RIDE || at_zero[1].first == CRASH);
            } else if (g == "rock" || g == "pop" || g == "metal" || g == "punk" || g == "waltz") {
                // Every row of these genres starts with a kick.
                ASSERT_EQ(at_zero.size(), first + 2);
                EXPECT_EQ(at_zero[first + 1].first, KICK);
            } else {
                // Funk, jazz and reggae may start a bar without a kick, so the second stroke is
                // optional, but if present it must be the kick.
                ASSERT_LE(at_zero.size(), first + 2);
                if (at_zero.size() == first + 2) {
                    EXPECT_EQ(at_zero[first + 1].first, KICK);
                }
            }
        }
    }
}

TEST(GrooveWriter, TitleCase) {
    // A letter is raised when it follows anything that isn't a letter, including a digit, so
    // "hop2go" becomes "Hop2Go". Separators stay as they are.
    const std::vector<std::pair<std::string, std::string>> cases = {{"rock", "Rock"},
                                                                    {"blast_black", "Blast_Black"},
                                                                    {"blast_death", "Blast_Death"},
                                                                    {"hip hop2go", "Hip Hop2Go"},
                                                                    {"", ""},
                                                                    {"x-ray", "X-Ray"}};
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(title_case(in), out);
    }
}

TEST(GrooveWriter, TempoRoundingAndRange) {
    // Halves round to the even neighbour: 60,000,000 / 512 = 117,187.5 becomes 117,188, while
    // 60,000,000 / 1536 = 39,062.5 becomes 39,062. Plain rounding up would break the second case.
    const std::vector<std::pair<long long, std::uint32_t>> cases = {
        {120, 500'000}, {512, 117'188}, {1536, 39'062}, {4, 15'000'000}, {MAX_BPM, 1}};
    for (const auto& [bpm, tempo] : cases) {
        Rng rng(1);
        const midi::MidiFile file = build_groove("rock", "full", bpm, 1, rng);
        EXPECT_EQ(file.tracks[0][1].tempo(), tempo) << bpm;
    }
    Rng rng(1);
    // The tempo is written as three bytes, high byte first: 500,000 is 0x07A120.
    EXPECT_EQ(build_groove("rock", "full", 120, 1, rng).tracks[0][1].bytes(),
              (std::vector<std::uint8_t>{0x07, 0xA1, 0x20}));

    // A tempo the set-tempo event can't hold is refused before anything is written.
    for (long long bpm : {3LL, 0LL, -120LL, MAX_BPM + 1}) {
        TempDir dir;
        try {
            make_random_groove(dir.path(), params("rock", "full", bpm, 4), rng);
            ADD_FAILURE() << bpm << " BPM was written";
        } catch (const GrooveError& e) {
            EXPECT_NE(std::string(e.what()).find(std::to_string(bpm) + " BPM"), std::string::npos)
                << e.what();
        }
        EXPECT_TRUE(names_in(dir.path()).empty());
    }
}

TEST(GrooveWriter, DrawnTempoIsReturnedAndWritten) {
    TempDir dir;
    Rng rng(8);
    const GrooveResult result =
        make_random_groove(dir.path(), params("reggae", "full", {}, 2), rng);
    // The drawn tempo appears in neither the file name nor the title, so the result has to report
    // the same value that went into the file.
    EXPECT_GE(result.bpm, 70);
    EXPECT_LE(result.bpm, 90);
    const midi::MidiFile file = midi::read_smf(result.path);
    EXPECT_EQ(file.tracks[0][1].tempo(), midi::bpm2tempo(static_cast<double>(result.bpm)));
}

TEST(GrooveWriter, TrackLastsExactlyTheBars) {
    for (const std::string genre : {"rock", "jazz", "blast_death", "reggae"}) {
        for (long long bars : {24LL, 5LL, 1LL}) {
            Rng rng(4);
            const auto track = build_groove(genre, "full", 120, bars, rng).tracks[0];
            // The deltas add up to the time of the end-of-track event, so its own delta must fill
            // the gap after the last stroke. Five bars of 4 * 480 = 1920 ticks end at 9600.
            // Without that filler a looped groove would come back early.
            const std::int64_t total = std::accumulate(
                track.begin(), track.end(), std::int64_t{0},
                [](std::int64_t sum, const midi::Message& m) { return sum + m.delta(); });
            EXPECT_EQ(total, bars * 1920) << genre << " " << bars;
            EXPECT_EQ(track.back().type(), "end_of_track");
        }
    }
    // No bars: the meta events, the opening crash where the genre has one, the end at delta 0.
    for (long long bars : {0LL, -3LL}) {
        // Zero and negative bar counts are accepted rather than refused, and the end must stay at
        // delta 0 instead of moving before the start. The five messages are three meta events, the
        // crash and the end.
        Rng rng(4);
        const auto rock = build_groove("rock", "full", 120, bars, rng).tracks[0];
        ASSERT_EQ(rock.size(), 5U);
        EXPECT_EQ(rock[3], midi::Message::note_on(DRUM_CH, CRASH, 115, 0));
        EXPECT_EQ(rock[4], midi::Message::end_of_track(0));
        const auto jazz = build_groove("jazz", "full", 120, bars, rng).tracks[0];
        ASSERT_EQ(jazz.size(), 4U);
        EXPECT_EQ(jazz[3], midi::Message::end_of_track(0));
    }
}

TEST(GrooveWriter, AddNoteAppendsANoteOnOnTheDrumChannel) {
    std::vector<midi::Message> track = {midi::Message::end_of_track(0)};
    // add_note appends without looking at what the track ends with, even after an end-of-track
    // event, so a caller has to add the end last. Channel 9 counts from zero and is General MIDI's
    // drum channel 10.
    add_note(track, SNARE, 99, 240);
    ASSERT_EQ(track.size(), 2U);
    EXPECT_EQ(track[1].type(), "note_on");
    EXPECT_EQ(track[1].channel(), 9);
    EXPECT_EQ(track[1].note(), SNARE);
    EXPECT_EQ(track[1].velocity(), 99);
    EXPECT_EQ(track[1].delta(), 240U);
}

TEST(GrooveWriter, FileNamesTakeTheFirstFreeNumber) {
    struct Case {
        std::vector<std::string> present;
        std::string next;
    };
    std::vector<std::string> first99;
    for (int i = 1; i <= 99; ++i) {
        first99.push_back("rock_full_groove_" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                          ".mid");
    }
    // Gaps are filled first, so a lone 02 yields 01. A directory occupies its number as a file
    // would, whereas another genre, another mode or an unpadded number does not. Two digits are a
    // minimum width, so 99 is followed by 100.
    const std::vector<Case> cases = {
        {{}, "rock_full_groove_01.mid"},
        {{"rock_full_groove_01.mid", "rock_full_groove_02.mid"}, "rock_full_groove_03.mid"},
        {{"rock_full_groove_02.mid"}, "rock_full_groove_01.mid"},
        {{"rock_full_groove_01.mid/", "rock_fills_groove_02.mid"}, "rock_full_groove_02.mid"},
        {{"rock_full_groove_1.mid", "pop_full_groove_01.mid"}, "rock_full_groove_01.mid"},
        {first99, "rock_full_groove_100.mid"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const std::string& name : c.present) {
            // A trailing slash in the case table marks a name to be created as a directory.
            if (name.back() == '/') {
                std::filesystem::create_directory(dir.path() / name.substr(0, name.size() - 1));
            } else {
                touch(dir.path() / name);
            }
        }
        EXPECT_EQ(next_groove_path(dir.path(), "rock", "full"), dir.path() / c.next);
    }
}

#if !defined(_WIN32)
// Making links needs a privilege on Windows.
TEST(GrooveWriter, ALinkToNowhereTakesItsNumber) {
    // Writing through it would land elsewhere.
    TempDir dir;
    // A check that follows links would find no target and call 01 free; the link itself has to
    // count as taken.
    std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "rock_full_groove_01.mid");
    EXPECT_EQ(next_groove_path(dir.path(), "rock", "full"), dir.path() / "rock_full_groove_02.mid");
}
#endif

TEST(GrooveWriter, WritesIntoTheSongFolderWithLowerCasedNames) {
    TempDir dir;
    Rng rng(6);
    // Both calls mean the same genre and mode, so the second must see the first one's file and
    // move on to 02.
    const GrooveResult a = make_random_groove(dir.path(), params("Metal", "FILLS", 170, 2), rng);
    const GrooveResult b = make_random_groove(dir.path(), params("metal", "fills", 170, 2), rng);
    EXPECT_EQ(a.path, dir.path() / "metal_fills_groove_01.mid");
    EXPECT_EQ(b.path, dir.path() / "metal_fills_groove_02.mid");
    EXPECT_EQ(midi::read_smf(a.path).tracks[0][0].text(), "Metal (fills) Drum Groove");

    // A given file name is replaced, whatever the song folder holds.
    GrooveParams p = params("rock", "full", 120, 1);
    // With a file name set, numbering is skipped. Touching the file first shows that an existing
    // one is overwritten, since its title can be read back afterwards.
    p.filename = dir.path() / "mine.mid";
    touch(*p.filename);
    EXPECT_EQ(make_random_groove(dir.path(), p, rng).path, *p.filename);
    EXPECT_EQ(midi::read_smf(*p.filename).tracks[0][0].text(), "Rock (full) Drum Groove");
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{"metal_fills_groove_01.mid", "metal_fills_groove_02.mid",
                                        "mine.mid"}));
}

TEST(GrooveWriter, FailuresCarryTheirTextAndLeaveNoFile) {
    TempDir dir;
    // A regular file used as the song folder gives a different system error from a missing folder,
    // except on Windows, where both are expected to report a path that wasn't found.
    touch(dir.path() / "plain");
    struct Case {
        std::filesystem::path mid_dir;
        long long bars;
        std::string text;
    };
#if defined(_WIN32)
    const std::string no_folder = system_error_text(ERROR_PATH_NOT_FOUND);
    const std::string not_a_folder = no_folder;
#else
    const std::string no_folder = system_error_text(ENOENT);
    const std::string not_a_folder = system_error_text(ENOTDIR);
#endif
    // The largest long long shows that bars are checked before they are multiplied into ticks,
    // which would overflow.
    const std::vector<Case> cases = {
        {dir.path() / "missing", 4, no_folder},
        {dir.path() / "plain", 4, not_a_folder},
        {dir.path(), MAX_BARS + 1, "Too many bars: 10001 (at most 10000)."},
        {dir.path(), std::numeric_limits<long long>::max(), "Too many bars"},
    };
    for (const Case& c : cases) {
        Rng rng(2);
        try {
            make_random_groove(c.mid_dir, params("rock", "full", 120, c.bars), rng);
            ADD_FAILURE() << c.text;
        } catch (const GrooveError& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
        // Only the file made by the test may remain, so a failed call must not leave a partial or
        // temporary file in the folder.
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"plain"}));
    }
    Rng rng(2);
    // The limit itself is still allowed; only MAX_BARS + 1 and above are refused.
    EXPECT_NO_THROW(make_random_groove(dir.path(), params("rock", "full", 120, MAX_BARS), rng));
}

} // namespace
} // namespace tarvelo::groovegen
