#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarvelo {

// Whether a file name names a song: it ends in ".mid" or ".midi", in any case.
bool is_song_name(std::string_view name);

// The song file names in the folder, sorted by character code (upper case before lower case);
// the folder is made first, with its parents, where it is missing. A folder that cannot be made
// or read sets ec and gives nothing.
std::vector<std::string> list_songs(const std::filesystem::path& folder, std::error_code& ec);

} // namespace tarvelo
