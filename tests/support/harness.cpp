#include "tests/support/harness.h"

#include <fstream>
#include <sstream>

#include "common/file_io.h"

namespace tarvelo::testing {

Harness::Harness(const std::string& folder_name) : dir(folder_name) {}

App& Harness::start() {
    app_ptr = std::make_unique<App>(
        AppEnv{dir.dirs(), clock, scheduler, ports, host, OutputScheduler::Mode::pumped, &store});
    return *app_ptr;
}

void Harness::put_song(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(dir.dirs().mid_dir);
    std::ofstream out(dir.dirs().mid_dir / path_from_utf8(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void Harness::put_settings(const std::string& text) {
    std::ofstream out(dir.path() / "Tarvelo.json", std::ios::binary);
    out << text;
}

std::string Harness::read_settings() const {
    std::ifstream in(dir.path() / "Tarvelo.json", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace tarvelo::testing
