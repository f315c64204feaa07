#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "common/text.h"
#include "trainer/chart/drum_part.h"
#include "trainer/notation/musicxml_parts.h"

namespace tarvelo::notation::score_in {

namespace {

// More repeats of one passage, or ending numbers past this, are damage.
constexpr int MAX_REPEAT_TIMES = 16;
// Repeats played out past this many measures are damage, not music (two hours of 4/4 at 200).
constexpr std::size_t MAX_PLAYED_MEASURES = 20'000;

} // namespace

std::vector<std::pair<long, char>> numbers_in(const std::string& text) {
    std::vector<std::pair<long, char>> out;
    for (const char* p = text.c_str(); *p != '\0';) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p) {
            ++p;
            continue;
        }
        out.emplace_back(n, *end);
        // A '-' after a number joins a range: it is no sign of the next.
        p = *end == '-' ? end + 1 : end;
    }
    return out;
}

std::optional<double> tempo_of(pugi::xml_node direction) {
    for (const pugi::xml_node sound : direction.children("sound")) {
        if (const pugi::xml_attribute tempo = sound.attribute("tempo")) {
            return tempo.as_double();
        }
    }
    for (const pugi::xml_node type : direction.children("direction-type")) {
        const pugi::xml_node metronome = type.child("metronome");
        if (!metronome || !metronome.child("per-minute")) {
            continue;
        }
        static const std::map<std::string, double> UNITS = {
            {"whole", 4.0}, {"half", 2.0}, {"quarter", 1.0}, {"eighth", 0.5}, {"16th", 0.25},
            {"32nd", 0.125}};
        const auto unit = UNITS.find(trim(metronome.child_value("beat-unit")));
        if (unit == UNITS.end()) {
            continue;
        }
        const std::string text = metronome.child_value("per-minute");
        const auto digit = text.find_first_of("0123456789");
        if (digit == std::string::npos) {
            continue;
        }
        const double dots = metronome.child("beat-unit-dot") ? 1.5 : 1.0;
        return std::strtod(text.c_str() + digit, nullptr) * unit->second * dots;
    }
    return std::nullopt;
}

void read_barline(Playback& m, pugi::xml_node barline) {
    if (const pugi::xml_node repeat = barline.child("repeat")) {
        const std::string_view direction = repeat.attribute("direction").value();
        if (direction == "forward") {
            m.repeat_forward = true;
        } else if (direction == "backward") {
            m.repeat_times = std::clamp(repeat.attribute("times").as_int(2), 1, MAX_REPEAT_TIMES);
        }
    }
    if (const pugi::xml_node ending = barline.child("ending")) {
        const std::string_view type = ending.attribute("type").value();
        // "1", "1, 2", "1 2" and "1-3" all name passes.
        std::vector<int> passes;
        long range_from = 0;
        for (const auto& [n, after] : numbers_in(ending.attribute("number").value())) {
            for (long k = range_from > 0 ? range_from + 1 : n; k <= n && k <= MAX_REPEAT_TIMES;
                 ++k) {
                if (k >= 1) {
                    passes.push_back(static_cast<int>(k));
                }
            }
            range_from = after == '-' ? std::clamp(n, 0L, long{MAX_REPEAT_TIMES}) : 0;
        }
        if (type == "start") {
            m.ending_start = true;
            m.endings = passes;
        } else if (type == "stop" || type == "discontinue") {
            m.ending_end = true;
            if (m.endings.empty()) {
                m.endings = passes;
            }
        }
    }
}

// Da capo, dal segno, fine and the coda, as a sound states them for playback.
void read_jumps(Playback& m, pugi::xml_node sound) {
    m.segno = m.segno || sound.attribute("segno");
    m.coda = m.coda || sound.attribute("coda");
    m.fine = m.fine || sound.attribute("fine");
    m.to_coda = m.to_coda || sound.attribute("tocoda");
    m.dal_segno = m.dal_segno || sound.attribute("dalsegno");
    m.da_capo = m.da_capo ||
                std::string_view(sound.attribute("dacapo").value()) == "yes";
}

// The measures in the order they are played: repeats taken as often as they say, each pass
// through the endings meant for it. A da capo or dal segno is taken once; after it, as is the
// custom, repeats are played once and through their last ending, up to a fine or to the coda.
std::vector<std::size_t> play_order(const std::vector<Playback>& measures) {
    // Which passes each measure plays in: an ending reaches from its start to its end.
    std::vector<std::vector<int>> passes(measures.size());
    std::vector<int> open;
    for (std::size_t i = 0; i < measures.size(); ++i) {
        if (measures[i].ending_start) {
            open = measures[i].endings;
        }
        passes[i] = open;
        if (measures[i].ending_end) {
            open.clear();
        }
    }
    auto first_from = [&](std::size_t from, bool Playback::*sign) {
        for (std::size_t k = from; k < measures.size(); ++k) {
            if (measures[k].*sign) {
                return std::optional<std::size_t>(k);
            }
        }
        return std::optional<std::size_t>();
    };
    std::vector<std::size_t> order;
    std::vector<int> jumps(measures.size(), 0);
    std::size_t start = 0;
    int pass = 1;
    bool jumped = false; // the da capo or dal segno has been taken
    for (std::size_t i = 0; i < measures.size();) {
        const Playback& m = measures[i];
        if (m.repeat_forward && i != start) {
            start = i;
            pass = 1;
        }
        const std::vector<int>& p = passes[i];
        const bool in_pass = p.empty() || (jumped ? std::find(p.begin(), p.end(), 1) == p.end()
                                                  : std::find(p.begin(), p.end(), pass) != p.end());
        if (!in_pass) {
            ++i;
            continue;
        }
        order.push_back(i);
        if (order.size() > MAX_PLAYED_MEASURES) {
            throw ChartFileError("the score's repeats play more than " +
                                 std::to_string(MAX_PLAYED_MEASURES) + " measures");
        }
        if (!jumped && m.repeat_times > 0 && jumps[i] + 1 < m.repeat_times) {
            ++jumps[i];
            ++pass;
            i = start;
            continue;
        }
        if (m.repeat_times > 0 || (m.ending_end && !p.empty())) {
            // The passage is done (its last ending has been played): what follows starts anew.
            jumps[i] = 0;
            pass = 1;
            start = i + 1;
        }
        if (jumped && m.fine) {
            break;
        }
        if (jumped && m.to_coda) {
            if (const auto coda = first_from(i + 1, &Playback::coda)) {
                i = *coda;
                continue;
            }
        }
        if (!jumped && (m.da_capo || m.dal_segno)) {
            jumped = true;
            const auto segno = m.dal_segno ? first_from(0, &Playback::segno) : std::nullopt;
            i = segno.value_or(0);
            start = i;
            pass = 1;
            continue;
        }
        ++i;
    }
    return order;
}

} // namespace tarvelo::notation::score_in
