/*
 * Turns the option pairs into a generated groove on disk and prints its path and tempo. The option
 * texts first fill a form, whose check gives back either an error text or the parameters for the
 * generator. A malformed command line returns 2, while a refused value or an exception during
 * generation returns 1, with the reason on stderr.
 */
#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <variant>

#include "common/app_dirs.h"
#include "common/file_io.h"
#include "groovegen/generate_form.h"
#include "groovegen/groove_writer.h"
#include "groovegen/random.h"
#include "groovegen/texts.h"
#include "tools/commands.h"
#include "tools/options.h"

namespace tarvelo::cli {

namespace {

constexpr const char* GROOVE_USAGE =
    "usage: tarvelo-cli groove --genre G --mode M --bars N [--tempo BPM] [--seed S] [--out FILE]\n";

// from_chars takes no sign or leading space and stops at the first character that is not a digit,
// so ptr must reach the end: "12x" stops at the x and is refused. 18446744073709551616, one past
// the largest value, sets ec.
std::optional<std::uint64_t> parse_seed(const std::string& text) {
    std::uint64_t seed = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, seed);
    if (text.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return seed;
}

int fail(const std::string& text) {
    std::cerr << text << "\n";
    return 1;
}

} // namespace

int groove_command(const std::vector<std::string>& args) {
    const auto options =
        parse_options(args, {"--genre", "--mode", "--bars", "--tempo", "--seed", "--out"},
                      {"--genre", "--mode", "--bars"});
    if (!options) {
        std::cerr << GROOVE_USAGE;
        return 2;
    }
    groovegen::GenerateForm form;
    form.genre = options->at("--genre");
    form.mode = options->at("--mode");
    form.bars = options->at("--bars");
    if (options->count("--tempo") != 0) {
        form.tempo = options->at("--tempo");
    }
    auto checked = groovegen::check_generate_form(form);
    if (const auto* error = std::get_if<std::string>(&checked)) {
        return fail(*error);
    }
    auto params = std::get<groovegen::GrooveParams>(checked);

    // A seed gives the command its own generator, so the same arguments write the same bytes.
    std::optional<groovegen::Rng> seeded;
    if (options->count("--seed") != 0) {
        const auto seed = parse_seed(options->at("--seed"));
        if (!seed) {
            return fail("--seed must be a whole number from 0 to 18446744073709551615.");
        }
        seeded.emplace(*seed);
    }
    // With a seed this refers into the optional above, which therefore has to stay in scope until
    // the groove is made.
    groovegen::Rng& rng = seeded ? *seeded : groovegen::process_rng();

    const AppDirs dirs = app_dirs();
    try {
        // The song folder is created only when no --out is given; with --out, params carries the
        // chosen path instead.
        if (options->count("--out") != 0) {
            params.filename = path_from_utf8(options->at("--out"));
        } else {
            groovegen::create_song_folder(dirs.mid_dir);
        }
        const groovegen::GrooveResult result =
            groovegen::make_random_groove(dirs.mid_dir, params, rng);
        std::cout << groovegen::t("saved_as") << " " << path_to_utf8(result.path) << "\n"
                  << groovegen::t("tempo_used") << " " << result.bpm << " BPM\n";
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return 0;
}

} // namespace tarvelo::cli
