#include "trainer/chart/starter_songs.h"

#include <algorithm>
#include <system_error>

#include "common/file_io.h"
#include "groovegen/generate_form.h"
#include "groovegen/groove_writer.h"
#include "groovegen/styles.h"

namespace tarvelo {

namespace {

constexpr long long STARTER_BARS = 8;
constexpr std::uint64_t STARTER_SEED = 20'260'101;

bool holds_nothing(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) {
        return !ec;
    }
    return std::filesystem::is_directory(folder, ec) &&
           std::filesystem::directory_iterator(folder, ec) ==
               std::filesystem::directory_iterator() &&
           !ec;
}

// "blast_black" -> "Blast Black"
std::string genre_title(std::string_view genre) {
    std::string title = groovegen::title_case(genre);
    std::replace(title.begin(), title.end(), '_', ' ');
    return title;
}

} // namespace

std::optional<std::string> write_starter_songs(const std::filesystem::path& folder,
                                               JsonStore& prefs) {
    if (prefs.get_bool(STARTER_SONGS_KEY, false) || !holds_nothing(folder)) {
        return std::nullopt;
    }
    try {
        groovegen::create_song_folder(folder);
        std::uint64_t seed = STARTER_SEED;
        for (const std::string_view genre : groovegen::GENRES) {
            groovegen::Rng rng(seed++);
            groovegen::GrooveParams params;
            params.genre = genre;
            params.mode = "full";
            params.bars = STARTER_BARS;
            params.tempo_bpm = groovegen::default_tempo_for_genre(genre, rng);
            params.filename =
                folder / path_from_utf8("Starter " + genre_title(genre) + " groove " +
                                        std::to_string(*params.tempo_bpm) + " BPM.mid");
            groovegen::make_random_groove(folder, params, rng);
        }
    } catch (const std::exception& e) {
        return std::string("Starter songs could not be written: ") + e.what();
    }
    prefs.set(STARTER_SONGS_KEY, true);
    return "Starter songs: " + std::to_string(groovegen::GENRES.size()) +
           " grooves to play along with, written into " + path_to_utf8(folder) + ".";
}

} // namespace tarvelo
