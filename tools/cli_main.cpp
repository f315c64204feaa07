#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tools/commands.h"

namespace {

constexpr const char* USAGE =
    "usage: tarvelo-cli chart FILE\n"
    "       tarvelo-cli groove --genre G --mode M --bars N [--tempo BPM] [--seed S] "
    "[--out FILE]\n";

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
    std::cerr << "unknown command: " << command << "\n" << USAGE;
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    return check_output(run(std::vector<std::string>(argv + 1, argv + argc)));
}
