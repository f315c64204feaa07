#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/app_dirs.h"
#include "groovegen/groove_writer.h"
#include "groovegen/random.h"

namespace tarvelo::groovegen {

// What the window's fields hold when "Generate" is pressed.
struct GenerateForm {
    std::string genre;
    std::string mode;
    std::string bars;
    // The tempo field's text; absent while "Use genre default tempo" is set, so it is not read.
    std::optional<std::string> tempo;
};

// The window's checks in their order: the writer's parameters, or the text of the first failure.
std::variant<GrooveParams, std::string> check_generate_form(const GenerateForm& form);

// The written path relative to the application folder, with the platform's separator; a path
// outside that folder (the user's song folder of an installed program) is given whole.
std::string relative_to_app_dir(const std::filesystem::path& path,
                                const std::filesystem::path& app_dir);

// What one press of "Generate" leads to: an error box, or a new status line and a "Done" box.
struct GenerateOutcome {
    bool ok = false;
    std::string error;  // text of the error box
    std::string status; // status line after a success
    std::string done;   // text of the success box
};

// Checks the form and writes the groove into dirs.mid_dir.
GenerateOutcome generate_from_form(const GenerateForm& form, const AppDirs& dirs, Rng& rng);

// Creates the song folder with its missing parents; FileError with a clear text when it can't.
void create_song_folder(const std::filesystem::path& mid_dir);

} // namespace tarvelo::groovegen
