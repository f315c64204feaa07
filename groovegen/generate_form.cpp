#include "groovegen/generate_form.h"

#include <algorithm>
#include <system_error>

#include "common/file_io.h"
#include "common/text.h"
#include "groovegen/styles.h"
#include "groovegen/texts.h"

namespace tarvelo::groovegen {

namespace {

bool is_listed(std::string_view text, std::span<const std::string_view> names) {
    return std::find(names.begin(), names.end(), text) != names.end();
}

// A typed number: huge values count at the end of the range, so that a huge bar count reaches
// the writer's range check instead of passing for no number.
std::optional<long long> typed_number(std::string_view text) {
    const auto number = parse_whole_number(text);
    return number ? std::optional<long long>(number->value) : std::nullopt;
}

} // namespace

std::variant<GrooveParams, std::string> check_generate_form(const GenerateForm& form) {
    GrooveParams params;
    params.genre = ascii_lower(trim(form.genre));
    params.mode = ascii_lower(trim(form.mode));
    if (!is_listed(params.genre, GENRES)) {
        return t("unknown_genre") + " " + params.genre;
    }
    if (!is_listed(params.mode, MODES)) {
        return t("unknown_mode") + " " + params.mode;
    }
    const std::optional<long long> bars = typed_number(form.bars);
    if (!bars || *bars <= 0) {
        return t("bars_invalid");
    }
    params.bars = *bars;
    if (form.tempo) {
        const std::string tempo_text = trim(*form.tempo);
        if (!tempo_text.empty()) {
            const std::optional<long long> tempo = typed_number(tempo_text);
            if (!tempo || *tempo <= 0) {
                return t("tempo_invalid");
            }
            params.tempo_bpm = *tempo;
        }
    }
    return params;
}

std::string relative_to_app_dir(const std::filesystem::path& path,
                                const std::filesystem::path& app_dir) {
    std::filesystem::path rel = path.lexically_relative(app_dir);
    if (rel.empty() || *rel.begin() == "..") {
        rel = path;
    }
    return path_to_utf8(rel.make_preferred());
}

GenerateOutcome generate_from_form(const GenerateForm& form, const AppDirs& dirs, Rng& rng) {
    GenerateOutcome outcome;
    auto checked = check_generate_form(form);
    if (auto* error = std::get_if<std::string>(&checked)) {
        outcome.error = *error;
        return outcome;
    }
    GrooveResult result;
    try {
        result = make_random_groove(dirs.mid_dir, std::get<GrooveParams>(checked), rng);
    } catch (const std::exception& e) {
        outcome.error = t("generate_error") + "\n" + e.what();
        return outcome;
    }
    const std::string rel = relative_to_app_dir(result.path, dirs.app_dir);
    const std::string bpm = std::to_string(result.bpm);
    outcome.ok = true;
    outcome.status = t("saved_as") + " " + rel + " (" + t("tempo_used") + " " + bpm + " BPM)";
    outcome.done = t("saved_as") + " " + rel + "\n" + t("tempo_used") + " " + bpm + " BPM";
    return outcome;
}

void create_song_folder(const std::filesystem::path& mid_dir) {
    std::error_code ec;
    std::filesystem::create_directories(mid_dir, ec);
    if (!ec && !std::filesystem::is_directory(mid_dir, ec)) {
        ec = std::make_error_code(std::errc::not_a_directory);
    }
    if (ec) {
        throw FileError("The song folder " + path_to_utf8(mid_dir) +
                        " can't be created: " + ec.message());
    }
}

} // namespace tarvelo::groovegen
