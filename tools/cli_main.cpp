#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "tools/commands.h"

#if defined(_WIN32)
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>
#endif

namespace {

constexpr const char* USAGE =
    "usage: tarvelo-cli chart FILE\n"
    "       tarvelo-cli groove --genre G --mode M --bars N [--tempo BPM] [--seed S] "
    "[--out FILE]\n"
    "       tarvelo-cli history [--song NAME] [--db FILE]\n";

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
    if (command == "history") {
        return tarvelo::cli::history_command(args);
    }
    std::cerr << "unknown command: " << command << "\n" << USAGE;
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    return check_output(run(utf8_args(argc, argv)));
}
