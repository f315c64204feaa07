/*
 * Turns a score into page coordinates and maps chart times onto them. lay_out_sheet sizes the
 * measures with natural_width, packs them greedily into systems and records where bar lines and
 * beats fall. place_at turns a time into a measure and division, x_of turns those into an x
 * between the recorded beat starts, and page_at combines place_at with system_of. The queries only
 * read the sheet, so the layout has to be done first.
 */
#include "trainer/notation/sheet.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::notation {

namespace {

// Widths in spaces. A beat is as wide as its finest notes need: a beat of sixteenths reads
// at about 1.7 spaces a note, a beat of one note or a rest at 4.
constexpr double BEAT_WIDTH[] = {4.0, 4.0, 6.0, 6.6, 6.8}; // by the beat's finest split: 1, 2, 3, 4
constexpr double LEAD = 1.6;                               // from a bar line to the first beat
constexpr double TAIL = 0.6;                               // from the last beat to the bar line
constexpr double TIME_SIG = 2.4; // a time signature at the measure's start
constexpr double CLEF = 3.0;     // the clef at a system's start
// The last system is stretched only while its measures grow by no more than this.
constexpr double LAST_STRETCH = 1.3;

// How finely the beat b of a measure is split: 1, 2 (eighths), 3 (triplets) or 4.
int beat_split(const Measure& m, int b, int beat_divisions) {
    int split = 1;
    for (const Voice& voice : m.voices) {
        for (const Element& e : voice.elements) {
            if (e.start < b * beat_divisions || e.start >= (b + 1) * beat_divisions) {
                continue;
            }
            // With 48 divisions to the beat, offset 0 leaves the split at 1, 24 gives 2, and 12 or
            // 36 gives 4 because neither is a multiple of 24. Triplets are taken out first, since
            // their offsets of 16 and 32 would otherwise count as sixteenths.
            const int offset = e.start - b * beat_divisions;
            if (e.triplet) {
                split = std::max(split, 3);
            } else if (offset % (beat_divisions / 2) != 0) {
                split = 4;
            } else if (offset != 0) {
                split = std::max(split, 2);
            }
        }
    }
    return split;
}

// Widths in pixels before stretching. The fixed part is held apart because only the beats are
// stretched.
struct Natural {
    double fixed = 0.0;        // lead, tail, time signature
    std::vector<double> beats; // natural width of each beat
    double beats_total = 0.0;
};

Natural natural_width(const Measure& m, double space) {
    Natural n;
    n.fixed = (LEAD + TAIL + (m.show_time ? TIME_SIG : 0.0)) * space;
    const int beats = std::max(1, m.beats);
    const int beat_divisions = std::max(1, m.duration / beats);
    for (int b = 0; b < beats; ++b) {
        n.beats.push_back(BEAT_WIDTH[beat_split(m, b, beat_divisions)] * space);
        n.beats_total += n.beats.back();
    }
    return n;
}

} // namespace

// Finds the first system whose last lies beyond the measure; systems cover the measures in order
// without gaps. With [0, 4) and [4, 7), measure 4 gives index 1. At least one system must exist,
// which page_at checks first.
std::size_t Sheet::system_of(std::size_t measure) const {
    const auto it =
        std::upper_bound(systems.begin(), systems.end(), measure,
                         [](std::size_t m, const SheetSystem& s) { return m < s.last; });
    return it == systems.end() ? systems.size() - 1
                               : static_cast<std::size_t>(it - systems.begin());
}

double Sheet::x_of(std::size_t measure, double division) const {
    const SheetMeasure& sm = measures[measure];
    const Measure& m = score.measures[measure];
    const int beats = static_cast<int>(sm.beat_x.size()) - 1;
    if (beats < 1 || m.duration <= 0) {
        return sm.x0;
    }
    const double beat_divisions = static_cast<double>(m.duration) / beats;
    // In a 4/4 measure of 192 divisions, division 60 gives at = 1.25, a quarter of the way from
    // beat_x[1] to beat_x[2]. The measure's end gives at = 4, but b stops at 3, so beat_x[i + 1]
    // stays in range.
    const double at = std::clamp(division / beat_divisions, 0.0, static_cast<double>(beats));
    const int b = std::min(beats - 1, static_cast<int>(at));
    const auto i = static_cast<std::size_t>(b);
    return sm.beat_x[i] + (at - b) * (sm.beat_x[i + 1] - sm.beat_x[i]);
}

double Sheet::y_of(const SheetSystem& system, int position) const {
    // Two positions make one space, so position 8 is the top line; with a space of 8 pixels,
    // position 0 lies 32 pixels below it.
    return system.top_line + (8 - position) * style.space / 2.0;
}

Sheet lay_out_sheet(Score score, int width, int height, const SheetStyle& style) {
    Sheet sheet;
    sheet.score = std::move(score);
    sheet.style = style;
    sheet.width = width;
    sheet.height = height;
    const double sp = style.space;
    const double left = style.margin + style.key_width;
    const double right = width - style.margin;
    const double pitch = (ROOM_ABOVE + STAFF_SPACES + ROOM_BELOW) * sp;
    sheet.systems_per_page =
        std::max(1, static_cast<int>((height - style.top - style.bottom) / pitch));

    const std::vector<Measure>& measures = sheet.score.measures;
    std::vector<Natural> natural;
    natural.reserve(measures.size());
    for (const Measure& m : measures) {
        natural.push_back(natural_width(m, sp));
    }
    const double room = std::max(0.0, right - left - CLEF * sp);
    sheet.measures.resize(measures.size());
    std::size_t first = 0;
    while (first < measures.size()) {
        double fixed = natural[first].fixed;
        double beats = natural[first].beats_total;
        // The first measure is taken without a width test, so each pass places at least one and
        // the loop ends.
        std::size_t last = first + 1;
        while (last < measures.size() &&
               fixed + beats + natural[last].fixed + natural[last].beats_total <= room) {
            fixed += natural[last].fixed;
            beats += natural[last].beats_total;
            ++last;
        }
        // With room 700, fixed 100 and beats 500 the stretch is 600 / 500 = 1.2. A lone measure
        // wider than the room gets a factor below 1 and is squeezed instead.
        double stretch = beats > 0.0 ? std::max(0.0, room - fixed) / beats : 1.0;
        if (last == measures.size()) {
            stretch = std::min(stretch, LAST_STRETCH);
        }
        SheetSystem system;
        system.first = first;
        system.last = last;
        // With six systems to a page, index 7 lands on page 1 in slot 1.
        const auto index = static_cast<int>(sheet.systems.size());
        system.page = index / sheet.systems_per_page;
        system.top_line = style.top + (index % sheet.systems_per_page) * pitch + ROOM_ABOVE * sp;
        system.x0 = left;
        double x = left + CLEF * sp;
        for (std::size_t m = first; m < last; ++m) {
            SheetMeasure& sm = sheet.measures[m];
            sm.x0 = x;
            // These steps must add up the same widths as natural_width, or a stretched system
            // would miss the right margin.
            x += (LEAD + (measures[m].show_time ? TIME_SIG : 0.0)) * sp;
            sm.beat_x.reserve(natural[m].beats.size() + 1);
            sm.beat_x.push_back(x);
            for (const double w : natural[m].beats) {
                x += w * stretch;
                sm.beat_x.push_back(x);
            }
            x += TAIL * sp;
            sm.x1 = x;
        }
        system.x1 = x;
        sheet.systems.push_back(system);
        first = last;
    }
    sheet.pages = sheet.systems.empty() ? 0 : sheet.systems.back().page + 1;
    return sheet;
}

SheetPlace place_at(const Sheet& sheet, double t) {
    const std::vector<Measure>& measures = sheet.score.measures;
    if (measures.empty()) {
        return {};
    }
    // The last measure whose first beat is at or before t.
    const auto it =
        std::upper_bound(measures.begin(), measures.end(), t, [](double time, const Measure& m) {
            return !m.beat_times.empty() && time < m.beat_times.front();
        });
    if (it == measures.begin()) {
        return {0, 0.0};
    }
    const auto index = static_cast<std::size_t>(it - measures.begin()) - 1;
    const Measure& m = measures[index];
    const std::vector<double>& bt = m.beat_times;
    // A time between this measure's last beat time and the next measure's first also stays at this
    // measure's end.
    if (bt.size() < 2 || t >= bt.back()) {
        return {index, static_cast<double>(m.duration)};
    }
    // Here bt.front() <= t < bt.back(), so beat + 1 exists. With beat times 10.0, 10.5 and 11.0
    // and 48 divisions a beat, t = 10.75 gives beat 1, share 0.5 and division 72.
    const auto beat =
        static_cast<std::size_t>(std::upper_bound(bt.begin(), bt.end(), t) - bt.begin()) - 1;
    const double span = bt[beat + 1] - bt[beat];
    const double share = span > 0.0 ? (t - bt[beat]) / span : 0.0;
    const double beat_divisions =
        static_cast<double>(m.duration) / static_cast<double>(bt.size() - 1);
    return {index, (static_cast<double>(beat) + share) * beat_divisions};
}

int page_at(const Sheet& sheet, double t) {
    if (sheet.systems.empty()) {
        return 0;
    }
    return sheet.systems[sheet.system_of(place_at(sheet, t).measure)].page;
}

} // namespace tarvelo::notation
