// tarvelo-cli run from a folder whose name is not ASCII, through a POSIX shell; a Windows build
// runs the same from scripts/test-windows.sh.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/app_dirs.h"
#include "common/file_io.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/cli_run.h"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;

const std::string FOLDER = "\xC3\x9C"
                           "bungen \xE7\xB7\xB4\xE7\xBF\x92"; // "Übungen 練習"

using cli_test::run_captured;

TEST(UnicodePaths, TheCommandLineWorksFromAFolderWithANonAsciiName) {
    testing::TempDir tmp;
    const fs::path app = tmp.path() / path_from_utf8(FOLDER);
    fs::create_directories(app);
    const AppDirs dirs = app_dirs_for(app);

    // Run from the folder: its song folder lies beside it.
    const fs::path cli = app / "tarvelo-cli";
    fs::copy_file(fs::path(TARVELO_BIN_DIR) / "tarvelo-cli", cli);
    const auto groove = run_captured(
        "'" + path_to_utf8(cli) + "' groove --genre rock --mode full --bars 2", tmp.path());
    ASSERT_EQ(groove.status, 0) << groove.out;
    const fs::path first = dirs.mid_dir / "rock_full_groove_01.mid";
    EXPECT_THAT(groove.out, StartsWith("Pattern saved as: " + path_to_utf8(first) + "\n"));
    const auto chart =
        run_captured("'" + path_to_utf8(cli) + "' chart '" + path_to_utf8(first) + "'", tmp.path());
    EXPECT_EQ(chart.status, 0);
    EXPECT_THAT(chart.out, StartsWith("{\"tpb\":480,"));
}

} // namespace
} // namespace tarvelo
