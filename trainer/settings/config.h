#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "trainer/chart/vocabulary.h"

namespace tarvelo {

// The fourteen known keys with their defaults, in the order the file holds them.
nlohmann::ordered_json default_config();

// The defaults overlaid by the top-level object of the settings text: a known key keeps its
// place, unknown keys follow in the text's order. Text that is not a JSON object (or not
// UTF-8, or nested absurdly deep) leaves the defaults. Never throws.
nlohmann::ordered_json parse_config_text(std::string_view text);

// The same, or nothing when the text holds no readable JSON object.
std::optional<nlohmann::ordered_json> overlay_config_text(std::string_view text);

// What reading the settings file found.
struct SettingsRead {
    nlohmann::ordered_json record; // the defaults, overlaid by the file's object where it has one
    // The file is there but holds no readable settings object: it must not be overwritten
    // before it is kept aside.
    bool damaged = false;
};
SettingsRead read_config_file(const std::filesystem::path& path);

// read_config_file's record alone: a missing or unreadable file gives the defaults.
nlohmann::ordered_json load_config_file(const std::filesystem::path& path);

// The settings' "last_mid", but only where it names a file directly inside the song folder:
// a name with a path separator, "." or ".." (or a drive) counts as none. A name that is not
// UTF-8 is kept escaped in the file (escape_invalid_utf8) and comes back as its bytes.
std::string config_last_mid(const nlohmann::ordered_json& cfg);

// The exact written form: two-space indent, ASCII only with \u escapes, "preroll_sec" always
// with a point or exponent, "{}" for an empty object, no line break after the last brace.
std::string dump_config(const nlohmann::ordered_json& cfg);

// Writes dump_config(cfg) with write_file_bytes (common/file_io.h); throws FileError.
void write_config_file(const std::filesystem::path& path, const nlohmann::ordered_json& cfg);

// What a save writes, taken from the state.
struct SettingsValues {
    long long tempo = 100;
    long long offset_ms = 0;
    long long sync_ms = 0;
    std::string play_mode;
    std::string view_mode;
    bool sound_on = false;
    std::string last_mid;
    std::string in_port;
    std::string out_port;
    std::string led_port;
    bool led_enabled = true;
    double preroll_sec = 2.0;
    bool lane_mute_affects_led = false;
    const LaneColors& lane_colors;
};

// The record a save writes: the fourteen keys from the values, in the file's order, then the
// keys of the previous record the program does not know, in their order.
nlohmann::ordered_json settings_record(const SettingsValues& values,
                                       const nlohmann::ordered_json& previous);

// Lays the valid members of cfg["lane_colors"] over the colours.
void overlay_lane_colors(const nlohmann::ordered_json& cfg, LaneColors& colors);

// Typed reads for the start-up. A value of another JSON type than the key needs falls back to
// the given default: a boolean is no number, text is not read as a number, and a float where a
// whole number belongs is truncated towards zero (the default when it does not fit).
long long config_int(const nlohmann::ordered_json& cfg, const char* key, long long fallback);
double config_number(const nlohmann::ordered_json& cfg, const char* key, double fallback);
bool config_bool(const nlohmann::ordered_json& cfg, const char* key, bool fallback);
std::string config_string(const nlohmann::ordered_json& cfg, const char* key,
                          const std::string& fallback);

} // namespace tarvelo
