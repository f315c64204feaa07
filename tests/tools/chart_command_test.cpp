#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/tools/cli_run.h"

namespace {

namespace fs = std::filesystem;
using tarvelo::cli_test::CliRun;
using tarvelo::cli_test::run_captured;
using tarvelo::cli_test::slurp;

CliRun run_chart(const fs::path& song) {
    const fs::path dir = fs::temp_directory_path() / ("chart-cli-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    CliRun r = run_captured("'" + (fs::path(TARVELO_BIN_DIR) / "tarvelo-cli").string() +
                                "' chart '" + song.string() + "'",
                            dir);
    fs::remove_all(dir);
    return r;
}

const fs::path FIXTURES = fs::path(TARVELO_FIXTURES_DIR) / "chart";

TEST(ChartCommand, PrintsTheChartAsOneJsonObject) {
    const CliRun r = run_chart(FIXTURES / "small_song.mid");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, slurp(FIXTURES / "small_song.json"));
    EXPECT_EQ(r.err, "");
}

TEST(ChartCommand, AFileThatDoesNotLoadPrintsTheReasonOnStderrOnly) {
    const CliRun r = run_chart(FIXTURES / "cut_off.mid");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "track 1 is cut off: its chunk at byte 55 announces 59 bytes, but the file "
                     "ends 58 bytes later\n");
}

} // namespace
