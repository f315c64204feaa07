/*
 * Builds MIDI messages, answers questions about them and turns channel messages into wire bytes
 * and back. The factories put the small values into two shared bytes, a_ and b_, whose meaning
 * depends on kind_, so the accessors check the kind before they read one. Meta, sysex and system
 * messages keep their type or status byte in a_ and their data in a Payload. Byte conversion
 * covers channel messages only. CompactMessage carries just the kind, channel and two bytes.
 */
#include "common/midi/message.h"

#include <algorithm>

namespace tarvelo::midi {

namespace {

// Wraps instead of clamping: 128 becomes 0 and -1 becomes 127. The clear top bit matters because
// to_bytes() sends a_ and b_ as they are, and a set one would read as a status byte.
std::uint8_t u7(int v) {
    return static_cast<std::uint8_t>(v & 0x7F);
}
// Wraps as well, so 16 becomes 0. status() ORs the channel into the low four bits, where a larger
// value would change the kind of message.
std::uint8_t ch4(int c) {
    return static_cast<std::uint8_t>(c & 0x0F);
}

std::string_view meta_name(std::uint8_t type) {
    switch (type) {
    case 0x00:
        return "sequence_number";
    case 0x01:
        return "text";
    case 0x02:
        return "copyright";
    case 0x03:
        return "track_name";
    case 0x04:
        return "instrument_name";
    case 0x05:
        return "lyrics";
    case 0x06:
        return "marker";
    case 0x07:
        return "cue_marker";
    case 0x09:
        return "device_name";
    case 0x20:
        return "channel_prefix";
    case 0x21:
        return "midi_port";
    case 0x2F:
        return "end_of_track";
    case 0x51:
        return "set_tempo";
    case 0x54:
        return "smpte_offset";
    case 0x58:
        return "time_signature";
    case 0x59:
        return "key_signature";
    case 0x7F:
        return "sequencer_specific";
    default:
        return "unknown_meta";
    }
}

// 0xFF is a reset here, yet status() also gives 0xFF for meta messages; only kind_ tells the two
// apart.
std::string_view system_name(std::uint8_t status) {
    switch (status) {
    case 0xF1:
        return "quarter_frame";
    case 0xF2:
        return "songpos";
    case 0xF3:
        return "song_select";
    case 0xF6:
        return "tune_request";
    case 0xF8:
        return "clock";
    case 0xFA:
        return "start";
    case 0xFB:
        return "continue";
    case 0xFC:
        return "stop";
    case 0xFE:
        return "active_sensing";
    case 0xFF:
        return "reset";
    default:
        return "system";
    }
}

} // namespace

namespace detail {

// An empty vector is kept as a null pointer, so messages without data cost no allocation; get()
// hides the difference.
Payload::Payload(std::vector<std::uint8_t> data) {
    if (!data.empty()) {
        data_ = std::make_unique<const std::vector<std::uint8_t>>(std::move(data));
    }
}

// Each copy owns its own bytes, so copying a message with a payload allocates.
Payload::Payload(const Payload& other) {
    if (other.data_) {
        data_ = std::make_unique<const std::vector<std::uint8_t>>(*other.data_);
    }
}

Payload& Payload::operator=(const Payload& other) {
    if (this != &other) {
        // The copy is made before data_ is touched: if the allocation throws, the old content is
        // still there.
        Payload copy(other);
        data_ = std::move(copy.data_);
    }
    return *this;
}

const std::vector<std::uint8_t>& Payload::get() const {
    // One shared empty vector stands in for a null pointer, so the returned reference is valid in
    // both cases.
    static const std::vector<std::uint8_t> empty;
    return data_ ? *data_ : empty;
}

} // namespace detail

// Also the base of the other channel factories except pitchwheel(): they fill the same fields here
// and then replace kind_. A velocity of 0 stays a note_on.
Message Message::note_on(int channel, int note, int velocity, std::uint32_t delta) {
    Message m;
    m.kind_ = Kind::note_on;
    m.channel_ = ch4(channel);
    m.a_ = u7(note);
    m.b_ = u7(velocity);
    m.delta_ = delta;
    return m;
}

Message Message::note_off(int channel, int note, int velocity, std::uint32_t delta) {
    Message m = note_on(channel, note, velocity, delta);
    m.kind_ = Kind::note_off;
    return m;
}

Message Message::polytouch(int channel, int note, int value, std::uint32_t delta) {
    Message m = note_on(channel, note, value, delta);
    m.kind_ = Kind::polytouch;
    return m;
}

Message Message::control_change(int channel, int control, int value, std::uint32_t delta) {
    Message m = note_on(channel, control, value, delta);
    m.kind_ = Kind::control_change;
    return m;
}

Message Message::program_change(int channel, int program, std::uint32_t delta) {
    Message m = note_on(channel, program, 0, delta);
    m.kind_ = Kind::program_change;
    return m;
}

// The value goes into b_, not a_, so that value() can read the same byte for control changes,
// polytouch and aftertouch.
Message Message::aftertouch(int channel, int value, std::uint32_t delta) {
    Message m = note_on(channel, 0, value, delta);
    m.kind_ = Kind::aftertouch;
    return m;
}

Message Message::pitchwheel(int channel, int pitch, std::uint32_t delta) {
    Message m;
    m.kind_ = Kind::pitchwheel;
    m.channel_ = ch4(channel);
    // Clamped, where other values wrap, then shifted to 0..16383 and split into seven low and
    // seven high bits. Pitch 0 gives 8192, so a_ is 0 and b_ is 64; 8191 gives 127 and 127.
    const int v = std::clamp(pitch, -8192, 8191) + 8192;
    m.a_ = static_cast<std::uint8_t>(v & 0x7F);
    m.b_ = static_cast<std::uint8_t>(v >> 7);
    m.delta_ = delta;
    return m;
}

Message Message::meta(std::uint8_t type, std::vector<std::uint8_t> data, std::uint32_t delta) {
    Message m;
    m.kind_ = Kind::meta;
    m.a_ = type;
    m.bytes_ = detail::Payload(std::move(data));
    m.delta_ = delta;
    return m;
}

Message Message::track_name(std::string_view text, std::uint32_t delta) {
    return meta(META_TRACK_NAME, std::vector<std::uint8_t>(text.begin(), text.end()), delta);
}

// Stored as three bytes, highest first; bits above the 24th are dropped. 500000 is 0x07A120 and
// becomes 07 A1 20.
Message Message::set_tempo(std::uint32_t tempo, std::uint32_t delta) {
    return meta(META_SET_TEMPO,
                {static_cast<std::uint8_t>((tempo >> 16) & 0xFF),
                 static_cast<std::uint8_t>((tempo >> 8) & 0xFF),
                 static_cast<std::uint8_t>(tempo & 0xFF)},
                delta);
}

Message Message::time_signature(int numerator, int denominator, int clocks_per_click,
                                int notated_32nds_per_quarter, std::uint32_t delta) {
    std::uint8_t exponent = 0;
    // The event stores the denominator as a power of two, so this finds the smallest exponent that
    // reaches it: 8 gives 3, 6 also gives 3, and 1 or less gives 0.
    while (exponent < 255 && (1LL << std::min<int>(exponent, 62)) < denominator) {
        ++exponent;
    }
    return meta(META_TIME_SIGNATURE,
                {static_cast<std::uint8_t>(numerator), exponent,
                 static_cast<std::uint8_t>(clocks_per_click),
                 static_cast<std::uint8_t>(notated_32nds_per_quarter)},
                delta);
}

Message Message::end_of_track(std::uint32_t delta) {
    return meta(META_END_OF_TRACK, {}, delta);
}

Message Message::sysex(std::uint8_t status, std::vector<std::uint8_t> data, std::uint32_t delta) {
    Message m;
    m.kind_ = Kind::sysex;
    m.a_ = status;
    m.bytes_ = detail::Payload(std::move(data));
    m.delta_ = delta;
    return m;
}

Message Message::system(std::uint8_t status, std::vector<std::uint8_t> data, std::uint32_t delta) {
    Message m = sysex(status, std::move(data), delta);
    m.kind_ = Kind::system;
    return m;
}

std::string_view Message::type() const {
    switch (kind_) {
    case Kind::note_off:
        return "note_off";
    case Kind::note_on:
        return "note_on";
    case Kind::polytouch:
        return "polytouch";
    case Kind::control_change:
        return "control_change";
    case Kind::program_change:
        return "program_change";
    case Kind::aftertouch:
        return "aftertouch";
    case Kind::pitchwheel:
        return "pitchwheel";
    case Kind::sysex:
        return "sysex";
    case Kind::system:
        return system_name(a_);
    case Kind::meta:
        return meta_name(a_);
    }
    return "unknown";
}

// 0 is also a valid note number, so callers must check the kind to tell it from "no note".
int Message::note() const {
    return (kind_ == Kind::note_on || kind_ == Kind::note_off || kind_ == Kind::polytouch) ? a_ : 0;
}
int Message::velocity() const {
    return is_note() ? b_ : 0;
}
int Message::control() const {
    return kind_ == Kind::control_change ? a_ : 0;
}
int Message::value() const {
    return (kind_ == Kind::control_change || kind_ == Kind::polytouch || kind_ == Kind::aftertouch)
               ? b_
               : 0;
}
int Message::program() const {
    return kind_ == Kind::program_change ? a_ : 0;
}
// Undoes the split in pitchwheel(): 0 and 64 give 8192, hence 0. Other kinds also give 0, the same
// as a centred wheel.
int Message::pitch() const {
    return kind_ == Kind::pitchwheel ? (a_ | (b_ << 7)) - 8192 : 0;
}

std::string Message::text() const {
    std::string out;
    if (kind_ != Kind::meta) {
        return out;
    }
    out.reserve(bytes().size());
    for (std::uint8_t c : bytes()) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else { // Latin-1 to UTF-8
            // A byte from 0x80 up takes two bytes in UTF-8: 0xE9 becomes C3 A9. The result can
            // therefore outgrow the reserved size.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// 0 means there is no usable tempo, either another kind of message or fewer than three bytes;
// check for it before dividing. Further bytes are ignored.
std::uint32_t Message::tempo() const {
    if (kind_ != Kind::meta || a_ != META_SET_TEMPO || bytes().size() < 3) {
        return 0;
    }
    return (std::uint32_t{bytes()[0]} << 16) | (std::uint32_t{bytes()[1]} << 8) | bytes()[2];
}

int Message::numerator() const {
    if (kind_ != Kind::meta || a_ != META_TIME_SIGNATURE || bytes().empty()) {
        return 0;
    }
    return bytes()[0];
}

std::int64_t Message::denominator() const {
    if (kind_ != Kind::meta || a_ != META_TIME_SIGNATURE || bytes().size() < 2) {
        return 0;
    }
    // The exponent byte can be as large as 255; the cap at 62 keeps the shift within a positive
    // 64-bit number. An exponent of 3 gives 8.
    return std::int64_t{1} << std::min<int>(bytes()[1], 62);
}

std::uint8_t Message::status() const {
    switch (kind_) {
    case Kind::note_off:
        return static_cast<std::uint8_t>(0x80 | channel_);
    case Kind::note_on:
        return static_cast<std::uint8_t>(0x90 | channel_);
    case Kind::polytouch:
        return static_cast<std::uint8_t>(0xA0 | channel_);
    case Kind::control_change:
        return static_cast<std::uint8_t>(0xB0 | channel_);
    case Kind::program_change:
        return static_cast<std::uint8_t>(0xC0 | channel_);
    case Kind::aftertouch:
        return static_cast<std::uint8_t>(0xD0 | channel_);
    case Kind::pitchwheel:
        return static_cast<std::uint8_t>(0xE0 | channel_);
    case Kind::sysex:
    case Kind::system:
        return a_;
    case Kind::meta:
        return 0xFF;
    }
    return 0;
}

Message Message::with_delta(std::uint32_t delta) const {
    Message m = *this;
    m.delta_ = delta;
    return m;
}

Message Message::with_note(int note) const {
    Message m = *this;
    // In other kinds a_ holds something else, such as a controller number or a meta type, so they
    // come back unchanged.
    if (kind_ == Kind::note_on || kind_ == Kind::note_off || kind_ == Kind::polytouch) {
        m.a_ = u7(note);
    }
    return m;
}

Message Message::with_velocity(int velocity) const {
    Message m = *this;
    if (is_note()) {
        m.b_ = u7(velocity);
    }
    return m;
}

Message Message::with_channel(int channel) const {
    Message m = *this;
    if (is_channel()) {
        m.channel_ = ch4(channel);
    }
    return m;
}

std::vector<std::uint8_t> Message::to_bytes() const {
    std::array<std::uint8_t, 3> out{};
    const std::size_t n = to_bytes(out);
    return {out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n)};
}

// Returns how many bytes of out count. For sysex, system and meta messages that is 0, although
// out[0] has been written by then.
std::size_t Message::to_bytes(std::array<std::uint8_t, 3>& out) const {
    out[0] = status();
    switch (kind_) {
    case Kind::note_off:
    case Kind::note_on:
    case Kind::polytouch:
    case Kind::control_change:
        out[1] = a_;
        out[2] = b_;
        return 3;
    case Kind::program_change:
        out[1] = a_;
        return 2;
    case Kind::aftertouch:
        // Aftertouch has a single data byte, and its value lives in b_.
        out[1] = b_;
        return 2;
    case Kind::pitchwheel:
        out[1] = a_;
        out[2] = b_;
        return 3;
    default:
        return 0;
    }
}

// Reads one channel message from the start of the span and ignores what follows it. A status byte
// must come first, so running status is refused.
std::optional<Message> Message::from_bytes(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    const std::uint8_t st = bytes[0];
    if (st < 0x80 || st >= 0xF0) {
        return std::nullopt;
    }
    const int ch = st & 0x0F;
    const std::size_t need = ((st & 0xF0) == 0xC0 || (st & 0xF0) == 0xD0) ? 2 : 3;
    if (bytes.size() < need) {
        return std::nullopt;
    }
    // A data byte with its top bit set is refused here; the factories would otherwise mask it into
    // a different value.
    for (std::size_t i = 1; i < need; ++i) {
        if (bytes[i] & 0x80) {
            return std::nullopt;
        }
    }
    const int d1 = bytes[1];
    const int d2 = need > 2 ? bytes[2] : 0;
    switch (st & 0xF0) {
    case 0x80:
        return note_off(ch, d1, d2);
    case 0x90:
        return note_on(ch, d1, d2);
    case 0xA0:
        return polytouch(ch, d1, d2);
    case 0xB0:
        return control_change(ch, d1, d2);
    case 0xC0:
        return program_change(ch, d1);
    case 0xD0:
        return aftertouch(ch, d1);
    // Only 0xE0 is left, as the range check above admits 0x80 to 0xEF. The bytes 00 40 give 8192 -
    // 8192 = 0, and pitchwheel() adds the offset back.
    default:
        return pitchwheel(ch, (d1 | (d2 << 7)) - 8192);
    }
}

CompactMessage::CompactMessage(const Message& msg)
    : kind_(msg.kind_), channel_(msg.channel_), a_(msg.a_), b_(msg.b_) {}

// The delta and the payload were not kept, so they stay as in a new Message. Channel messages lose
// only their delta, but a set_tempo loses the bytes that tempo() reads.
CompactMessage::operator Message() const {
    Message m;
    m.kind_ = kind_;
    m.channel_ = channel_;
    m.a_ = a_;
    m.b_ = b_;
    return m;
}

} // namespace tarvelo::midi
