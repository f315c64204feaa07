#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/file_io.h"
#include "common/midi/smf.h"
#include "groovegen/generate_form.h"
#include "groovegen/texts.h"
#include "temp_dir.h"

namespace tarvelo::groovegen {
namespace {

using test::names_in;
using test::TempDir;
using test::touch;

const std::string BARS_INVALID = "Bars must be a positive number.";
const std::string TEMPO_INVALID = "Tempo (BPM) must be a positive number.";

GenerateForm form(std::string bars, std::optional<std::string> tempo = std::nullopt,
                  std::string genre = "rock", std::string mode = "full") {
    return {std::move(genre), std::move(mode), std::move(bars), std::move(tempo)};
}

std::string error_of(const GenerateForm& f) {
    const auto checked = check_generate_form(f);
    const auto* error = std::get_if<std::string>(&checked);
    return error != nullptr ? *error : "";
}

TEST(Texts, EnglishColumnAndFallbacks) {
    EXPECT_EQ(t("title"), "Drum Pattern Generator 0.1");
    EXPECT_EQ(t("bars_invalid"), BARS_INVALID);
    EXPECT_EQ(t("status_ready"), "");
    EXPECT_EQ(t("mode", "de"), "Modus:");
    EXPECT_EQ(t("no_such_key"), "no_such_key");
    EXPECT_EQ(t("title", "fr"), "title");
    EXPECT_EQ(TXT.size(), 19U);
}

TEST(GenerateForm, ChecksInTheirOrder) {
    struct Case {
        GenerateForm form;
        std::string error;
    };
    const std::vector<Case> cases = {
        {form("8", std::nullopt, "waltz"), "Unknown genre: waltz"},
        {form("8", std::nullopt, "  Waltz \t"), "Unknown genre: waltz"},
        {form("0", std::nullopt, "rock", "Swing"), "Unknown mode: swing"},
        {form("0", "fast"), BARS_INVALID},
        {form("-3"), BARS_INVALID},
        {form(""), BARS_INVALID},
        {form("   "), BARS_INVALID},
        {form("eight"), BARS_INVALID},
        {form("2.5"), BARS_INVALID},
        {form("8_0"), BARS_INVALID},
        {form("+"), BARS_INVALID},
        {form("- 8"), BARS_INVALID},
        {form("8", "0"), TEMPO_INVALID},
        {form("8", "fast"), TEMPO_INVALID},
        {form("8", "-120"), TEMPO_INVALID},
        {form("8", "12.5"), TEMPO_INVALID},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_of(c.form), c.error) << c.form.bars << " / " << c.form.tempo.value_or("-");
    }
}

TEST(GenerateForm, AcceptedValues) {
    struct Case {
        GenerateForm form;
        long long bars;
        std::optional<long long> tempo;
    };
    const long long huge = std::numeric_limits<long long>::max();
    const std::vector<Case> cases = {
        {form(" 8 "), 8, std::nullopt},
        {form("08"), 8, std::nullopt},
        {form("+8"), 8, std::nullopt},
        {form("8", ""), 8, std::nullopt},
        {form("8", "  "), 8, std::nullopt},
        {form("8", " 0120 "), 8, 120},
        {form("8", "+99"), 8, 99},
        {form("99999999999999999999999"), huge, std::nullopt},
        {form("1", "3"), 1, 3}, // the writer, not the form, knows the slowest tempo
    };
    for (const Case& c : cases) {
        const auto checked = check_generate_form(c.form);
        ASSERT_TRUE(std::holds_alternative<GrooveParams>(checked)) << c.form.bars;
        const GrooveParams& p = std::get<GrooveParams>(checked);
        EXPECT_EQ(p.bars, c.bars);
        EXPECT_EQ(p.tempo_bpm, c.tempo);
        EXPECT_FALSE(p.filename);
    }
    const auto p =
        std::get<GrooveParams>(check_generate_form(form("4", std::nullopt, " JAZZ", "Fills ")));
    EXPECT_EQ(p.genre, "jazz");
    EXPECT_EQ(p.mode, "fills");
}

TEST(GenerateForm, ReportsTheWrittenFileRelativeToTheAppFolder) {
    TempDir app;
    const AppDirs dirs = app_dirs_for(app.path());
    create_song_folder(dirs.mid_dir);
    Rng rng(1);

    // The system's own separator: mid\\rock_full_groove_01.mid on Windows.
    const std::string mid = path_to_utf8(std::filesystem::path("mid") / "x").substr(0, 4);
    GenerateOutcome first = generate_from_form(form("2", "0120"), dirs, rng);
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(first.status,
              "Pattern saved as: " + mid + "rock_full_groove_01.mid (Tempo: 120 BPM)");
    EXPECT_EQ(first.done, "Pattern saved as: " + mid + "rock_full_groove_01.mid\nTempo: 120 BPM");
    const GenerateOutcome second = generate_from_form(form("2"), dirs, rng);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(
        second.status.rfind("Pattern saved as: " + mid + "rock_full_groove_02.mid (Tempo: 1", 0),
        0U)
        << second.status;
    EXPECT_EQ(names_in(dirs.mid_dir),
              (std::vector<std::string>{"rock_full_groove_01.mid", "rock_full_groove_02.mid"}));

    // A failed check or write says why and writes nothing.
    const GenerateOutcome slow = generate_from_form(form("2", "3"), dirs, rng);
    EXPECT_FALSE(slow.ok);
    EXPECT_EQ(slow.error.rfind("An error occurred while generating:\nTempo 3 BPM", 0), 0U)
        << slow.error;
    EXPECT_EQ(generate_from_form(form("x"), dirs, rng).error, BARS_INVALID);
    EXPECT_EQ(names_in(dirs.mid_dir).size(), 2U);
}

TEST(GenerateForm, ReportsASongFolderOutsideTheAppFolderWhole) {
    TempDir root;
    AppDirs dirs = app_dirs_for(root.path() / "bin");
    dirs.mid_dir = root.path() / "home" / "tarvelo" / "mid";
    create_song_folder(dirs.mid_dir);
    Rng rng(1);

    const GenerateOutcome outcome = generate_from_form(form("2", "120"), dirs, rng);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    const std::string whole = path_to_utf8(dirs.mid_dir / "rock_full_groove_01.mid");
    EXPECT_EQ(outcome.status, "Pattern saved as: " + whole + " (Tempo: 120 BPM)");
}

TEST(SongFolder, CreatedWithItsParentsOrAClearError) {
    TempDir dir;
    create_song_folder(dir.path() / "a" / "b" / "mid");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "a" / "b" / "mid"));
    create_song_folder(dir.path() / "a" / "b" / "mid"); // already there is fine

    touch(dir.path() / "mid");
    try {
        create_song_folder(dir.path() / "mid");
        ADD_FAILURE() << "a file stands where the song folder belongs";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("can't be created"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace tarvelo::groovegen
