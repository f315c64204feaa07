#include <exception>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "common/file_io.h"
#include "tools/commands.h"
#include "tools/load_song.h"
#include "trainer/notation/musicxml_writer.h"
#include "trainer/notation/score.h"

namespace tarvelo::cli {

// Writes the drum part of one song as MusicXML; a song that does not load or cannot be
// written prints the reason on stderr and leaves no file behind.
int notation_command(const std::vector<std::string>& args) {
    const auto options = args.empty() ? std::nullopt
                                      : parse_options({args.begin() + 1, args.end()},
                                                      {"--difficulty", "--musicxml"}, {"--musicxml"});
    if (!options || args[0].starts_with("--")) {
        std::cerr << "usage: tarvelo-cli notation FILE|FOLDER [--difficulty D] --musicxml OUT\n";
        return 2;
    }
    Difficulty difficulty = Difficulty::expert;
    if (!read_difficulty(*options, difficulty)) {
        return 1;
    }
    try {
        const std::filesystem::path song = path_from_utf8(args[0]);
        const notation::Score score = notation::build_score(load_any(song, difficulty));
        std::ostringstream text;
        // The title: a song folder's name, or a file's name without its extension.
        std::error_code ec;
        const std::filesystem::path name =
            song.has_filename() ? song.filename() : song.parent_path().filename();
        const bool folder = std::filesystem::is_directory(song, ec);
        notation::write_musicxml(text, score, path_to_utf8(folder ? name : name.stem()));
        write_file_bytes(path_from_utf8(options->at("--musicxml")), text.str());
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace tarvelo::cli
