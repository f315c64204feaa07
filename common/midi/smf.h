#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/midi/message.h"

namespace tarvelo::midi {

// A load or write failure; what() is the text meant for the user.
class MidiFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The header's division: ticks per quarter note, or SMPTE frames per second and ticks per frame.
struct Division {
    bool smpte = false;
    int ticks_per_quarter = 480; // when !smpte
    int frames_per_second = 0;   // when smpte: 24, 25, 29 (29.97 drop-frame) or 30 (others kept)
    int ticks_per_frame = 0;     // when smpte
    friend bool operator==(const Division&, const Division&) = default;
};

struct MidiFile {
    int format = 1;
    Division division;
    std::vector<std::vector<Message>> tracks; // each in file order, end-of-track included
    friend bool operator==(const MidiFile&, const MidiFile&) = default;
};

// Parses a Standard MIDI File held in memory. Throws MidiFileError with a text that says what
// is wrong and where. Never reads outside the span.
// - Reads as many track chunks as the header announces, skipping chunks of other types; what
//   follows them is ignored. Fewer tracks than announced is an error.
// - A chunk whose length runs past the end of the file is an error (the file is cut off).
// - A track holds every event of its chunk, also events after an early end-of-track; the
//   chunk's length bounds it. Running status does not carry over an end-of-track, and bytes
//   after one that hold no event (padding) end the track quietly. A track that ends cleanly between
//   events without an end-of-track is accepted; an event cut off by the end of its chunk is an
//   error.
// - 0 ticks per quarter note, or SMPTE timing with 0 ticks per frame, is an error.
MidiFile parse_smf(std::span<const std::uint8_t> bytes);

// What the header says, and how many track chunks were read.
struct SmfHeader {
    int format = 1;
    Division division;
    std::size_t tracks = 0;
};

// Reads the file as parse_smf does, with the same checks and errors, but hands each event to
// `event` with the index of its track, in file order, instead of keeping it: a reader that needs
// few of a large file's events then holds no more than those.
SmfHeader scan_smf(std::span<const std::uint8_t> bytes,
                   const std::function<void(std::size_t track, const Message& msg)>& event);

// Far above any song (the largest in common use are a few MB); a bigger file is refused before
// it is read, so that a mistaken pick cannot fill the memory.
inline constexpr std::uintmax_t MAX_SMF_BYTES = 64 * 1024 * 1024;

// Reads the file (common/file_io.h) and parses it; every failure is a MidiFileError. Only a
// regular file of at most MAX_SMF_BYTES is read.
MidiFile read_smf(const std::filesystem::path& path);
// The bytes read_smf parses, with its checks and errors.
std::vector<std::uint8_t> read_smf_bytes(const std::filesystem::path& path);

// Serialises a file (any format; groove files are format 1) with minimal variable-length deltas.
std::vector<std::uint8_t> write_smf(const MidiFile& file);

} // namespace tarvelo::midi
