#include <iostream>
#include <string>
#include <vector>

#include "tools/commands.h"

namespace {

constexpr const char* USAGE =
    "usage: tarvelo-cli chart FILE\n"
    "       tarvelo-cli groove --genre G --mode M --bars N [--tempo BPM] [--seed S] "
    "[--out FILE]\n"
    "       tarvelo-cli history [--song NAME] [--db FILE]\n";

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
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
