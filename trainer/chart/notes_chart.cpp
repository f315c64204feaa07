#include "trainer/chart/notes_chart.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "common/midi/tempo.h"
#include "common/text.h"
#include "common/text_decode.h"

namespace tarvelo {

namespace {

// The drum sections, in the order of Difficulty.
constexpr std::array<std::string_view, 4> DRUM_SECTIONS = {"ExpertDrums", "HardDrums",
                                                           "MediumDrums", "EasyDrums"};

// Ticks beyond this are no position of a real chart.
constexpr std::int64_t MAX_TICK = 0xFFFFFFFF;
constexpr int DEFAULT_DENOMINATOR_EXPONENT = 2;

// Note types of a drum section.
constexpr int FIFTH_LANE = 5;
constexpr int SECOND_KICK = 32;
constexpr int FIRST_ACCENT = 34; // red; up to 38, the fifth lane
constexpr int FIRST_GHOST = 40;  // red; up to 44
constexpr int FIRST_CYMBAL = 66; // yellow; up to 68, green

enum class Section { other, song, sync, events, drums };

// Blanks, tabs, carriage returns, form and line tabulations; tested by hand, not looked up in
// a set of characters, since every line of a long chart is trimmed three times.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text) {
    std::size_t first = 0;
    std::size_t end = text.size();
    while (first < end && is_blank(text[first])) {
        ++first;
    }
    while (end > first && is_blank(text[end - 1])) {
        --end;
    }
    return text.substr(first, end - first);
}

std::string_view unquoted(std::string_view text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

// A short quotation of the text for an error message.
std::string shown(std::string_view text) {
    constexpr std::size_t MOST = 40;
    std::string out = "\"";
    out.append(text.substr(0, MOST));
    out.append(text.size() > MOST ? "...\"" : "\"");
    return out;
}

std::optional<std::int64_t> whole(std::string_view text) {
    // Most numbers of a chart are a few plain digits: read at once, the rest as the library
    // reads them.
    constexpr std::size_t FAST_DIGITS = 18; // below the 19 that can overflow
    if (!text.empty() && text.size() <= FAST_DIGITS) {
        std::int64_t fast = 0;
        std::size_t i = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            fast = fast * 10 + (text[i] - '0');
        }
        if (i == text.size()) {
            return fast;
        }
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// The values after "=", split at white space, into out (kept from line to line: a chart of
// many notes would otherwise allocate a list for every line).
void split_words(std::string_view text, std::vector<std::string_view>& out) {
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') {
            ++i;
        }
        if (i > start) {
            out.push_back(text.substr(start, i - start));
        }
    }
}

struct DrumNote {
    std::int64_t tick;
    int type;
};

class ChartReader {
  public:
    explicit ChartReader(const DrumOptions& options) : options_(options) {}

    void read(std::string_view text) {
        std::size_t line_no = 0;
        std::size_t pos = 0;
        while (pos <= text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string_view::npos) {
                end = text.size();
            }
            ++line_no;
            line(line_no, trimmed(text.substr(pos, end - pos)));
            pos = end + 1;
        }
        if (state_ != State::outside) {
            throw ChartFileError("the chart ends inside section [" + section_name_ +
                                 "], opened at line " + std::to_string(section_line_));
        }
    }

    TextChart finish();

  private:
    enum class State { outside, opening, inside };

    [[noreturn]] void fail(std::size_t line_no, const std::string& reason) const {
        throw ChartFileError("line " + std::to_string(line_no) + ": " + reason);
    }

    void line(std::size_t line_no, std::string_view text) {
        if (text.empty()) {
            return;
        }
        switch (state_) {
        case State::outside:
            if (text.size() < 3 || text.front() != '[' || text.back() != ']') {
                fail(line_no, "expected a section name in [brackets], found " + shown(text));
            }
            open_section(line_no, text.substr(1, text.size() - 2));
            return;
        case State::opening:
            if (text != "{") {
                fail(line_no,
                     "expected { to open section [" + section_name_ + "], found " + shown(text));
            }
            state_ = State::inside;
            return;
        case State::inside:
            if (text == "}") {
                state_ = State::outside;
                return;
            }
            entry(line_no, text);
            return;
        }
    }

    void open_section(std::size_t line_no, std::string_view name) {
        state_ = State::opening;
        section_name_ = std::string(name);
        section_line_ = line_no;
        const std::string lower = ascii_lower(name);
        section_ = lower == "song"        ? Section::song
                   : lower == "synctrack" ? Section::sync
                   : lower == "events"    ? Section::events
                                          : Section::other;
        for (std::size_t d = 0; d < DRUM_SECTIONS.size(); ++d) {
            if (lower == ascii_lower(DRUM_SECTIONS[d])) {
                section_ = Section::drums;
                drums_ = d;
            }
        }
    }

    void entry(std::size_t line_no, std::string_view text) {
        if (section_ == Section::other) {
            return; // unknown sections are skipped whole
        }
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) {
            fail(line_no, "expected \"key = value\" or }, found " + shown(text));
        }
        const std::string_view key = trimmed(text.substr(0, equals));
        const std::string_view value = trimmed(text.substr(equals + 1));
        if (section_ == Section::song) {
            song_entry(line_no, key, value);
            return;
        }
        const std::int64_t tick = position(line_no, key);
        end_tick_ = std::max(end_tick_, tick);
        split_words(value, words_);
        const std::vector<std::string_view>& values = words_;
        if (values.empty()) {
            fail(line_no, "no event after " + shown(key) + " =");
        }
        if (section_ == Section::sync) {
            sync_entry(line_no, tick, values);
        } else if (section_ == Section::drums) {
            drum_entry(line_no, tick, values, value);
        }
    }

    std::int64_t position(std::size_t line_no, std::string_view key) const {
        const auto tick = whole(key);
        if (!tick || *tick < 0 || *tick > MAX_TICK) {
            fail(line_no, "the position " + shown(key) + " is not a whole number from 0 to " +
                              std::to_string(MAX_TICK));
        }
        return *tick;
    }

    std::int64_t number(std::size_t line_no, std::string_view text, std::int64_t lowest,
                        std::int64_t highest, const char* what) const {
        const auto v = whole(text);
        if (!v || *v < lowest || *v > highest) {
            fail(line_no, std::string(what) + " " + shown(text) + " is not a whole number from " +
                              std::to_string(lowest) + " to " + std::to_string(highest));
        }
        return *v;
    }

    void song_entry(std::size_t line_no, std::string_view key, std::string_view value) {
        const std::string k = ascii_lower(key);
        if (k == "resolution") {
            resolution_ =
                static_cast<int>(number(line_no, unquoted(value), 1, 0x7FFFFFFF, "the resolution"));
        } else if (k == "offset") {
            const auto seconds = parse_decimal(unquoted(value));
            if (!seconds) {
                fail(line_no, "the offset " + shown(value) + " is not a number of seconds");
            }
            song_.offset_seconds = *seconds;
        } else if (k == "name") {
            song_.name = std::string(unquoted(value));
        } else if (k == "artist") {
            song_.artist = std::string(unquoted(value));
        } else if (k == "charter") {
            song_.charter = std::string(unquoted(value));
        }
    }

    void sync_entry(std::size_t line_no, std::int64_t tick,
                    const std::vector<std::string_view>& values) {
        if (values[0] == "B") {
            if (values.size() < 2) {
                fail(line_no, "a tempo needs its beats per minute");
            }
            // Thousandths of beats per minute to microseconds per quarter note, rounded.
            const std::int64_t milli = number(line_no, values[1], 1, MAX_TICK, "the tempo");
            const std::int64_t tempo = (60'000'000'000 + milli / 2) / milli;
            tempo_map_.emplace_back(tick,
                                    midi::Message::set_tempo(static_cast<std::uint32_t>(
                                        std::clamp<std::int64_t>(tempo, 1, midi::MAX_TEMPO))));
        } else if (values[0] == "TS") {
            if (values.size() < 2) {
                fail(line_no, "a time signature needs its numerator");
            }
            const auto numerator = number(line_no, values[1], 0, 255, "the numerator");
            const auto exponent =
                values.size() > 2 ? number(line_no, values[2], 0, 255, "the denominator exponent")
                                  : DEFAULT_DENOMINATOR_EXPONENT;
            tempo_map_.emplace_back(
                tick, midi::Message::meta(midi::META_TIME_SIGNATURE,
                                          {static_cast<std::uint8_t>(numerator),
                                           static_cast<std::uint8_t>(exponent), 24, 8}));
        }
    }

    void drum_entry(std::size_t line_no, std::int64_t tick,
                    const std::vector<std::string_view>& values, std::string_view value) {
        const bool chosen = drums_ == static_cast<std::size_t>(options_.difficulty);
        if (values[0] == "N") {
            if (values.size() < 3) {
                fail(line_no, "a note needs its type and its length");
            }
            const auto type = static_cast<int>(number(line_no, values[1], 0, 255, "the note type"));
            number(line_no, values[2], 0, MAX_TICK, "the note length");
            const bool lane = (type >= 0 && type <= FIFTH_LANE) || type == SECOND_KICK;
            has_notes_[drums_] = has_notes_[drums_] || lane;
            fifth_lane_ = fifth_lane_ || type == FIFTH_LANE;
            cymbal_markers_ = cymbal_markers_ || (type >= FIRST_CYMBAL && type < FIRST_CYMBAL + 3);
            if (chosen) {
                notes_.push_back({tick, type});
            }
        } else if (values[0] == "E") {
            const std::string_view text = trimmed(value.substr(1)); // after the "E"
            if (const auto mix = parse_mix_event(unquoted(text));
                mix && mix->difficulty == options_.difficulty) {
                flips_.add(tick, mix->flip);
            }
        }
    }

    const DrumOptions& options_;
    State state_ = State::outside;
    Section section_ = Section::other;
    std::string section_name_;
    std::size_t section_line_ = 0;
    std::size_t drums_ = 0; // the difficulty of the drum section being read

    std::optional<int> resolution_;
    ChartSongInfo song_;
    std::vector<std::pair<std::int64_t, midi::Message>> tempo_map_;
    std::int64_t end_tick_ = 0;
    std::vector<DrumNote> notes_; // of the chosen difficulty
    std::array<bool, 4> has_notes_{};
    std::vector<std::string_view> words_; // the values of the line being read
    bool fifth_lane_ = false;
    bool cymbal_markers_ = false;
    FlipSections flips_;
};

// The markers of the notes at one tick, one bit per pad.
struct TickMarkers {
    unsigned cymbal = 0;
    unsigned accent = 0;
    unsigned ghost = 0;
};

unsigned bit(ChartPad pad) {
    return 1u << static_cast<unsigned>(pad);
}

void mark(TickMarkers& m, int type) {
    if (type >= FIRST_CYMBAL && type < FIRST_CYMBAL + 3) {
        m.cymbal |= bit(ChartPad(static_cast<int>(ChartPad::yellow) + type - FIRST_CYMBAL));
    } else if (type >= FIRST_ACCENT && type < FIRST_ACCENT + 5) {
        m.accent |= bit(ChartPad(static_cast<int>(ChartPad::red) + type - FIRST_ACCENT));
    } else if (type >= FIRST_GHOST && type < FIRST_GHOST + 5) {
        m.ghost |= bit(ChartPad(static_cast<int>(ChartPad::red) + type - FIRST_GHOST));
    }
}

TextChart ChartReader::finish() {
    if (!resolution_) {
        throw ChartFileError("the chart gives no Resolution in its [Song] section");
    }
    const auto level = static_cast<std::size_t>(options_.difficulty);
    if (!has_notes_[level]) {
        throw no_notes_error(options_.difficulty, has_notes_, "the chart");
    }
    TextChart out;
    out.song = song_;
    out.has_notes = has_notes_;
    DrumPart& part = out.part;
    part.division.ticks_per_quarter = *resolution_;
    part.track_name = std::string(DRUM_SECTIONS[level]);
    std::stable_sort(tempo_map_.begin(), tempo_map_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    part.tempo_map = std::move(tempo_map_);
    part.end_tick = end_tick_;
    part.layout = choose_layout(options_, cymbal_markers_, fifth_lane_);
    const bool pro = part.layout == DrumLayout::pro;

    const auto by_tick = [](const DrumNote& a, const DrumNote& b) { return a.tick < b.tick; };
    if (!std::is_sorted(notes_.begin(), notes_.end(), by_tick)) {
        std::stable_sort(notes_.begin(), notes_.end(), by_tick);
    }
    part.hits.reserve(notes_.size());
    for (std::size_t first = 0; first < notes_.size();) {
        std::size_t last = first;
        TickMarkers markers;
        while (last < notes_.size() && notes_[last].tick == notes_[first].tick) {
            mark(markers, notes_[last++].type);
        }
        const bool flip = pro && flips_.at(notes_[first].tick);
        for (std::size_t i = first; i < last; ++i) {
            const int type = notes_[i].type;
            if (type > FIFTH_LANE && type != SECOND_KICK) {
                continue;
            }
            ChartHit hit;
            hit.tick = notes_[i].tick;
            hit.pad = type == SECOND_KICK ? ChartPad::kick : ChartPad(type);
            hit.cymbal = (markers.cymbal & bit(hit.pad)) != 0;
            hit.flip = flip;
            hit.dynamic = (markers.accent & bit(hit.pad)) != 0  ? Dynamic::accent
                          : (markers.ghost & bit(hit.pad)) != 0 ? Dynamic::ghost
                                                                : Dynamic::normal;
            part.hits.push_back(hit);
        }
        first = last;
    }
    return out;
}

} // namespace

TextChart read_notes_chart(std::span<const std::uint8_t> bytes, const DrumOptions& options) {
    const DecodedText decoded = decode_text(bytes);
    ChartReader reader(options);
    reader.read(decoded.text);
    return reader.finish();
}

MidiChart load_notes_chart(std::span<const std::uint8_t> bytes, const DrumOptions& options) {
    return chart_from_drum_part(read_notes_chart(bytes, options).part);
}

} // namespace tarvelo
