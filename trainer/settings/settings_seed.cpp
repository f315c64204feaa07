#include "trainer/settings/settings_seed.h"

#include <filesystem>
#include <system_error>

#include "common/file_io.h"

namespace tarvelo {

namespace fs = std::filesystem;

std::optional<std::string> adopt_program_settings(const AppDirs& dirs,
                                                  const std::string& file_name) {
    if (!dirs.user_folders) {
        return std::nullopt;
    }
    const fs::path from = dirs.app_dir / path_from_utf8(file_name);
    const fs::path to = dirs.config_dir / path_from_utf8(file_name);
    std::error_code ec;
    // Anything at the user's place, even a link that leads nowhere, is the user's own.
    if (fs::exists(fs::symlink_status(to, ec)) || !fs::is_regular_file(from, ec)) {
        return std::nullopt;
    }
    try {
        const std::vector<std::uint8_t> bytes = read_file_bytes(from);
        fs::create_directories(dirs.config_dir, ec);
        write_file_bytes(to, bytes);
    } catch (const FileError&) {
        return std::nullopt;
    }
    return "Settings: started from " + path_to_utf8(from) + ", copied to " + path_to_utf8(to);
}

} // namespace tarvelo
