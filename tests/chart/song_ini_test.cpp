#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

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

// One song.ini in each encoding its writers use, its name read as the same text.
TEST(SongIni, OtherEncodingsAreReadAsWhatTheyAre) {
    const auto utf16 = [](std::u16string_view text, bool little_endian) {
        std::vector<std::uint8_t> out = little_endian ? std::vector<std::uint8_t>{0xFF, 0xFE}
                                                      : std::vector<std::uint8_t>{0xFE, 0xFF};
        for (const char16_t c : text) {
            const auto low = static_cast<std::uint8_t>(c & 0xFF);
            const auto high = static_cast<std::uint8_t>(c >> 8);
            out.insert(out.end(), little_endian ? std::initializer_list{low, high}
                                                : std::initializer_list{high, low});
        }
        return out;
    };
    const std::string head = "[song]\nname = ";
    const std::string cafe = "Caf\xC3\xA9";
    // "ドラム" (drums) in UTF-8 and in Shift-JIS.
    const std::string drums = "\xE3\x83\x89\xE3\x83\xA9\xE3\x83\xA0";
    const std::string drums_sjis = "\x83\x68\x83\x89\x83\x80";
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"UTF-8", bytes_of(head + cafe + "\n"), cafe},
        {"UTF-8 with its mark", bytes_of("\xEF\xBB\xBF" + head + drums + "\n"), drums},
        {"UTF-16 LE", utf16(u"[song]\nname = Caf\u00E9\n", true), cafe},
        {"UTF-16 BE", utf16(u"[song]\r\nname = \u30C9\u30E9\u30E0\r\n", false), drums},
        {"Shift-JIS", bytes_of(head + drums_sjis + " 2\r\nartist = x\r\n"), drums + " 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SongIni ini = parse_song_ini(c.bytes);
        EXPECT_EQ(ini.name, c.name);
        EXPECT_THAT(ini.warnings, IsEmpty());
    }
    // Neither: every byte a Windows-1252 character (Latin-1 but for 0x80-0x9F), and said.
    for (const std::string& latin :
         {head + "Caf\xE9 \x80\n", "\xEF\xBB\xBF" + head + "Caf\xE9 \x80\n"}) {
        const SongIni ini = parse(latin);
        EXPECT_EQ(ini.name, "Caf\xC3\xA9 \xE2\x82\xAC");
        EXPECT_THAT(ini.warnings, ElementsAre("song.ini is not UTF-8; it is read as Windows-1252"));
    }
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
