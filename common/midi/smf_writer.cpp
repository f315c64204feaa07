/*
 * Serialises a MidiFile into one growing byte vector: a header chunk, then one chunk for each
 * track, with put_event choosing the byte layout by message kind. Each track's length is known
 * only once its events are written, so write_smf reserves four bytes for it and fills them in
 * afterwards. Events go out as they stand, so an end-of-track appears only where the track holds
 * one. A value that does not fit its field's format limit in put_vlq throws MidiFileError, and the
 * partial output is dropped.
 */
#include "common/midi/smf.h"

namespace tarvelo::midi {

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

// Shortest variable-length form. Values above the format's 28-bit limit cannot be written.
void put_vlq(std::vector<std::uint8_t>& out, std::uint32_t v) {
    if (v > 0x0FFFFFFF) {
        throw MidiFileError("cannot write a MIDI file: the value " + std::to_string(v) +
                            " does not fit a variable-length number");
    }
    // Four groups of 7 bits hold the 28 bits let through above. They are collected lowest first
    // and written highest first, with the top bit set on all but the last: 480 gives 0x60, 0x03
    // and goes out as 83 60. The do-while makes 0 a single 00 byte.
    std::uint8_t buf[4];
    int n = 0;
    do {
        buf[n++] = static_cast<std::uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n > 1) {
        out.push_back(static_cast<std::uint8_t>(buf[--n] | 0x80));
    }
    out.push_back(buf[0]);
}

void put_bytes(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& data) {
    out.insert(out.end(), data.begin(), data.end());
}

void put_event(std::vector<std::uint8_t>& out, const Message& msg) {
    put_vlq(out, msg.delta());
    switch (msg.kind()) {
    case Kind::meta:
        out.push_back(0xFF);
        out.push_back(msg.meta_type());
        put_vlq(out, static_cast<std::uint32_t>(msg.bytes().size()));
        put_bytes(out, msg.bytes());
        return;
    case Kind::sysex:
        out.push_back(msg.status());
        put_vlq(out, static_cast<std::uint32_t>(msg.bytes().size()));
        put_bytes(out, msg.bytes());
        return;
    // No length field here: the reader derives the number of data bytes from the status byte.
    case Kind::system:
        out.push_back(msg.status());
        put_bytes(out, msg.bytes());
        return;
    default: // channel message, always with its status byte
        put_bytes(out, msg.to_bytes());
        return;
    }
}

std::uint16_t division_field(const Division& div) {
    if (!div.smpte) {
        return static_cast<std::uint16_t>(div.ticks_per_quarter & 0x7FFF);
    }
    // The negated rate fills the high byte, which read_division negates back: 25 frames and 40
    // ticks give E7 28.
    const auto fps = static_cast<std::uint8_t>(-div.frames_per_second);
    return static_cast<std::uint16_t>((fps << 8) | (div.ticks_per_frame & 0xFF) | 0x8000);
}

} // namespace

std::vector<std::uint8_t> write_smf(const MidiFile& file) {
    if (file.tracks.size() > 0xFFFF) {
        throw MidiFileError("cannot write a MIDI file with more than 65535 tracks");
    }
    std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd'};
    put32(out, 6);
    put16(out, static_cast<std::uint32_t>(file.format) & 0xFFFF);
    put16(out, static_cast<std::uint32_t>(file.tracks.size()));
    put16(out, division_field(file.division));
    for (const auto& track : file.tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
        const std::size_t start = out.size();
        for (const Message& msg : track) {
            put_event(out, msg);
        }
        const std::size_t length = out.size() - start;
        if (length > 0xFFFFFFFF) {
            throw MidiFileError("cannot write a MIDI file: a track exceeds 4 GB");
        }
        // Overwrites the placeholder just before start, high byte first. start is an index, so it
        // stays valid when the vector reallocates.
        for (int i = 0; i < 4; ++i) {
            out[start - 4 + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>((length >> (24 - 8 * i)) & 0xFF);
        }
    }
    return out;
}

} // namespace tarvelo::midi
