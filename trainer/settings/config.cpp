#include "trainer/settings/config.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <system_error>

#include "common/file_io.h"
#include "common/text.h"
#include "common/utf8_escape.h"
#include "trainer/chart/song_folder.h"

namespace tarvelo {

namespace {

using Json = nlohmann::ordered_json;

// The record never nests deeper than two levels. A hand-made file nested thousands of levels
// deep would blow the stack when copied and grow quadratically when written back with
// indentation, so such a text counts as unreadable.
constexpr int MAX_DEPTH = 64;

const Json* member(const Json& cfg, const char* key) {
    if (!cfg.is_object()) {
        return nullptr;
    }
    const auto it = cfg.find(key);
    return it == cfg.end() ? nullptr : &*it;
}

// Invalid UTF-8 can only come from the state. The song's name is escaped before it gets here
// (settings_record); anything else (a port's name) is written as U+FFFD rather than losing the
// whole save.
std::string dump_value(const Json& value) {
    return value.dump(2, ' ', true, Json::error_handler_t::replace);
}

// A nested value dumped on its own starts at indent 0; inside the top-level object every line
// after the first moves two spaces right. The ASCII-only form escapes every line break inside
// strings, so each raw '\n' is a line of the layout.
std::string indented(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '\n') {
            out += "  ";
        }
    }
    return out;
}

std::string dump_preroll(const Json& value) {
    if (value.is_number()) {
        const double v = value.get<double>();
        if (std::isfinite(v)) {
            return format_decimal(v);
        }
    }
    return dump_value(value);
}

// Characters, not bytes: a colour test of "exactly 4 or 7 characters" counts code points.
std::size_t utf8_length(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) != 0x80) {
            ++n;
        }
    }
    return n;
}

} // namespace

Json default_config() {
    Json cfg = Json::object();
    cfg["tempo"] = 100;
    cfg["offset_ms"] = 0;
    cfg["sync_ms"] = 0;
    cfg["play_mode"] = "Drums only";
    cfg["view_mode"] = "Horizontal";
    cfg["sound_on"] = false;
    cfg["last_mid"] = "";
    cfg["in_port"] = "";
    cfg["out_port"] = "";
    cfg["led_port"] = "";
    cfg["led_enabled"] = true;
    cfg["lane_colors"] = Json::object();
    cfg["lane_mute_affects_led"] = false;
    cfg["preroll_sec"] = 2.0;
    return cfg;
}

std::optional<Json> overlay_config_text(std::string_view text) {
    bool too_deep = false;
    const Json::parser_callback_t guard = [&too_deep](int depth, Json::parse_event_t, Json&) {
        if (depth > MAX_DEPTH) {
            too_deep = true;
        }
        return !too_deep;
    };
    Json parsed = Json::parse(text.begin(), text.end(), guard, false);
    if (too_deep || parsed.is_discarded() || !parsed.is_object()) {
        return std::nullopt;
    }
    Json cfg = default_config();
    for (auto& [key, value] : parsed.items()) {
        cfg[key] = std::move(value);
    }
    return cfg;
}

Json parse_config_text(std::string_view text) {
    return overlay_config_text(text).value_or(default_config());
}

SettingsRead read_config_file(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return {default_config(), false};
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes = read_file_bytes(path);
    } catch (const std::exception&) {
        return {default_config(), true};
    }
    auto cfg = overlay_config_text(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!cfg) {
        return {default_config(), true};
    }
    return {std::move(*cfg), false};
}

Json load_config_file(const std::filesystem::path& path) {
    return read_config_file(path).record;
}

std::string config_last_mid(const Json& cfg) {
    const std::string name = unescape_invalid_utf8(config_string(cfg, "last_mid", ""));
    // Only names below the song folder can name a song; nothing leads out of it.
    return is_song_key(name) ? name : std::string();
}

std::string dump_config(const Json& cfg) {
    if (!cfg.is_object() || cfg.empty()) {
        return dump_value(cfg);
    }
    std::string out = "{\n";
    bool first = true;
    for (const auto& [key, value] : cfg.items()) {
        if (!first) {
            out += ",\n";
        }
        first = false;
        out += "  " + dump_value(Json(key)) + ": ";
        out += key == "preroll_sec" ? dump_preroll(value) : indented(dump_value(value));
    }
    out += "\n}";
    return out;
}

void write_config_file(const std::filesystem::path& path, const Json& cfg) {
    write_file_bytes(path, dump_config(cfg));
}

void overlay_lane_colors(const Json& cfg, LaneColors& colors) {
    const Json* given = member(cfg, "lane_colors");
    if (given == nullptr || !given->is_object()) {
        return;
    }
    for (const auto& [name, value] : given->items()) {
        const std::optional<WholeNumber> note = parse_whole_number(name);
        if (!note || note->value < std::numeric_limits<int>::min() ||
            note->value > std::numeric_limits<int>::max()) {
            continue;
        }
        if (!value.is_string()) {
            continue;
        }
        const std::string& color = value.get_ref<const std::string&>();
        const std::size_t length = utf8_length(color);
        if (color.empty() || color[0] != '#' || (length != 4 && length != 7)) {
            continue;
        }
        colors.set(static_cast<int>(note->value), color);
    }
}

long long config_int(const Json& cfg, const char* key, long long fallback) {
    const Json* v = member(cfg, key);
    if (v == nullptr) {
        return fallback;
    }
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        return u <= static_cast<std::uint64_t>(std::numeric_limits<long long>::max())
                   ? static_cast<long long>(u)
                   : fallback;
    }
    if (v->is_number_integer()) {
        return v->get<long long>();
    }
    if (v->is_number_float()) {
        // 2^63 is exact as a double; anything in [-2^63, 2^63) truncates into range.
        constexpr double LIMIT = 9223372036854775808.0;
        const double d = v->get<double>();
        if (std::isfinite(d) && d >= -LIMIT && d < LIMIT) {
            return static_cast<long long>(d);
        }
    }
    return fallback;
}

double config_number(const Json& cfg, const char* key, double fallback) {
    const Json* v = member(cfg, key);
    // is_number() is false for booleans, which the library would otherwise convert to 0 or 1.
    if (v == nullptr || !v->is_number()) {
        return fallback;
    }
    const double d = v->get<double>();
    return std::isfinite(d) ? d : fallback;
}

bool config_bool(const Json& cfg, const char* key, bool fallback) {
    const Json* v = member(cfg, key);
    return v != nullptr && v->is_boolean() ? v->get<bool>() : fallback;
}

std::string config_string(const Json& cfg, const char* key, const std::string& fallback) {
    const Json* v = member(cfg, key);
    return v != nullptr && v->is_string() ? v->get<std::string>() : fallback;
}

Json settings_record(const SettingsValues& v, const Json& previous) {
    // Starting from the defaults keeps the fourteen keys in the file's order whatever order
    // they are assigned in.
    Json record = default_config();
    record["tempo"] = v.tempo;
    record["offset_ms"] = v.offset_ms;
    record["sync_ms"] = v.sync_ms;
    record["play_mode"] = v.play_mode;
    record["view_mode"] = v.view_mode;
    record["sound_on"] = v.sound_on;
    // A song folder's name need not be UTF-8; escaped, it is found again after a restart.
    record["last_mid"] = escape_invalid_utf8(v.last_mid);
    record["in_port"] = v.in_port;
    record["out_port"] = v.out_port;
    record["led_port"] = v.led_port;
    record["led_enabled"] = v.led_enabled;
    record["preroll_sec"] = v.preroll_sec;
    record["lane_mute_affects_led"] = v.lane_mute_affects_led;
    Json colors = Json::object();
    for (const auto& [note, color] : v.lane_colors.entries()) {
        colors[std::to_string(note)] = color;
    }
    record["lane_colors"] = std::move(colors);
    // Keys the program does not know travel on from the file they came from.
    if (previous.is_object()) {
        for (const auto& [key, value] : previous.items()) {
            if (!record.contains(key)) {
                record[key] = value;
            }
        }
    }
    return record;
}

} // namespace tarvelo
