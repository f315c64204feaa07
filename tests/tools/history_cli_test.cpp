// tarvelo-cli history, run as the real program over histories written by the trainer's code.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/file_io.h"
#include "tests/groovegen/temp_dir.h"
#include "tests/practice/history_fixture.h"
#include "tests/tools/cli_run.h"
#include "trainer/practice/history_db.h"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using cli_test::CliRun;
using cli_test::run_captured;
using cli_test::slurp;
using groovegen::test::names_in;
using groovegen::test::TempDir;
using practice_test::write_second_layout;
using practice_test::write_third_layout;

class HistoryCli : public ::testing::Test {
  protected:
    // Runs "tarvelo-cli history" with the arguments (already quoted for the shell) in UTC, so
    // the times read the same on every machine; out_target replaces the captured output.
    CliRun history(const std::string& args,
                   const fs::path& cli = fs::path(TARVELO_BIN_DIR) / "tarvelo-cli",
                   const std::string& out_target = "") {
        return run_captured("TZ=UTC0 '" + cli.string() + "' history " + args, dir.path(),
                            out_target);
    }
    fs::path db_file() const { return dir.path() / "Tarvelo-history.sqlite"; }
    std::string db_arg() const { return "--db '" + db_file().string() + "'"; }

    TempDir dir;
};

PlayResult whole_play() {
    PlayResult r;
    r.unix_time = 1797330153; // 2026-12-15 10:22:33 UTC
    r.song = "groove.mid";
    r.length = 83.5;
    r.tempo = 90;
    r.offset_ms = -12;
    r.correction_ms = 40;
    r.perfect = 100;
    r.great = 20;
    r.good = 5;
    r.miss = 3;
    r.extra = 7;
    r.unplayed = 2;
    r.score = 41234;
    r.max_combo = 88;
    r.accuracy = 92.94117647;
    r.lanes = {{"Kick", {40, 1.5, 6.25, {}}},
               {"Snare", {30, 40.0, 8.5, DynamicsResult{30, 80.0, 6.04, 4, 2}}}};
    r.dynamics = DynamicsResult{40, 87.54, 7.25, 3, 2};
    return r;
}

PlayResult loop_pass(int pass, std::int64_t unix_time, const std::string& song, bool in_bars) {
    PlayResult r = whole_play();
    r.unix_time = unix_time;
    r.song = song;
    r.tempo = 75;
    r.accuracy = 66.66666;
    r.lanes = {{"Snare", {12, -3.25, 2.0, {}}}};
    r.dynamics.reset(); // a song without dynamics
    r.pass = pass;
    r.section = in_bars ? LoopSection{true, 5, 8} : LoopSection{false, 12.5, 20.25};
    return r;
}

void write_history(const fs::path& path) {
    HistoryDb db(path, {});
    db.record(whole_play());
    db.record(loop_pass(2, 1797330153 + 60, "groove.mid", true));
    db.record(loop_pass(1, 1797330153 + 30, "fill.mid", false));
}

TEST_F(HistoryCli, PrintsTheResultsNewestFirstAsOneJsonArray) {
    write_history(db_file());
    const CliRun one_song = history(db_arg() + " --song groove.mid");
    ASSERT_EQ(one_song.status, 0) << one_song.err;
    EXPECT_EQ(one_song.err, "");
    EXPECT_EQ(one_song.out,
              R"([{"time":"2026-12-15T10:23:33+00:00","song":"groove.mid","length":83.5,)"
              R"("tempo":75,"offset_ms":-12,"correction_ms":40,"perfect":100,"great":20,)"
              R"("good":5,"miss":3,"extra":7,"unplayed":2,"score":41234,"max_combo":88,)"
              R"("accuracy":66.7,"lanes":{"Snare":{"count":12,"mean_ms":-3.25,"spread_ms":2.0}},)"
              R"("pass":2,"section":{"unit":"bars","from":5.0,"to":8.0}},)"
              R"({"time":"2026-12-15T10:22:33+00:00","song":"groove.mid","length":83.5,)"
              R"("tempo":90,"offset_ms":-12,"correction_ms":40,"perfect":100,"great":20,)"
              R"("good":5,"miss":3,"extra":7,"unplayed":2,"score":41234,"max_combo":88,)"
              R"("accuracy":92.9,"lanes":{"Kick":{"count":40,"mean_ms":1.5,"spread_ms":6.25},)"
              R"("Snare":{"count":30,"mean_ms":40.0,"spread_ms":8.5,"dynamics":{"judged":30,)"
              R"("accuracy":80.0,"evenness":6.0,"too_soft":4,"too_loud":2}}},)"
              R"("dynamics":{"judged":40,"accuracy":87.5,"evenness":7.3,"too_soft":3,)"
              R"("too_loud":2}}])"
              "\n");

    const CliRun all = history(db_arg());
    ASSERT_EQ(all.status, 0) << all.err;
    const nlohmann::json results = nlohmann::json::parse(all.out);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0]["pass"], 2);
    EXPECT_EQ(results[1]["song"], "fill.mid");
    EXPECT_EQ(results[1]["section"],
              nlohmann::json({{"unit", "seconds"}, {"from", 12.5}, {"to", 20.25}}));
    EXPECT_FALSE(results[2].contains("pass")); // a whole play-through
    EXPECT_FALSE(results[2].contains("section"));

    EXPECT_EQ(history(db_arg() + " --song other.mid").out, "[]\n");
}

// Without --db the history beside the program is read; a missing one is an empty history.
TEST_F(HistoryCli, ReadsTheHistoryBesideTheProgramAndCreatesNothing) {
    const fs::path cli = dir.path() / "tarvelo-cli";
    fs::copy_file(fs::path(TARVELO_BIN_DIR) / "tarvelo-cli", cli);
    fs::permissions(cli, fs::perms::owner_exec, fs::perm_options::add);
    const std::vector<std::string> before = names_in(dir.path());
    CliRun run = history("", cli);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "[]\n");
    EXPECT_EQ(names_in(dir.path()), before);

    write_history(db_file());
    run = history("", cli);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out).size(), 3u);
    // The reader leaves the folder as the trainer left it: no log or index files.
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{"Tarvelo-history.sqlite", "tarvelo-cli"}));
}

// An installed copy reads the history in the user's folders and, while there is none, makes
// none of those folders: a command that only reads writes nothing.
TEST_F(HistoryCli, AnInstalledCopyReadsTheUserFoldersAndCreatesNone) {
    const fs::path prefix = dir.path() / "usr";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "tarvelo");
    const fs::path cli = prefix / "bin" / "tarvelo-cli";
    fs::copy_file(fs::path(TARVELO_BIN_DIR) / "tarvelo-cli", cli);
    fs::permissions(cli, fs::perms::owner_exec, fs::perm_options::add);
    const fs::path home = dir.path() / "home";
    fs::create_directories(home);
    const std::string as_user =
        "env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME='" + path_to_utf8(home) + "' ";
    auto run_history = [&] {
        return run_captured(as_user + "TZ=UTC0 '" + path_to_utf8(cli) + "' history", dir.path());
    };

    CliRun run = run_history();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "[]\n");
    EXPECT_TRUE(names_in(home).empty());
    EXPECT_EQ(names_in(prefix / "share" / "tarvelo"), std::vector<std::string>{});

    fs::create_directories(home / ".config" / "tarvelo");
    write_history(home / ".config" / "tarvelo" / "Tarvelo-history.sqlite");
    run = run_history();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out).size(), 3u);
    EXPECT_EQ(names_in(home), std::vector<std::string>{".config"});
}

TEST_F(HistoryCli, DamagedHistoryIsReportedAndLeftAlone) {
    std::ofstream(db_file(), std::ios::binary) << std::string(3000, 'x');
    const CliRun run = history(db_arg());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, db_file().string() + " cannot be read: file is not a database.\n");
    EXPECT_EQ(slurp(db_file()), std::string(3000, 'x'));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"Tarvelo-history.sqlite"}));
}

// A result's bars follow its figures, those that passed notes alone.
TEST_F(HistoryCli, TheBarsOfAResultThatHasThem) {
    {
        HistoryDb db(db_file(), {});
        PlayResult r = whole_play();
        r.bars = {{4, 1, 0, 12.54, 3.25}, {}, {8, 0, 2, -4.0, 6.5}};
        db.record(r);
    }
    const CliRun run = history(db_arg());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        nlohmann::json::parse(run.out)[0]["bars"],
        nlohmann::json::parse(
            R"([{"bar":1,"notes":4,"misses":1,"unplayed":0,"mean_ms":12.5,"spread_ms":3.3},)"
            R"({"bar":3,"notes":8,"misses":0,"unplayed":2,"mean_ms":-4.0,"spread_ms":6.5}])"));
}

// The layout before the bars were kept is read as it is: its results, untouched.
TEST_F(HistoryCli, TheLayoutWithoutBarsIsReadAndLeftAsItWas) {
    write_third_layout(db_file(), {whole_play()});
    const CliRun run = history(db_arg());
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json results = nlohmann::json::parse(run.out);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["score"], 41234);
    SQLite::Database raw(db_file(), SQLite::OPEN_READONLY);
    EXPECT_EQ(raw.execAndGet("PRAGMA user_version").getInt(), 2);
}

// An older layout gets the sentence a first-layout file gets, never the error of a query the
// file cannot answer; a file no Tarvelo wrote gets the reason it cannot be read.
TEST_F(HistoryCli, OlderOrDamagedHistoriesGetASentenceAndAreLeftAlone) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* error;
    };
    const auto with_version = [](int version) {
        return [version](const fs::path& p) {
            write_history(p);
            SQLite::Database raw(p, SQLite::OPEN_READWRITE);
            raw.exec("PRAGMA journal_mode = DELETE; PRAGMA user_version = " +
                     std::to_string(version));
        };
    };
    const char* older = " has the layout of an older Tarvelo; the trainer brings it up to date "
                        "when it next starts.\n";
    const std::vector<Case> cases = {
        {"second layout", [](const fs::path& p) { write_second_layout(p, {whole_play()}); }, older},
        {"first layout",
         [](const fs::path& p) {
             SQLite::Database raw(p, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
             raw.exec("CREATE TABLE results (id INTEGER PRIMARY KEY, song TEXT)");
         },
         older},
        {"negative version", with_version(-5),
         " cannot be read: its schema version -5 is none that Tarvelo writes.\n"},
        {"newer version", with_version(7),
         " cannot be read: it was written by a newer Tarvelo (schema 7, this one knows 4).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(db_file());
        const std::string before = slurp(db_file());
        const CliRun run = history(db_arg());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, db_file().string() + c.error);
        EXPECT_EQ(slurp(db_file()), before);
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"Tarvelo-history.sqlite"}));
        fs::remove(db_file());
    }
}

TEST_F(HistoryCli, UsageErrorsAndAnOutputThatCannotBeWritten) {
    const char* usage = "usage: tarvelo-cli history [--song NAME] [--db FILE]\n";
    const std::pair<std::string, std::string> cases[] = {
        {"--genre rock", "unknown option: --genre\n"},
        {"groove.mid", "unknown option: groove.mid\n"},
        {"--song", "missing value after --song\n"},
        {"--song a.mid --song b.mid", "--song given twice\n"},
    };
    for (const auto& [args, reason] : cases) {
        const CliRun run = history(args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_EQ(run.err, reason + usage) << args;
        EXPECT_EQ(run.out, "") << args;
    }
    write_history(db_file());
    const CliRun full = history(db_arg(), fs::path(TARVELO_BIN_DIR) / "tarvelo-cli", "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err.rfind("tarvelo-cli: the output could not be written completely", 0), 0U)
        << full.err;
}

} // namespace
} // namespace tarvelo
