#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tarvelo {

// One JSON object kept in a file of its own beside the settings (the preferences of the
// additions, the kit): everything the settings file must not hold. Reading never fails: a
// missing file is an empty object, and a damaged one is kept aside as "<name>.bad" (or
// "<name>.bad-2", ... where one was kept before; with a console line) before the empty object
// takes its place. Every change is written at once, whole, through the same safe write as the
// settings; while a damaged file cannot be kept aside, each write tries again and, failing,
// leaves the damaged file as it is and says so on the console.
class JsonStore {
  public:
    using Console = std::function<void(const std::string&)>;

    JsonStore(std::filesystem::path path, Console console);

    const std::filesystem::path& path() const { return path_; }
    const nlohmann::json& data() const { return data_; }

    // The member under key, or nothing where it is missing.
    const nlohmann::json* find(const std::string& key) const;
    // Typed reads: a member of another type counts as missing.
    bool get_bool(const std::string& key, bool fallback) const;
    long long get_int(const std::string& key, long long fallback) const;
    double get_number(const std::string& key, double fallback) const;
    std::string get_string(const std::string& key, const std::string& fallback) const;

    // Sets one member and writes the file; a failed write is said on the console and the
    // value is kept for the next write.
    void set(const std::string& key, nlohmann::json value);
    // Replaces the whole object and writes the file.
    void replace(nlohmann::json object);

  private:
    void write();
    // Renames the damaged file to a free .bad name; false (said on the console) where it
    // cannot and the file is still there.
    bool keep_damaged_aside();

    std::filesystem::path path_;
    Console console_;
    nlohmann::json data_ = nlohmann::json::object();
    bool damaged_ = false; // the file at path_ is damaged and not yet kept aside
};

// The preferences of the additions beyond the specified settings, beside the settings file.
inline std::filesystem::path preferences_path(const std::filesystem::path& config_dir) {
    return config_dir / "Tarvelo-prefs.json";
}

} // namespace tarvelo
