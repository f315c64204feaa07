#include "common/midi/smf.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "common/file_io.h"

namespace tarvelo::midi {

namespace {

std::string hex_byte(std::uint8_t b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned>(b));
    return buf;
}

std::uint32_t be32(std::span<const std::uint8_t> d, std::size_t at) {
    return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) |
           (std::uint32_t{d[at + 2]} << 8) | std::uint32_t{d[at + 3]};
}

std::uint16_t be16(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::uint16_t>((d[at] << 8) | d[at + 1]);
}

// Data bytes that follow a system common or real-time status byte found inside a track;
// -1 for the status bytes the MIDI standard leaves undefined.
int system_data_length(std::uint8_t status) {
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 1;
    case 0xF2:
        return 2;
    case 0xF6:
    case 0xF8:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFE:
        return 0;
    default:
        return -1; // F4, F5, F9, FD
    }
}

// Why there is no running status at the current position; used to explain a stray data byte.
enum class NoStatus { never_set, after_sysex, after_system };

// Reads the events of one track chunk. Positions are offsets into the whole file, so every
// error can say where in the file it is.
class TrackParser {
  public:
    TrackParser(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end, int index)
        : d_(file), pos_(begin), end_(end), index_(index) {}

    // Every event of the chunk, also those after an end-of-track that is not the last one,
    // handed to `sink` in order.
    template <class Sink> void parse(Sink&& sink) {
        bool ended = false;
        while (pos_ < end_) {
            event_start_ = pos_;
            if (!ended) {
                const Message msg = read_event();
                ended = msg.is_meta() && msg.meta_type() == META_END_OF_TRACK;
                if (ended) {
                    // Zero padding after it must not pass for notes in running status.
                    running_ = 0;
                }
                sink(msg);
                continue;
            }
            // The track has ended properly once: what follows is read as long as it holds
            // events, and padding or garbage that is none ends the track without an error.
            std::optional<Message> more;
            try {
                more = read_event();
            } catch (const MidiFileError&) {
                break;
            }
            sink(*more);
        }
        // A chunk that ends cleanly between events is accepted without end-of-track.
    }

  private:
    [[noreturn]] void fail(const std::string& what) const {
        throw MidiFileError("track " + std::to_string(index_) + ": " + what);
    }

    [[noreturn]] void cut_off() const {
        throw MidiFileError("track " + std::to_string(index_) +
                            " ends in the middle of an event at byte " +
                            std::to_string(event_start_));
    }

    std::uint8_t byte() {
        if (pos_ >= end_) {
            cut_off();
        }
        return d_[pos_++];
    }

    std::uint8_t data_byte() {
        const std::size_t at = pos_;
        const std::uint8_t b = byte();
        if (b & 0x80) {
            fail("status byte " + hex_byte(b) + " at byte " + std::to_string(at) +
                 " where a data byte (0-127) is expected");
        }
        return b;
    }

    // A variable-length number of at most four bytes, as the file format allows.
    std::uint32_t vlq() {
        const std::size_t at = pos_;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = byte();
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80)) {
                return value;
            }
        }
        fail("variable-length number at byte " + std::to_string(at) + " is longer than 4 bytes");
    }

    std::vector<std::uint8_t> payload(std::uint32_t length) {
        if (length > end_ - pos_) {
            cut_off();
        }
        const auto first = d_.begin() + static_cast<std::ptrdiff_t>(pos_);
        pos_ += length;
        return {first, first + static_cast<std::ptrdiff_t>(length)};
    }

    Message read_event() {
        const std::uint32_t delta = vlq();
        const std::size_t status_at = pos_;
        std::uint8_t status = byte();
        if (status < 0x80) {
            if (running_ == 0) {
                std::string why = "no status byte came before it in this track";
                if (no_status_ == NoStatus::after_sysex) {
                    why = "a SysEx event cancels running status";
                } else if (no_status_ == NoStatus::after_system) {
                    why = "a system common message cancels running status";
                }
                fail("data byte " + hex_byte(status) + " at byte " + std::to_string(status_at) +
                     " where a status byte is needed (" + why + ")");
            }
            status = running_;
            --pos_; // the byte is the first data byte
        }
        if (status < 0xF0) {
            running_ = status;
            return channel_message(status, delta);
        }
        if (status == 0xFF) {
            return meta_event(delta, status_at); // meta events keep running status
        }
        if (status == 0xF0 || status == 0xF7) {
            running_ = 0;
            no_status_ = NoStatus::after_sysex;
            const std::uint32_t length = vlq();
            return Message::sysex(status, payload(length), delta);
        }
        const int n = system_data_length(status);
        if (n < 0) {
            fail("undefined status byte " + hex_byte(status) + " at byte " +
                 std::to_string(status_at));
        }
        std::vector<std::uint8_t> data;
        for (int i = 0; i < n; ++i) {
            data.push_back(data_byte());
        }
        if (status < 0xF8) { // system common cancels running status; real-time does not
            running_ = 0;
            no_status_ = NoStatus::after_system;
        }
        return Message::system(status, std::move(data), delta);
    }

    Message channel_message(std::uint8_t status, std::uint32_t delta) {
        const int ch = status & 0x0F;
        const int d1 = data_byte();
        switch (status & 0xF0) {
        case 0x80:
            return Message::note_off(ch, d1, data_byte(), delta);
        case 0x90:
            return Message::note_on(ch, d1, data_byte(), delta);
        case 0xA0:
            return Message::polytouch(ch, d1, data_byte(), delta);
        case 0xB0:
            return Message::control_change(ch, d1, data_byte(), delta);
        case 0xC0:
            return Message::program_change(ch, d1, delta);
        case 0xD0:
            return Message::aftertouch(ch, d1, delta);
        default:
            return Message::pitchwheel(ch, (d1 | (data_byte() << 7)) - 8192, delta);
        }
    }

    Message meta_event(std::uint32_t delta, std::size_t at) {
        const std::uint8_t type = byte();
        const std::uint32_t length = vlq();
        Message msg = Message::meta(type, payload(length), delta);
        // The programs read these fields; a shorter event would leave them undefined.
        const std::size_t need = type == META_SET_TEMPO ? 3 : (type == META_TIME_SIGNATURE ? 2 : 0);
        if (length < need) {
            fail(std::string(msg.type()) + " event at byte " + std::to_string(at) + " has " +
                 std::to_string(length) + " data bytes instead of " +
                 std::to_string(type == META_SET_TEMPO ? 3 : 4));
        }
        return msg;
    }

    std::span<const std::uint8_t> d_;
    std::size_t pos_;
    std::size_t end_;
    int index_;
    std::size_t event_start_ = 0;
    std::uint8_t running_ = 0;
    NoStatus no_status_ = NoStatus::never_set;
};

Division read_division(std::uint16_t raw) {
    Division div;
    if (raw & 0x8000) {
        // High byte: minus the frames per second; low byte: ticks per frame.
        div.smpte = true;
        div.frames_per_second = -static_cast<int>(static_cast<std::int8_t>(raw >> 8));
        div.ticks_per_frame = raw & 0xFF;
        div.ticks_per_quarter = 0;
        if (div.ticks_per_frame == 0) {
            throw MidiFileError("invalid MIDI header: SMPTE timing with 0 ticks per frame");
        }
    } else {
        div.ticks_per_quarter = raw;
        if (raw == 0) {
            throw MidiFileError(
                "invalid MIDI header: 0 ticks per quarter note, so no event has a time");
        }
    }
    return div;
}

// Reads the header and the track chunks; `track_begins` is called with each track's index
// before its events go to `event`.
template <class TrackBegins, class Event>
SmfHeader read_chunks(std::span<const std::uint8_t> bytes, TrackBegins track_begins, Event event) {
    const std::size_t size = bytes.size();
    if (size < 8 || std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) != "MThd") {
        throw MidiFileError("not a MIDI file (no MThd header)");
    }
    const std::uint32_t header_length = be32(bytes, 4);
    if (header_length < 6) {
        throw MidiFileError("invalid MIDI header: " + std::to_string(header_length) +
                            " bytes long, at least 6 needed");
    }
    if (header_length > size - 8) {
        throw MidiFileError("the file ends inside its MIDI header (" + std::to_string(size) +
                            " bytes in the file)");
    }
    SmfHeader header;
    header.format = be16(bytes, 8);
    const std::uint16_t announced_tracks = be16(bytes, 10);
    header.division = read_division(be16(bytes, 12));

    std::size_t pos = 8 + std::size_t{header_length};
    // Chunks after the announced tracks, and a tail too short to hold a chunk, are ignored.
    while (header.tracks < announced_tracks && size - pos >= 8) {
        const std::string_view id(reinterpret_cast<const char*>(bytes.data() + pos), 4);
        const std::uint32_t length = be32(bytes, pos + 4);
        const std::size_t body = pos + 8;
        const bool is_track = id == "MTrk";
        if (length > size - body) {
            const std::string what =
                is_track ? "track " + std::to_string(header.tracks) : "a chunk of unknown type";
            throw MidiFileError(what + " is cut off: its chunk at byte " + std::to_string(pos) +
                                " announces " + std::to_string(length) +
                                " bytes, but the file ends " + std::to_string(size - body) +
                                " bytes later");
        }
        if (is_track) { // other chunk types are skipped, as the file format asks
            const std::size_t index = header.tracks++;
            track_begins(index);
            TrackParser(bytes, body, body + length, static_cast<int>(index))
                .parse([&](const Message& msg) { event(index, msg); });
        }
        pos = body + length;
    }
    if (header.tracks < announced_tracks) {
        throw MidiFileError("the file ends after " + std::to_string(header.tracks) + " of the " +
                            std::to_string(announced_tracks) + " tracks its header announces");
    }
    return header;
}

} // namespace

MidiFile parse_smf(std::span<const std::uint8_t> bytes) {
    MidiFile file;
    const SmfHeader header = read_chunks(
        bytes, [&](std::size_t) { file.tracks.emplace_back(); },
        [&](std::size_t, const Message& msg) { file.tracks.back().push_back(msg); });
    file.format = header.format;
    file.division = header.division;
    return file;
}

SmfHeader scan_smf(std::span<const std::uint8_t> bytes,
                   const std::function<void(std::size_t track, const Message& msg)>& event) {
    return read_chunks(
        bytes, [](std::size_t) {}, event);
}

std::vector<std::uint8_t> read_smf_bytes(const std::filesystem::path& path) {
    try {
        return read_file_bytes(path, MAX_SMF_BYTES);
    } catch (const FileTooLarge& e) {
        constexpr std::uintmax_t MB = 1024 * 1024;
        throw MidiFileError(path_to_utf8(path) + " is too large for a MIDI file (" +
                            std::to_string((e.size() + MB - 1) / MB) + " MB)");
    } catch (const FileError& e) {
        throw MidiFileError(e.what());
    }
}

MidiFile read_smf(const std::filesystem::path& path) {
    return parse_smf(read_smf_bytes(path));
}

} // namespace tarvelo::midi
