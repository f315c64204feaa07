#include "tools/load_song.h"

#include <iostream>
#include <string>

#include "common/file_io.h"
#include "common/text.h"

namespace tarvelo::cli {

bool read_difficulty(const Options& options, Difficulty& difficulty) {
    difficulty = Difficulty::expert;
    if (const auto it = options.find("--difficulty"); it != options.end()) {
        const auto chosen = difficulty_from_name(it->second);
        if (!chosen) {
            std::cerr << "unknown difficulty: " << it->second
                      << " (Expert, Hard, Medium or Easy)\n";
            return false;
        }
        difficulty = *chosen;
    }
    return true;
}

MidiChart load_any(const std::filesystem::path& path, Difficulty difficulty) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        return load_chart_folder(path, difficulty).chart;
    }
    const std::string name = ascii_lower(path_to_utf8(path.filename()));
    if (name == "notes.mid" || name.ends_with(".chart")) {
        return load_chart_file(path, difficulty).chart;
    }
    return load_song_file(path);
}

} // namespace tarvelo::cli
