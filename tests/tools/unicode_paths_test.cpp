// The programs' file operations in a folder whose name is not ASCII, and a guard that no path
// reaches a file call or a text through its narrow string (which on Windows throws or mangles
// every character outside the ANSI code page, while Linux never shows the fault).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "common/app_dirs.h"
#include "common/file_io.h"
#include "groovegen/generate_form.h"
#include "tests/support/temp_dir.h"
#include "trainer/chart/chart.h"
#include "trainer/settings/config.h"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string FOLDER = "\xC3\x9C"
                           "bungen \xE7\xB7\xB4\xE7\xBF\x92"; // "Übungen 練習"

TEST(UnicodePaths, FileOperationsWorkInAFolderWithANonAsciiName) {
    testing::TempDir tmp;
    const fs::path app = tmp.path() / path_from_utf8(FOLDER);
    fs::create_directories(app);
    const AppDirs dirs = app_dirs_for(app);

    // The generator window's work: grooves, reported relative to the folder.
    groovegen::create_song_folder(dirs.mid_dir);
    groovegen::Rng rng(3);
    for (const char* name : {"rock_full_groove_01.mid", "rock_full_groove_02.mid"}) {
        const groovegen::GenerateOutcome outcome =
            groovegen::generate_from_form({"rock", "full", "2", std::nullopt}, dirs, rng);
        ASSERT_TRUE(outcome.ok) << outcome.error;
        EXPECT_THAT(outcome.status,
                    StartsWith("Pattern saved as: " + path_to_utf8(fs::path("mid") / name) + " ("));
    }
    const MidiChart loaded = MidiChart::load_from_file(dirs.mid_dir / "rock_full_groove_02.mid");
    EXPECT_FALSE(loaded.events.empty());

    // The trainer's settings file, saved and read back through the file helper.
    const fs::path settings = dirs.config_dir / "Tarvelo.json";
    nlohmann::ordered_json cfg = default_config();
    cfg["tempo"] = 77;
    write_config_file(settings, cfg);
    EXPECT_EQ(load_config_file(settings)["tempo"], 77);
    write_file_bytes(temp_file_for(settings), "stray");
    remove_stray_temp_files(settings);
    EXPECT_EQ(testing::names_in(app), (std::vector<std::string>{"Tarvelo.json", "mid"}));

    // Texts name the path in UTF-8.
    try {
        read_file_bytes(app / "fehlt.mid");
        ADD_FAILURE() << "read a missing file";
    } catch (const FileError& e) {
        EXPECT_THAT(e.what(), HasSubstr(path_to_utf8(path_from_utf8(FOLDER) / "fehlt.mid")));
    }
}

TEST(UnicodePaths, NoSourceOpensOrShowsAPathThroughItsNarrowString) {
    // path.string() and the narrow C calls; wide calls, streams on a path and path_to_utf8
    // are the ways that work everywhere.
    const std::regex narrow(R"(\.string\(\)|\bfopen\s*\(|\bopen\s*\([^)]*\.string)");
    std::vector<std::string> found;
    for (const char* folder : {"common", "groovegen", "tools", "trainer/chart"}) {
        for (const auto& entry :
             fs::recursive_directory_iterator(fs::path(TARVELO_SOURCE_DIR) / folder)) {
            const fs::path& p = entry.path();
            if (p.extension() != ".cpp" && p.extension() != ".h") {
                continue;
            }
            std::ifstream in(p);
            int line_no = 0;
            for (std::string line; std::getline(in, line);) {
                ++line_no;
                if (std::regex_search(line, narrow)) {
                    found.push_back(path_to_utf8(p.lexically_relative(TARVELO_SOURCE_DIR)) + ":" +
                                    std::to_string(line_no) + ": " + line);
                }
            }
        }
    }
    EXPECT_THAT(found, ::testing::IsEmpty());
}

} // namespace
} // namespace tarvelo
