#include "trainer/settings/json_store.h"

#include <exception>
#include <system_error>
#include <utility>

#include "common/file_io.h"

namespace tarvelo {

namespace {

// Files of this kind are small; a larger one is no file of ours.
constexpr std::uintmax_t MAX_STORE_BYTES = 4u << 20;

} // namespace

JsonStore::JsonStore(std::filesystem::path path, Console console)
    : path_(std::move(path)), console_(std::move(console)) {
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) {
        return;
    }
    remove_stray_temp_files(path_);
    try {
        const std::vector<std::uint8_t> bytes = read_file_bytes(path_, MAX_STORE_BYTES);
        nlohmann::json parsed = nlohmann::json::parse(bytes.begin(), bytes.end());
        if (parsed.is_object()) {
            data_ = std::move(parsed);
            return;
        }
    } catch (const FileTooLarge&) {
        // Kept aside below, like any other file that is not ours to read.
    } catch (const FileError& e) {
        // A file that cannot be read now may be fine later: leave it and start empty.
        console_(std::string("Could not read ") + path_to_utf8(path_) + ": " + e.what());
        return;
    } catch (const std::exception&) {
    }
    damaged_ = true;
    keep_damaged_aside();
}

bool JsonStore::keep_damaged_aside() {
    try {
        const std::filesystem::path bad = keep_aside(path_);
        if (!bad.empty()) {
            console_("The file " + path_to_utf8(path_) + " could not be read; it is kept as " +
                     path_to_utf8(bad) + " and the defaults are used.");
        }
    } catch (const FileError& e) {
        console_("The damaged " + path_to_utf8(path_) +
                 " could not be kept aside; it is not saved over (" + e.what() + ")");
        return false;
    }
    damaged_ = false;
    return true;
}

const nlohmann::json* JsonStore::find(const std::string& key) const {
    const auto it = data_.find(key);
    return it == data_.end() ? nullptr : &*it;
}

bool JsonStore::get_bool(const std::string& key, bool fallback) const {
    const nlohmann::json* v = find(key);
    return v != nullptr && v->is_boolean() ? v->get<bool>() : fallback;
}

long long JsonStore::get_int(const std::string& key, long long fallback) const {
    const nlohmann::json* v = find(key);
    return v != nullptr && v->is_number_integer() ? v->get<long long>() : fallback;
}

double JsonStore::get_number(const std::string& key, double fallback) const {
    const nlohmann::json* v = find(key);
    return v != nullptr && v->is_number() ? v->get<double>() : fallback;
}

std::string JsonStore::get_string(const std::string& key, const std::string& fallback) const {
    const nlohmann::json* v = find(key);
    return v != nullptr && v->is_string() ? v->get<std::string>() : fallback;
}

void JsonStore::set(const std::string& key, nlohmann::json value) {
    data_[key] = std::move(value);
    write();
}

void JsonStore::replace(nlohmann::json object) {
    data_ = object.is_object() ? std::move(object) : nlohmann::json::object();
    write();
}

void JsonStore::write() {
    // What the damaged file holds may still be wanted; a save must not take its place.
    if (damaged_ && !keep_damaged_aside()) {
        return;
    }
    try {
        write_file_bytes(path_, data_.dump(2, ' ', true));
    } catch (const std::exception& e) {
        console_(std::string("Could not save ") + path_to_utf8(path_) + ": " + e.what());
    }
}

} // namespace tarvelo
