#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>

#include "common/file_io.h"

namespace tarvelo::cli_test {

struct CliRun {
    int status = -1;
    std::string out, err;
};

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a shell command line whose output and errors go to out.txt and err.txt in dir (unless
// the line sends its output elsewhere itself), and returns its exit status with both texts.
inline CliRun run_captured(const std::string& command, const std::filesystem::path& dir,
                           const std::string& out_target = "") {
    const std::filesystem::path out = dir / "out.txt";
    const std::filesystem::path err = dir / "err.txt";
    const std::string line = command + " >'" +
                             (out_target.empty() ? path_to_utf8(out) : out_target) + "' 2>'" +
                             path_to_utf8(err) + "'";
    const int raw = std::system(line.c_str());
    CliRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
}

} // namespace tarvelo::cli_test
