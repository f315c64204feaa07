#include "trainer/app/starter_songs.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "common/file_io.h"
#include "groovegen/generate_form.h"
#include "groovegen/groove_writer.h"
#include "groovegen/styles.h"

namespace tarvelo {

namespace {

constexpr long long STARTER_BARS = 8;
constexpr std::uint64_t STARTER_SEED = 20'260'101;

// The set from easy to hard, by strokes a second: a newcomer begins with a sparse groove at a
// moderate tempo, and every song after it asks for more (syncopation, speed, then blast
// beats). Each tempo lies in its genre's range; the first three go without fills.
struct StarterSong {
    std::string_view genre;
    std::string_view mode;
    long long bpm;
};
constexpr std::array<StarterSong, 10> STARTER_SET = {{
    {"reggae", "groove", 84},
    {"pop", "groove", 96},
    {"rock", "groove", 108},
    {"funk", "full", 96},
    {"jazz", "full", 160},
    {"punk", "full", 160},
    {"metal", "full", 172},
    {"blast_death", "full", 240},
    {"blast", "full", 200},
    {"blast_black", "full", 220},
}};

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
        for (std::size_t i = 0; i < STARTER_SET.size(); ++i) {
            const StarterSong& song = STARTER_SET[i];
            groovegen::Rng rng(seed++);
            groovegen::GrooveParams params;
            params.genre = song.genre;
            params.mode = song.mode;
            params.bars = STARTER_BARS;
            params.tempo_bpm = song.bpm;
            // The song list is sorted by name: the leading number keeps the set in its order.
            char number[4];
            std::snprintf(number, sizeof number, "%02d", static_cast<int>(i + 1));
            params.filename =
                folder / path_from_utf8(std::string(number) + " Starter " + genre_title(song.genre) +
                                        " groove " + std::to_string(song.bpm) + " BPM.mid");
            groovegen::make_random_groove(folder, params, rng);
        }
    } catch (const std::exception& e) {
        return std::string("Starter songs could not be written: ") + e.what();
    }
    prefs.set(STARTER_SONGS_KEY, true);
    return "Starter songs: " + std::to_string(STARTER_SET.size()) +
           " grooves to play along with, written into " + path_to_utf8(folder) + ".";
}

} // namespace tarvelo
