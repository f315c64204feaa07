#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/file_io.h"
#include "tests/chart/rhythm_fixtures.h"
#include "tests/support/temp_dir.h"
#include "trainer/chart/song_ini.h"

namespace tarvelo {
namespace {

using testing::bytes_of;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

SongIni parse(const std::string& text) {
    return parse_song_ini(bytes_of(text));
}

TEST(SongIni, ReadsTheSongSectionInAnyCase) {
    const SongIni ini = parse("; made by a tool\n"
                              "[Song]\n"
                              "Name = <color=#FF0000>Red</color> Song \n"
                              "ARTIST=The Band\n"
                              "frets = Someone Else\n"
                              "charter = Someone\n"
                              "delay = -120\n"
                              "pro_drums = True\n"
                              "five_lane_drums = 0\n"
                              "# a comment\n"
                              "song_length = 1000\n"
                              "[other]\n"
                              "name = not this one\n");
    EXPECT_EQ(ini.name, "Red Song");
    EXPECT_EQ(ini.artist, "The Band");
    EXPECT_EQ(ini.charter, "Someone");
    EXPECT_EQ(ini.delay_ms, -120.0);
    EXPECT_EQ(ini.pro_drums, true);
    EXPECT_EQ(ini.five_lane_drums, false);
    EXPECT_EQ(ini.values.at("song_length"), "1000");
    EXPECT_EQ(ini.values.at("name"), "<color=#FF0000>Red</color> Song");
    EXPECT_THAT(ini.warnings, IsEmpty());
    const DrumOptions options = ini.drum_options(Difficulty::hard);
    EXPECT_EQ(options.difficulty, Difficulty::hard);
    EXPECT_TRUE(options.pro_drums);
    EXPECT_FALSE(options.five_lane_drums);

    EXPECT_EQ(parse("[song]\nfrets = Someone Else\n").charter, "Someone Else");
    EXPECT_EQ(parse("[song]\nname = a <3 b\n").name, "a <3 b"); // no tag
}

TEST(SongIni, JunkAndValuesOfTheWrongKindAreSaidAndLeftOut) {
    const SongIni ini = parse("[song]\r\n"
                              "name = Fine\r\n"
                              "this line is junk\r\n"
                              "= no key\r\n"
                              "delay = soon\r\n"
                              "pro_drums = maybe\r\n");
    EXPECT_EQ(ini.name, "Fine");
    EXPECT_FALSE(ini.delay_ms);
    EXPECT_FALSE(ini.pro_drums);
    EXPECT_THAT(
        ini.warnings,
        ElementsAre("song.ini: 2 lines without \"key = value\" skipped, the first at line 3",
                    "song.ini: delay = soon is no number of milliseconds; no delay is used",
                    "song.ini: pro_drums = maybe is neither True nor False; it is left out"));
    EXPECT_THAT(parse("name = x\n").warnings, ElementsAre("song.ini has no [song] section"));
    EXPECT_EQ(parse("name = x\n").name, "");
}

TEST(SongIni, OtherEncodingsAreReadAsWhatTheyAre) {
    const std::string text = "[song]\nname = Caf\xC3\xA9\n";
    std::vector<std::uint8_t> utf16 = {0xFF, 0xFE};
    for (char16_t c : u"[song]\nname = Caf\u00E9\n") {
        if (c != 0) {
            utf16.insert(utf16.end(),
                         {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>(c >> 8)});
        }
    }
    std::vector<std::uint8_t> bom = {0xEF, 0xBB, 0xBF};
    bom.insert(bom.end(), text.begin(), text.end());
    for (const auto& bytes : {bytes_of(text), bom, utf16}) {
        const SongIni ini = parse_song_ini(bytes);
        EXPECT_EQ(ini.name, "Caf\xC3\xA9");
        EXPECT_THAT(ini.warnings, IsEmpty());
    }
    const SongIni latin = parse("[song]\nname = Caf\xE9 \x80\n");
    EXPECT_EQ(latin.name, "Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_THAT(latin.warnings, ElementsAre("song.ini is not UTF-8; it is read as Windows-1252"));
    // Binary junk is read without harm and says so.
    const std::vector<std::uint8_t> junk = {0x00, 0xFF, 0x13, '[', 0x00, ']', '\n', 0x9D, '='};
    EXPECT_FALSE(parse_song_ini(junk).warnings.empty());
}

TEST(SongIni, AFileThatIsMissingUnreadableOrTooLargeGivesNoFields) {
    const testing::TempDir dir;
    EXPECT_THAT(read_song_ini(dir.path() / "song.ini").warnings, IsEmpty());
    const SongIni folder = read_song_ini(dir.path());
    EXPECT_THAT(folder.warnings, ElementsAre("song.ini could not be read: Is a folder, not a "
                                             "regular file: " +
                                             path_to_utf8(dir.path())));
    {
        std::ofstream big(dir.path() / "song.ini");
        big << "[song]\nname = big\n" << std::string(MAX_SONG_INI_BYTES, ';');
    }
    const SongIni large = read_song_ini(dir.path() / "song.ini");
    EXPECT_EQ(large.name, "");
    EXPECT_THAT(large.warnings,
                ElementsAre("song.ini is larger than 1 MiB (" +
                            std::to_string(std::filesystem::file_size(dir.path() / "song.ini")) +
                            " bytes); it is not read"));
}

} // namespace
} // namespace tarvelo
