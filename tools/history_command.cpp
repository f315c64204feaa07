#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/app_dirs.h"
#include "common/file_io.h"
#include "tools/commands.h"
#include "tools/options.h"
#include "trainer/practice/history_db.h"

namespace tarvelo::cli {

namespace {

using nlohmann::ordered_json;

constexpr const char* HISTORY_USAGE = "usage: tarvelo-cli history [--song NAME] [--db FILE]\n";

double one_decimal_number(double v) {
    return std::round(v * 10.0) / 10.0;
}

ordered_json dynamics_json(const DynamicsResult& d) {
    return {{"judged", d.judged},
            {"accuracy", one_decimal_number(d.accuracy)},
            {"evenness", one_decimal_number(d.evenness)},
            {"too_soft", d.too_soft},
            {"too_loud", d.too_loud}};
}

ordered_json result_json(const PlayResult& r) {
    ordered_json out;
    out["time"] = iso_local_time(r.unix_time);
    out["song"] = r.song;
    out["length"] = r.length;
    out["tempo"] = r.tempo;
    out["offset_ms"] = r.offset_ms;
    out["correction_ms"] = r.correction_ms;
    out["perfect"] = r.perfect;
    out["great"] = r.great;
    out["good"] = r.good;
    out["miss"] = r.miss;
    out["extra"] = r.extra;
    out["unplayed"] = r.unplayed;
    out["score"] = r.score;
    out["max_combo"] = r.max_combo;
    out["accuracy"] = one_decimal_number(r.accuracy);
    ordered_json lanes = ordered_json::object();
    for (const auto& [label, timing] : r.lanes) {
        lanes[label] = {
            {"count", timing.count}, {"mean_ms", timing.mean_ms}, {"spread_ms", timing.spread_ms}};
        if (timing.dynamics) {
            lanes[label]["dynamics"] = dynamics_json(*timing.dynamics);
        }
    }
    out["lanes"] = std::move(lanes);
    // Only results of songs with dynamics, played with velocities, have them.
    if (r.dynamics) {
        out["dynamics"] = dynamics_json(*r.dynamics);
    }
    if (r.pass > 0) {
        out["pass"] = r.pass;
        if (r.section) {
            out["section"] = {{"unit", r.section->in_bars ? "bars" : "seconds"},
                              {"from", r.section->from},
                              {"to", r.section->to}};
        }
    }
    // The bars that passed notes, counted from 1 as the loop counts them.
    ordered_json bars = ordered_json::array();
    for (std::size_t i = 0; i < r.bars.size(); ++i) {
        const BarFigures& b = r.bars[i];
        if (b.notes > 0) {
            bars.push_back({{"bar", i + 1},
                            {"notes", b.notes},
                            {"misses", b.misses},
                            {"unplayed", b.unplayed},
                            {"mean_ms", one_decimal_number(b.mean_ms)},
                            {"spread_ms", one_decimal_number(b.spread_ms)}});
        }
    }
    if (!bars.empty()) {
        out["bars"] = std::move(bars);
    }
    return out;
}

} // namespace

// Prints the recorded results as one JSON array, newest first. Nothing is written: the history
// file is only read (a missing one prints an empty array, a damaged one is reported and left
// where it is), and no missing folder is made on the way to it.
int history_command(const std::vector<std::string>& args) {
    const auto options = parse_options(args, {"--song", "--db"}, {});
    if (!options) {
        std::cerr << HISTORY_USAGE;
        return 2;
    }
    const std::filesystem::path path = options->count("--db") != 0
                                           ? path_from_utf8(options->at("--db"))
                                           : history_path(find_app_dirs());
    std::optional<std::string> song;
    if (options->count("--song") != 0) {
        song = options->at("--song");
    }
    ordered_json out = ordered_json::array();
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        try {
            for (const PlayResult& r : HistoryDb::open_read_only(path).results(song)) {
                out.push_back(result_json(r));
            }
        } catch (const HistoryError& e) {
            std::cerr << e.what() << "\n";
            return 1;
        }
    }
    // Song names are file names, which need not be UTF-8: such bytes are replaced.
    // Whether it all reached its file is checked once for every command, as it ends.
    std::cout << out.dump(-1, ' ', false, ordered_json::error_handler_t::replace) << "\n";
    return 0;
}

} // namespace tarvelo::cli
