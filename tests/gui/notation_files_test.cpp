// The whole song's notation written as a PDF and as MusicXML, read back with poppler's tools.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "common/file_io.h"
#include "tests/notation/groove.h"
#include "tests/support/temp_dir.h"
#include "trainer/gui/notation_files.h"

namespace tarvelo::testing {
namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
// Windows has no poppler. Under Wine the build machine's pdfinfo and pdftotext read the PDF:
// Wine starts a Linux program as it starts a Windows one, though with no handle to wait on
// and no pipe to its output. So the build machine's shell runs the reader into a file named
// for it once it is complete, and the test waits for that name. Elsewhere there is no reader.
using WineFileName = char*(CDECL*)(LPCWSTR);
using WineDosName = WCHAR*(CDECL*)(const char*);

template <typename F>
F wine_function(const char* name) {
    return reinterpret_cast<F>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

// The Windows name of a program of the build machine, or empty.
std::wstring host_program(const char* unix_path) {
    const auto dos_name = wine_function<WineDosName>("wine_get_dos_file_name");
    WCHAR* found = dos_name ? dos_name(unix_path) : nullptr;
    if (!found) {
        return {};
    }
    std::wstring program(found);
    HeapFree(GetProcessHeap(), 0, found);
    return GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES ? std::wstring{}
                                                                          : program;
}

bool have_poppler() {
    return !host_program("/bin/sh").empty() && !host_program("/usr/bin/pdfinfo").empty() &&
           !host_program("/usr/bin/pdftotext").empty();
}

// The build machine's path of a file.
std::string host_path(const fs::path& file) {
    const auto unix_name = wine_function<WineFileName>("wine_get_unix_file_name");
    char* name = unix_name(file.wstring().c_str());
    if (!name) {
        throw std::runtime_error("no build-machine path for " + path_to_utf8(file));
    }
    std::string path(name);
    HeapFree(GetProcessHeap(), 0, name);
    return path;
}

// The standard output of a poppler program given OPTIONS, the PDF and REST, or nullopt.
std::optional<std::string> poppler(const char* program, const std::string& options,
                                   const fs::path& pdf, const std::string& rest = "") {
    const fs::path out = pdf.parent_path() / (std::string(program) + ".out");
    std::error_code ec;
    fs::remove(out, ec);
    // sh -c SCRIPT PDF OUT, quoted as a Windows command line: \" is a quote inside quotes.
    const std::string script = std::string(program) + " " + options + " \\\"$0\\\" " + rest +
                               " >\\\"$1.part\\\"; mv \\\"$1.part\\\" \\\"$1\\\"";
    const std::string line = "sh -c \"" + script + "\" \"" + host_path(pdf) + "\" \"" +
                             host_path(out) + "\"";
    std::wstring command = path_from_utf8(line).wstring();
    const std::wstring shell = host_program("/bin/sh");
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(shell.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        return std::nullopt;
    }
    if (process.hProcess) {
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    for (int tries = 0; tries < 600 && !fs::exists(out, ec); ++tries) {
        Sleep(50);
    }
    if (!fs::exists(out, ec)) {
        return std::nullopt;
    }
    const std::vector<std::uint8_t> bytes = read_file_bytes(out);
    fs::remove(out, ec);
    return std::string(bytes.begin(), bytes.end());
}
#else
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

// The standard output of a poppler program given OPTIONS, the PDF and REST, or nullopt.
std::optional<std::string> poppler(const char* program, const std::string& options,
                                   const fs::path& pdf, const std::string& rest = "") {
    return run(std::string(program) + " " + options + " '" + path_to_utf8(pdf) + "' " + rest);
}
#endif

TEST(NotationFiles, ThePdfHoldsTheWholeSongOnNumberedPagesUnderItsTitle) {
    if (!have_poppler()) {
        GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed";
    }
    TempDir dir;
    const fs::path pdf = dir.path() / "Backbeat.pdf";
    write_notation_pdf(pdf, rock_beat(120, 4), "Backbeat");
    const std::string info = poppler("pdfinfo", "", pdf).value_or("");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)"))) << info;
    const int pages = std::stoi(m[1]);
    EXPECT_GE(pages, 3);
    EXPECT_TRUE(std::regex_search(info, std::regex("Title:\\s+Backbeat\n"))) << info;
    EXPECT_NE(info.find("A4"), std::string::npos) << info;
    const auto page_text = [&](int page) {
        const std::string n = std::to_string(page);
        return poppler("pdftotext", "-f " + n + " -l " + n, pdf, "-").value_or("");
    };
    const std::string first = page_text(1);
#if defined(_WIN32)
    // Qt's offscreen platform under Wine finds no font whose glyphs it can embed: the words are
    // drawn as empty boxes, and there is no text to read.
    if (first.find_first_not_of(" \n\f") == std::string::npos) {
        GTEST_SKIP() << "the PDF's pages hold no text: no font to embed in this Wine";
    }
#endif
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
