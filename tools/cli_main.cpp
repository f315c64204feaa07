#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "tools/commands.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>
#endif

namespace {

constexpr const char* USAGE =
    "usage: tarvelo-cli chart FILE|FOLDER [--difficulty D]\n"
    "       tarvelo-cli groove --genre G --mode M --bars N [--tempo BPM] [--seed S] "
    "[--out FILE]\n"
#if defined(TARVELO_HAVE_NOTATION)
    "       tarvelo-cli notation FILE|FOLDER [--difficulty D] --musicxml OUT\n"
#endif
#if defined(TARVELO_HAVE_HISTORY)
    "       tarvelo-cli history [--song NAME] [--db FILE]\n"
    "       tarvelo-cli songs [--search TEXT] [--sort FIELD] [--folder DIR] [--db FILE]\n"
#endif
    ;

// Output that never reached its file (a full disk, a closed pipe) must not pass for success.
int check_output(int status) {
    errno = 0;
    std::cout.flush();
    const int err = errno;
    if (std::cout && std::ferror(stdout) == 0) {
        return status;
    }
    std::cerr << "tarvelo-cli: the output could not be written completely"
              << (err != 0 ? std::string(": ") + std::strerror(err) : std::string()) << "\n";
    return status == 0 ? 1 : status;
}

// The arguments as UTF-8, as the commands take file names. On Windows argv is in the ANSI code
// page, which cannot hold every file name; the wide command line can.
std::vector<std::string> utf8_args(int argc, char** argv) {
#if defined(_WIN32)
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide != nullptr) {
        std::vector<std::string> args;
        for (int i = 1; i < count; ++i) {
            args.push_back(tarvelo::path_to_utf8(std::filesystem::path(wide[i])));
        }
        LocalFree(wide);
        return args;
    }
#endif
    return std::vector<std::string>(argv + 1, argv + argc);
}

#if defined(_WIN32)
// The commands write UTF-8 with "\n" line ends. Windows would turn every "\n" into "\r\n" and
// show the bytes in the console's own code page; so the output goes out unchanged (scripts see
// the same bytes on every system), and a console shows it as UTF-8 while the command runs.
class WindowsOutput {
  public:
    WindowsOutput() : console_cp_(GetConsoleOutputCP()) {
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
        if (console_cp_ != 0) {
            SetConsoleOutputCP(CP_UTF8);
        }
    }
    ~WindowsOutput() {
        if (console_cp_ != 0) {
            SetConsoleOutputCP(console_cp_); // the console outlives the command
        }
    }
    WindowsOutput(const WindowsOutput&) = delete;
    WindowsOutput& operator=(const WindowsOutput&) = delete;

  private:
    UINT console_cp_;
};
#endif

int run(std::vector<std::string> args) {
    if (args.empty()) {
        std::cerr << USAGE;
        return 2;
    }
    const std::string command = args.front();
    args.erase(args.begin());
    if (command == "chart") {
        return tarvelo::cli::chart_command(args);
    }
    if (command == "groove") {
        return tarvelo::cli::groove_command(args);
    }
#if defined(TARVELO_HAVE_NOTATION)
    if (command == "notation") {
        return tarvelo::cli::notation_command(args);
    }
#endif
#if defined(TARVELO_HAVE_HISTORY)
    if (command == "history") {
        return tarvelo::cli::history_command(args);
    }
    if (command == "songs") {
        return tarvelo::cli::songs_command(args);
    }
#endif
    std::cerr << "unknown command: " << command << "\n" << USAGE;
    return 2;
}

} // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    const WindowsOutput output;
#endif
    return check_output(run(utf8_args(argc, argv)));
}
