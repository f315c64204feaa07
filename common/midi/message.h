#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::midi {

// What a message is. Channel messages carry a channel 0-15; the rest carry none.
enum class Kind : std::uint8_t {
    note_off,
    note_on,
    polytouch, // polyphonic aftertouch
    control_change,
    program_change,
    aftertouch, // channel aftertouch
    pitchwheel,
    sysex,  // F0 or F7 event; payload in bytes()
    system, // system common / real-time byte found inside a track (for example FE)
    meta,   // FF event; meta_type() and bytes()
};

// Meta event types the programs look at.
inline constexpr std::uint8_t META_TRACK_NAME = 0x03;
inline constexpr std::uint8_t META_END_OF_TRACK = 0x2F;
inline constexpr std::uint8_t META_SET_TEMPO = 0x51;
inline constexpr std::uint8_t META_TIME_SIGNATURE = 0x58;

namespace detail {

// The payload of meta, SysEx and system messages, held out of line: channel messages, which a
// song holds by the million, then stay small. Copies are deep; empty payloads allocate nothing.
class Payload {
  public:
    Payload() = default;
    explicit Payload(std::vector<std::uint8_t> data);
    Payload(const Payload& other);
    Payload& operator=(const Payload& other);
    Payload(Payload&&) noexcept = default;
    Payload& operator=(Payload&&) noexcept = default;
    ~Payload() = default;

    const std::vector<std::uint8_t>& get() const;

    friend bool operator==(const Payload& a, const Payload& b) { return a.get() == b.get(); }

  private:
    std::unique_ptr<const std::vector<std::uint8_t>> data_;
};

// The questions about a message's kind that Message and CompactMessage both answer.
template <class Self> class KindQueries {
  public:
    bool is_meta() const { return kind() == Kind::meta; }
    bool is_channel() const { return kind() <= Kind::pitchwheel; }
    bool is_note_on() const { return kind() == Kind::note_on; }
    bool is_note_off() const { return kind() == Kind::note_off; }
    bool is_note() const { return kind() == Kind::note_on || kind() == Kind::note_off; }

    friend bool operator==(const KindQueries&, const KindQueries&) = default;

  private:
    Kind kind() const { return static_cast<const Self&>(*this).kind(); }
};

} // namespace detail

// One MIDI event as it stands in a track: a kind, its fields and a delta time in ticks.
class Message : public detail::KindQueries<Message> {
  public:
    Message() = default;

    // Channel messages. Values are masked to their MIDI ranges.
    static Message note_on(int channel, int note, int velocity, std::uint32_t delta = 0);
    static Message note_off(int channel, int note, int velocity, std::uint32_t delta = 0);
    static Message polytouch(int channel, int note, int value, std::uint32_t delta = 0);
    static Message control_change(int channel, int control, int value, std::uint32_t delta = 0);
    static Message program_change(int channel, int program, std::uint32_t delta = 0);
    static Message aftertouch(int channel, int value, std::uint32_t delta = 0);
    // pitch from -8192 to 8191
    static Message pitchwheel(int channel, int pitch, std::uint32_t delta = 0);

    // Meta events.
    static Message meta(std::uint8_t type, std::vector<std::uint8_t> data, std::uint32_t delta = 0);
    static Message track_name(std::string_view text, std::uint32_t delta = 0);
    static Message set_tempo(std::uint32_t tempo_us_per_quarter, std::uint32_t delta = 0);
    // denominator is a note value (4 = quarter); it must be a power of two.
    static Message time_signature(int numerator, int denominator, int clocks_per_click = 24,
                                  int notated_32nds_per_quarter = 8, std::uint32_t delta = 0);
    static Message end_of_track(std::uint32_t delta = 0);

    // System-exclusive: status F0 or F7 and the bytes after the length field.
    static Message sysex(std::uint8_t status, std::vector<std::uint8_t> data,
                         std::uint32_t delta = 0);
    // A system common or real-time message (status F1-FE) with its data bytes.
    static Message system(std::uint8_t status, std::vector<std::uint8_t> data,
                          std::uint32_t delta = 0);

    // The kind name the programs test: "note_on", "note_off", "control_change",
    // "program_change", "polytouch", "aftertouch", "pitchwheel", "sysex", the meta names
    // ("track_name", "set_tempo", "time_signature", "end_of_track", "text", "marker", ...,
    // "unknown_meta") and the system names ("active_sensing", "clock", ...).
    std::string_view type() const;

    Kind kind() const { return kind_; }

    std::uint32_t delta() const { return delta_; }
    // Channel 0-15 of a channel message; -1 for every other kind.
    int channel() const { return is_channel() ? channel_ : -1; }

    // Data fields by kind. Each returns 0 where the kind has no such field.
    int note() const;     // note_on, note_off, polytouch
    int velocity() const; // note_on, note_off
    int control() const;  // control_change
    int value() const;    // control_change, polytouch, aftertouch
    int program() const;  // program_change
    int pitch() const;    // pitchwheel, -8192..8191

    // Meta events.
    std::uint8_t meta_type() const { return kind_ == Kind::meta ? a_ : 0; }
    std::string text() const;    // meta text as UTF-8 (bytes read as Latin-1)
    std::uint32_t tempo() const; // set_tempo, microseconds per quarter note
    int numerator() const;       // time_signature
    // time_signature: 2 raised to the stored exponent, saturated at 2^62.
    std::int64_t denominator() const;

    // Payload of meta, sysex and system messages (for meta: the data after the length).
    const std::vector<std::uint8_t>& bytes() const { return bytes_.get(); }
    // Status byte of sysex (F0/F7) and system messages; of channel messages the full status.
    std::uint8_t status() const;

    // Copies with one field changed.
    Message with_delta(std::uint32_t delta) const;
    Message with_note(int note) const;
    Message with_velocity(int velocity) const;
    Message with_channel(int channel) const;

    // Wire bytes of a channel message (status and data); empty for other kinds.
    std::vector<std::uint8_t> to_bytes() const;
    // The same without allocating (for a real-time thread): the bytes into `out`, their count
    // returned (0 for other kinds).
    std::size_t to_bytes(std::array<std::uint8_t, 3>& out) const;
    // A channel message from wire bytes; nothing for short, malformed or non-channel input.
    static std::optional<Message> from_bytes(std::span<const std::uint8_t> bytes);

    friend bool operator==(const Message&, const Message&) = default;

  private:
    friend class CompactMessage;

    std::uint32_t delta_ = 0;
    Kind kind_ = Kind::note_on;
    std::uint8_t channel_ = 0;
    // a_: note / control / program / value / meta type / system status / a pitch's low 7 bits;
    // b_: velocity / value / a pitch's high 7 bits. A message is 16 bytes: files hold millions.
    std::uint8_t a_ = 0;
    std::uint8_t b_ = 0;
    detail::Payload bytes_;
};

// A message in four bytes, without delta time or payload: what a song's event list holds by the
// million. A channel message keeps every field; a meta, SysEx or system message keeps its kind
// and its type (meta type or status byte) but not its data. Reads like Message and converts to
// and from it implicitly.
class CompactMessage : public detail::KindQueries<CompactMessage> {
  public:
    CompactMessage() = default;
    CompactMessage(const Message& msg); // NOLINT(google-explicit-constructor): a narrower copy
    operator Message() const;           // NOLINT(google-explicit-constructor)
    Message message() const { return *this; }

    Kind kind() const { return kind_; }
    int channel() const { return is_channel() ? channel_ : -1; }
    std::uint32_t delta() const { return 0; }

    std::string_view type() const { return message().type(); }
    int note() const { return message().note(); }
    int velocity() const { return is_note() ? b_ : 0; }
    int control() const { return message().control(); }
    int value() const { return message().value(); }
    int program() const { return message().program(); }
    int pitch() const { return message().pitch(); }
    std::uint8_t status() const { return message().status(); }
    std::vector<std::uint8_t> to_bytes() const { return message().to_bytes(); }

    friend bool operator==(const CompactMessage&, const CompactMessage&) = default;
    friend bool operator==(const CompactMessage& a, const Message& b) { return Message(a) == b; }

  private:
    Kind kind_ = Kind::note_on;
    std::uint8_t channel_ = 0;
    std::uint8_t a_ = 0; // as in Message
    std::uint8_t b_ = 0;
};

} // namespace tarvelo::midi
