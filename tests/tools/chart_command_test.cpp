#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

CliResult run_chart(const fs::path& song) {
    const fs::path dir = fs::temp_directory_path() / ("chart-cli-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string cmd = "'" + (fs::path(TARVELO_BIN_DIR) / "tarvelo-cli").string() +
                            "' chart '" + song.string() + "' >'" + (dir / "out").string() +
                            "' 2>'" + (dir / "err").string() + "'";
    const int raw = std::system(cmd.c_str());
    CliResult r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir / "out"), slurp(dir / "err")};
    fs::remove_all(dir);
    return r;
}

const fs::path FIXTURES = fs::path(TARVELO_FIXTURES_DIR) / "chart";

TEST(ChartCommand, PrintsTheChartAsOneJsonObject) {
    const CliResult r = run_chart(FIXTURES / "small_song.mid");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, slurp(FIXTURES / "small_song.json"));
    EXPECT_EQ(r.err, "");
}

TEST(ChartCommand, AFileThatDoesNotLoadPrintsTheReasonOnStderrOnly) {
    const CliResult r = run_chart(FIXTURES / "cut_off.mid");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "track 1 is cut off: its chunk at byte 55 announces 59 bytes, but the file "
                     "ends 58 bytes later\n");
}

} // namespace
