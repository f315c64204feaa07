// A program whose settings live in the user's folder while its own folder holds a settings file
// (a copy on a read-only share, settings an administrator prepared) starts from that file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/file_io.h"
#include "tests/support/harness.h"

namespace tarvelo::testing {
namespace {

namespace fs = std::filesystem;

// Written the way a hand edits it: the copy must keep every byte.
const std::string PREPARED = "{\n\t\"tempo\": 120 ,\"zz_site\": \"Saal 2\"}\n";

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The program in a folder of its own, its settings in a user folder (not created yet).
struct ProgramBesideUserFolder {
    Harness h;
    AppDirs dirs;
    std::unique_ptr<App> app;

    ProgramBesideUserFolder() {
        dirs = h.dir.dirs();
        dirs.config_dir = h.dir.path() / "config" / "tarvelo";
        dirs.user_folders = true;
    }
    App& start() {
        h.host.console_lines.clear();
        app = std::make_unique<App>(AppEnv{dirs, h.clock, h.scheduler, h.ports, h.host,
                                           &h.output, &h.store});
        return *app;
    }
    fs::path beside_program() const { return dirs.app_dir / "Tarvelo.json"; }
    fs::path user_file() const { return dirs.config_dir / "Tarvelo.json"; }
};

TEST(SettingsSeed, TheFileBesideTheProgramBecomesTheFirstUserSettingsAndIsSaidOnce) {
    ProgramBesideUserFolder p;
    std::ofstream(p.beside_program(), std::ios::binary) << PREPARED;
    const auto before = fs::last_write_time(p.beside_program());
    App& app = p.start();
    EXPECT_EQ(app.fields().tempo_var.get(), 120);
    EXPECT_EQ(read_text(p.user_file()), PREPARED);
    const std::string line = "Settings: started from " + path_to_utf8(p.beside_program()) +
                             ", copied to " + path_to_utf8(p.user_file());
    EXPECT_THAT(p.h.host.console_lines, ::testing::Contains(line));

    // The user's own settings from now on: saved there, and said no more.
    app.step(Field::tempo, "90");
    p.start();
    EXPECT_EQ(p.app->fields().tempo_var.get(), 90);
    EXPECT_THAT(p.h.host.console_lines, ::testing::Not(::testing::Contains(line)));
    EXPECT_EQ(read_text(p.beside_program()), PREPARED) << "the program's folder is only read";
    EXPECT_EQ(fs::last_write_time(p.beside_program()), before);
}

TEST(SettingsSeed, UserSettingsThatExistStayAndNothingIsMadeWithoutAFileBesideTheProgram) {
    {
        ProgramBesideUserFolder p;
        std::ofstream(p.beside_program(), std::ios::binary) << PREPARED;
        fs::create_directories(p.dirs.config_dir);
        std::ofstream(p.user_file(), std::ios::binary) << R"({"tempo": 80})";
        EXPECT_EQ(p.start().fields().tempo_var.get(), 80);
        EXPECT_EQ(read_text(p.user_file()), R"({"tempo": 80})");
    }
    {
        ProgramBesideUserFolder p;
        EXPECT_EQ(p.start().fields().tempo_var.get(), 100);
        EXPECT_FALSE(fs::exists(p.user_file()));
        EXPECT_THAT(p.h.host.console_lines,
                    ::testing::Not(::testing::Contains(::testing::HasSubstr("Settings:"))));
    }
}

} // namespace
} // namespace tarvelo::testing
