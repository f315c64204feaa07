#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/file_io.h"
#include "tests/chart/rhythm_fixtures.h"
#include "tests/support/harness.h"
#include "trainer/settings/json_store.h"

namespace tarvelo::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string MARK = " \xE2\x99\xAA";
constexpr int KICK = 36;
constexpr int SNARE = 38;

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    write_file_bytes(path, text);
}
void write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    write_file_bytes(path, bytes);
}

std::vector<int> loaded_notes(const App& app) {
    std::vector<int> notes;
    for (const NoteEvent& ev : app.song().chart->events) {
        notes.push_back(ev.note);
    }
    return notes;
}

nlohmann::json read_json(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return nlohmann::json::parse(in);
}

// Song folders made by the tests: MIDI files and chart folders side by side.
struct ChartSongs : ::testing::Test {
    Harness h;
    fs::path songs = h.dir.dirs().mid_dir;
};

// A notes.mid with a kick and a snare at Expert and three kicks at Hard.
std::vector<std::uint8_t> two_level_mid() {
    return NotesMidBuilder()
        .note(0, 96)
        .note(480, 97)
        .note(0, 84)
        .note(240, 84)
        .note(480, 84)
        .bytes();
}

// The same as a notes.chart.
std::string two_level_chart() {
    return chart_text("0 = N 0 0\n192 = N 1 0\n", "0 = B 120000\n",
                      "[HardDrums]\n{\n0 = N 0 0\n96 = N 0 0\n192 = N 0 0\n}\n");
}

TEST_F(ChartSongs, ChartFoldersAreListedByTheirSongAfterTheMidiFilesWithAudioMarked) {
    write(songs / "b.mid", std::string("x"));
    write(songs / "a.mid", std::string("x"));
    write(songs / "c.mid", std::string("x"));
    write(songs / "c.ogg", std::string("not decoded while listing"));
    write(songs / "Band Song/notes.mid", two_level_mid());
    write(songs / "Band Song/song.ini", std::string("[song]\nartist = The Band\nname = Tune\n"));
    write(songs / "plain/notes.chart", two_level_chart());
    write(songs / "plain/song.opus", std::string("x"));
    write(songs / "empty folder/readme.txt", std::string("x"));

    App& app = h.start();
    EXPECT_THAT(app.fields().mid_choices.get(),
                ElementsAre("a.mid", "b.mid", "c.mid" + MARK, "The Band \xE2\x80\x94 Tune",
                            "plain" + MARK));
    EXPECT_THAT(app.fields().song_keys,
                ElementsAre("a.mid", "b.mid", "c.mid", "Band Song", "plain"));

    // A song is chosen by what the list shows and kept by its key.
    app.choose_song("The Band \xE2\x80\x94 Tune");
    EXPECT_EQ(app.fields().mid_var.get(), "Band Song");
    app.choose_song("c.mid" + MARK);
    EXPECT_EQ(app.fields().mid_var.get(), "c.mid");
}

// A folder's name need not be UTF-8. The settings file stays valid JSON, holding the byte 0xFF
// as the private-use escape U+10FEFF (written as its surrogate pair), and the next start
// selects that folder again.
TEST_F(ChartSongs, ASongFolderWhoseNameIsNotUtf8IsSelectedAgainAfterARestart) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows keeps every file name in Unicode";
#endif
    const std::string name = "Caf\xFF";
    write(songs / "a.mid", NotesMidBuilder().note(0, 96).bytes());
    write(songs / path_from_utf8(name) / "notes.mid", two_level_mid());

    App& app = h.start();
    ASSERT_THAT(app.fields().song_keys, ElementsAre("a.mid", name));
    app.choose_song(app.fields().mid_choices.get().at(1));
    app.load_song();
    ASSERT_TRUE(app.song().chart.has_value()) << h.host.boxes.back().text;
    const std::string text = h.read_settings();
    EXPECT_THAT(text, HasSubstr("\"last_mid\": \"Caf\\udbff\\udeff\",\n"));
    EXPECT_EQ(nlohmann::json::parse(text)["last_mid"], "Caf\xF4\x8F\xBB\xBF");

    h.app_ptr.reset();
    App& again = h.start();
    EXPECT_EQ(again.fields().mid_var.get(), name);
    again.load_song();
    EXPECT_THAT(loaded_notes(again), ElementsAre(KICK, SNARE));
}

// Both chart formats load at the chosen difficulty; a new difficulty reloads the chart song, is
// kept beside the settings, and a new start finds the song and the difficulty again.
TEST(ChartSongsLoad, LoadsAtTheChosenDifficultyAndKeepsSongAndDifficulty) {
    struct Case {
        const char* folder;
        const char* file;
    };
    for (const Case c : {Case{"mid song", "notes.mid"}, Case{"chart song", "notes.chart"}}) {
        SCOPED_TRACE(c.folder);
        Harness h;
        const fs::path folder = h.dir.dirs().mid_dir / c.folder;
        if (std::string(c.file) == "notes.mid") {
            write(folder / c.file, two_level_mid());
        } else {
            write(folder / c.file, two_level_chart());
        }
        write(folder / "song.ini", std::string("[song]\nname = N\ndelay = 250\n"));

        App& app = h.start();
        app.choose_song("N");
        app.load_song();
        ASSERT_TRUE(app.song().chart.has_value()) << h.host.boxes.back().text;
        EXPECT_THAT(loaded_notes(app), ElementsAre(KICK, SNARE));
        EXPECT_EQ(app.song().source, folder);
        EXPECT_EQ(app.song().audio_delay_ms, 250.0);
        EXPECT_EQ(app.fields().status_var.get().rfind("Active file: " + std::string(c.folder), 0),
                  0u);

        app.choose_difficulty("Hard");
        EXPECT_THAT(loaded_notes(app), ElementsAre(KICK, KICK, KICK));
        EXPECT_EQ(read_json(h.dir.path() / "Tarvelo-prefs.json")["chart_difficulty"], "Hard");
        const auto settings = nlohmann::json::parse(h.read_settings());
        EXPECT_EQ(settings["last_mid"], c.folder);
        EXPECT_FALSE(settings.contains("chart_difficulty"));

        h.app_ptr.reset();
        App& again = h.start();
        EXPECT_EQ(again.fields().mid_var.get(), c.folder);
        EXPECT_EQ(again.fields().chart_difficulty.get(), "Hard");
        again.load_song();
        EXPECT_THAT(loaded_notes(again), ElementsAre(KICK, KICK, KICK));
    }
}

// A chart without the chosen difficulty loads at the nearest it has and says so; the menu
// shows what is loaded, the choice stays for the charts that have it, and a reload that fails
// keeps the song and the menu as they were and blocks no later load.
TEST_F(ChartSongs, AMissingDifficultyFallsBackAndTheChoiceStays) {
    write(songs / "expert only/notes.mid", NotesMidBuilder().note(0, 96).note(480, 97).bytes());
    write(songs / "two levels/notes.mid", two_level_mid());
    App& app = h.start();
    app.choose_song("expert only");
    app.load_song();
    const std::size_t boxes = h.host.boxes.size();
    app.choose_difficulty("Hard");
    ASSERT_EQ(h.host.boxes.size(), boxes) << h.host.boxes.back().text;
    EXPECT_THAT(loaded_notes(app), ElementsAre(KICK, SNARE));
    EXPECT_THAT(app.fields().status_var.get(),
                HasSubstr("s \xE2\x80\x94 no Hard drum notes: Expert loaded instead"));
    EXPECT_EQ(app.fields().chart_difficulty.get(), "Expert");
    EXPECT_EQ(read_json(h.dir.path() / "Tarvelo-prefs.json")["chart_difficulty"], "Hard");

    app.choose_song("two levels");
    app.load_song();
    EXPECT_THAT(loaded_notes(app), ElementsAre(KICK, KICK, KICK));
    EXPECT_EQ(app.fields().chart_difficulty.get(), "Hard");
    EXPECT_THAT(app.fields().status_var.get(), Not(HasSubstr("instead")));

    // The chart breaks under the loaded song: the change to Medium is refused with the load's
    // box, the Hard chart stays, and so does the menu (told again, so that it undoes its click).
    write(songs / "two levels/notes.mid", std::string("MThd broken"));
    std::vector<std::string> shown;
    app.fields().chart_difficulty.on_change([&](const std::string& d) { shown.push_back(d); });
    app.choose_difficulty("Medium");
    ASSERT_EQ(h.host.boxes.size(), boxes + 1);
    EXPECT_EQ(h.host.boxes.back().title, "load MIDI");
    EXPECT_THAT(loaded_notes(app), ElementsAre(KICK, KICK, KICK));
    EXPECT_THAT(shown, ElementsAre("Hard"));
    EXPECT_EQ(read_json(h.dir.path() / "Tarvelo-prefs.json")["chart_difficulty"], "Medium");
    app.choose_song("expert only");
    app.load_song();
    EXPECT_EQ(h.host.boxes.size(), boxes + 1);
    EXPECT_THAT(loaded_notes(app), ElementsAre(KICK, SNARE));
    EXPECT_EQ(app.fields().chart_difficulty.get(), "Expert");
    EXPECT_THAT(app.fields().status_var.get(),
                HasSubstr("no Medium drum notes: Expert loaded instead"));

    // A MIDI file has no difficulty: the menu shows the choice.
    h.put_song("a.mid", song_of({{0.5, KICK}}));
    app.choose_song("a.mid");
    app.load_song();
    EXPECT_EQ(app.fields().chart_difficulty.get(), "Medium");
}

// A four-lane groove (yellow eighths over kick and snare) played on a real kit: the yellow notes
// stand on the hi-hat lane and are met on the hi-hat or on Tom 1 alike; a pro chart that marks
// them as cymbals wants the hi-hat.
TEST_F(ChartSongs, AFourLaneGrooveIsMetOnTheHiHatOrOnTomOne) {
    std::string groove = "0 = N 0 0\n192 = N 1 0\n384 = N 0 0\n576 = N 1 0\n";
    std::string marked = groove;
    for (int tick = 0; tick < 768; tick += 96) {
        groove += std::to_string(tick) + " = N 2 0\n";
        marked += std::to_string(tick) + " = N 2 0\n" + std::to_string(tick) + " = N 66 0\n";
    }
    write(songs / "four/notes.chart", chart_text(groove));
    write(songs / "four/song.ini", std::string("[song]\nname = Four\n"));
    write(songs / "pro/notes.chart", chart_text(marked));
    write(songs / "pro/song.ini", std::string("[song]\nname = Pro\npro_drums = True\n"));
    h.put_settings(R"({"preroll_sec": 0.0, "led_enabled": false})");
    App& app = h.start();

    struct Case {
        const char* song;
        int yellow_stroke;
        long long hits;
        int hh_graded; // the Timing window's rows: where the yellow strokes are counted
        int tom_extra;
    };
    for (const Case& c : std::vector<Case>{{"Four", 42, 12, 8, 0},
                                           {"Four", 48, 12, 8, 0},
                                           {"Four", 46, 12, 8, 0},
                                           {"Pro", 42, 12, 8, 0},
                                           {"Pro", 48, 4, 0, 8}}) {
        SCOPED_TRACE(std::string(c.song) + " yellow on " + std::to_string(c.yellow_stroke));
        app.choose_song(c.song);
        app.load_song();
        ASSERT_TRUE(app.song().chart.has_value());
        app.start();
        const double start = *app.timing().start_ts;
        for (const NoteEvent& ev : app.song().chart->events) {
            h.strike(ev.note == 42 ? c.yellow_stroke : ev.note, start + ev.t);
        }
        h.clock.t = start + 1.9;
        h.tick();
        EXPECT_EQ(app.counters().hits, c.hits);
        EXPECT_EQ(app.counters().misses, 0);
        const TimingFigures& figures = app.figures();
        EXPECT_EQ(figures.lane(lane_of(42)).graded(), c.hh_graded);
        EXPECT_EQ(figures.lane(lane_of(48)).graded(), 0);
        EXPECT_EQ(figures.lane(lane_of(48)).extra, c.tom_extra);
        EXPECT_EQ(figures.total().extra, c.tom_extra);
        app.stop();
    }
}

// A run that brings its store of preferences has the App keep its choices there: one store per
// file, so that no write of one store loses what another wrote.
TEST_F(ChartSongs, TheRunsStoreOfPreferencesIsTheOneWritten) {
    JsonStore store(h.dir.path() / "Tarvelo-prefs.json", [](const std::string&) {});
    store.set("kept", 1);
    AppEnv env{h.dir.dirs(), h.clock, h.scheduler, h.ports, h.host, &h.output, &h.store};
    env.prefs = &store;
    App app(env);
    app.choose_difficulty("Medium");
    app.switch_show_dynamics(true);
    EXPECT_EQ(store.data()["chart_difficulty"], "Medium");
    EXPECT_EQ(store.data()["show_dynamics"], true);
    EXPECT_EQ(read_json(store.path())["kept"], 1);
}

TEST_F(ChartSongs, AMidiFileLoadsAsAlwaysWithoutAudioDelay) {
    h.put_song("a.mid", song_of({{0.5, KICK}, {1.0, SNARE}}));
    App& app = h.start();
    app.choose_difficulty("Easy"); // nothing to reload, and no effect on a MIDI file
    app.choose_song("a.mid");
    app.load_song();
    EXPECT_THAT(loaded_notes(app), ElementsAre(KICK, SNARE));
    EXPECT_EQ(app.song().source, songs / "a.mid");
    EXPECT_EQ(app.song().audio_delay_ms, 0.0);
    EXPECT_EQ(app.fields().status_var.get(),
              "Active file: a.mid \xE2\x80\x94 Events: 2, L\xC3\xA4nge: 1.0s");
}

// A damaged chart is refused the way a damaged MIDI file is: the "load MIDI" box with the line
// and the reason, and the song loaded before stays.
TEST_F(ChartSongs, ADamagedChartIsRefusedWithItsLineAndTheSongBeforeStays) {
    h.put_song("a.mid", song_of({{0.5, KICK}}));
    write(songs / "broken/notes.chart", chart_text("0 = N 0 0\nthis is no event\n"));
    App& app = h.start();
    app.choose_song("a.mid");
    app.load_song();
    const std::string status = app.fields().status_var.get();

    app.choose_song("broken");
    app.load_song();
    ASSERT_FALSE(h.host.boxes.empty());
    EXPECT_EQ(h.host.boxes.back().title, "load MIDI");
    EXPECT_THAT(h.host.boxes.back().text, HasSubstr("line 12: "));
    EXPECT_THAT(loaded_notes(app), ElementsAre(KICK));
    EXPECT_EQ(app.song().source, songs / "a.mid");
    EXPECT_EQ(app.fields().status_var.get(), status);
}

TEST_F(ChartSongs, SongIniProblemsAreSaidOnTheStatusLine) {
    write(songs / "junk/notes.mid", two_level_mid());
    write(songs / "junk/song.ini", std::string("[song]\nname = Tune\ndelay = soon\n"));
    App& app = h.start();
    app.choose_song("Tune");
    app.load_song();
    ASSERT_TRUE(app.song().chart.has_value());
    EXPECT_THAT(app.fields().status_var.get(), HasSubstr("song.ini: "));
    EXPECT_THAT(app.fields().status_var.get(), HasSubstr("delay"));
    EXPECT_EQ(app.song().audio_delay_ms, 0.0);
}

} // namespace
} // namespace tarvelo::testing
