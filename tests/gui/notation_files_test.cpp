// The whole song's notation written as a PDF and as MusicXML, read back with poppler's tools.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>

#include "common/file_io.h"
#include "tests/notation/groove.h"
#include "tests/support/temp_dir.h"
#include "trainer/gui/notation_files.h"

namespace tarvelo::testing {
namespace {

namespace fs = std::filesystem;

// The output of a command, or nullopt where it could not run.
std::optional<std::string> run(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        return std::nullopt;
    }
    std::string out;
    std::array<char, 4096> buf{};
    while (const std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe.get())) {
        out.append(buf.data(), n);
    }
    return out;
}

bool have_poppler() {
    const auto out =
        run("command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null && echo ok");
    return out && out->find("ok") != std::string::npos;
}

TEST(NotationFiles, ThePdfHoldsTheWholeSongOnNumberedPagesUnderItsTitle) {
    if (!have_poppler()) {
        GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed";
    }
    TempDir dir;
    const fs::path pdf = dir.path() / "Backbeat.pdf";
    write_notation_pdf(pdf, rock_beat(120, 4), "Backbeat");
    const std::string info = run("pdfinfo '" + path_to_utf8(pdf) + "'").value_or("");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)"))) << info;
    const int pages = std::stoi(m[1]);
    EXPECT_GE(pages, 3);
    EXPECT_TRUE(std::regex_search(info, std::regex("Title:\\s+Backbeat\n"))) << info;
    EXPECT_NE(info.find("A4"), std::string::npos) << info;
    const auto page_text = [&](int page) {
        const std::string n = std::to_string(page);
        return run("pdftotext -f " + n + " -l " + n + " '" + path_to_utf8(pdf) + "' -")
            .value_or("");
    };
    const std::string first = page_text(1);
    EXPECT_NE(first.find("Backbeat"), std::string::npos) << first;
    EXPECT_NE(first.find("\xE2\x99\xA9 = 120"), std::string::npos) << first;
    EXPECT_NE(first.find("Page 1 of " + std::to_string(pages)), std::string::npos) << first;
    const std::string last = page_text(pages);
    const std::string end = "Page " + std::to_string(pages) + " of " + std::to_string(pages);
    EXPECT_NE(last.find(end), std::string::npos) << last;
    EXPECT_NE(last.find("Backbeat"), std::string::npos) << "the title over every page";
}

TEST(NotationFiles, MusicXmlIsWrittenAndUnwritablePlacesAreRefused) {
    TempDir dir;
    const fs::path xml = dir.path() / "beat.musicxml";
    write_notation_musicxml(xml, rock_beat(2), "Beat");
    const std::vector<std::uint8_t> bytes = read_file_bytes(xml);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("<score-partwise"), std::string::npos);
    EXPECT_NE(text.find("<work-title>Beat</work-title>"), std::string::npos);
    const fs::path nowhere = dir.path() / "missing" / "folder" / "x";
    EXPECT_THROW(write_notation_musicxml(nowhere, rock_beat(2), "Beat"), std::runtime_error);
    EXPECT_THROW(write_notation_pdf(nowhere, rock_beat(2), "Beat"), std::runtime_error);
    EXPECT_FALSE(fs::exists(nowhere));
}

TEST(NotationFiles, TheTitleIsAFilesNameWithoutItsExtensionOrAFoldersWholeName) {
    struct Case {
        const char* key;
        const char* title;
    };
    for (const Case c :
         {Case{"groove.mid", "groove"}, Case{"LOUD.MID", "LOUD"}, Case{"score.musicxml", "score"},
          Case{"Band - Song (live)", "Band - Song (live)"}, Case{"Mr. Big", "Mr. Big"},
          Case{"v1.2 demo", "v1.2 demo"}}) {
        EXPECT_EQ(notation_title(c.key), c.title) << c.key;
    }
}

} // namespace
} // namespace tarvelo::testing
