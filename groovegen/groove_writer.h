#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/midi/message.h"
#include "common/midi/smf.h"
#include "groovegen/random.h"

namespace tarvelo::groovegen {

// A groove could not be made or written; what() is the text meant for the user.
class GrooveError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Far beyond any practice groove; keeps a mistyped bar count from eating memory and time.
inline constexpr long long MAX_BARS = 10'000;

// The slowest and fastest tempos a set-tempo event can hold: below 4 BPM the microseconds per
// quarter note need more than three bytes; 60,000,000 BPM is one microsecond, its smallest step.
inline constexpr long long MIN_BPM = 4;
inline constexpr long long MAX_BPM = 60'000'000;

struct GrooveParams {
    std::string genre = "rock";
    std::string mode = "full";
    std::optional<long long> tempo_bpm;            // absent: drawn from the genre's range
    long long bars = 24;                           // below 1: a file without bars
    std::optional<std::filesystem::path> filename; // absent: the next free name in the song folder
};

struct GrooveResult {
    std::filesystem::path path;
    long long bpm = 0;
};

// Appends one note-on on DRUM_CH with the given delta time.
void add_note(std::vector<midi::Message>& track, int note, int velocity, std::uint32_t time_ticks);

// "blast_death" -> "Blast_Death": letters after a non-letter go up, the others down (ASCII).
std::string title_case(std::string_view text);

// The whole groove in memory. genre and mode are lower case; bpm and bars are in range.
midi::MidiFile build_groove(std::string_view genre, std::string_view mode, long long bpm,
                            long long bars, Rng& rng);

// <genre>_<mode>_groove_NN.mid in mid_dir with the lowest number (two digits at least) whose
// name is free: no file, folder or link of that name.
std::filesystem::path next_groove_path(const std::filesystem::path& mid_dir, std::string_view genre,
                                       std::string_view mode);

// Draws and writes one groove file; returns where it went and at which tempo. Throws
// GrooveError before anything is written when the tempo or the bar count is out of range, and
// when the file cannot be written (the target is then left untouched).
GrooveResult make_random_groove(const std::filesystem::path& mid_dir,
                                const GrooveParams& params = {}, Rng& rng = process_rng());

} // namespace tarvelo::groovegen
