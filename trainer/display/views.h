#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "trainer/chart/chart.h"
#include "trainer/chart/vocabulary.h"
#include "trainer/display/canvas.h"
#include "trainer/display/scene.h"

// Pieces both highway views share: colours, the pulse of judged notes, the note disc, the
// progress bar and the search for the run of sorted items that can be on screen.
namespace tarvelo::views {

inline const std::string BACKGROUND = "#0b1220";
inline const std::string HIT_LINE = "#3b82f6";
inline const std::string MUTED_LABEL = "#64748b";
inline const std::string DEFAULT_LABEL = "#cbd5e1";
inline const std::string DEFAULT_NOTE = "#60a5fa";
inline const std::string SECTION_MARK = "#e879f9"; // the bounds of a looped section

inline const std::string ACCENT_RING = "#fde047";  // an accent's ring, with "Show dynamics"
inline const std::string VERDICT_MARK = "#fb923c"; // a stroke too soft or too loud

// How far a paired lane's tom icon stands from the lane's own icon: the shipped icons are 28
// pixels wide, so the two stand apart.
inline constexpr double PAIR_ICON_STEP = 30.0;

// A ghost note is drawn this much smaller with "Show dynamics".
inline constexpr double GHOST_SCALE = 0.6;

// The colour of a judged note's result, or nullptr for a result without one.
const std::string* result_color(std::string_view result);

// The lane colour of a note, or the fallback where it has none.
std::string lane_color(const LaneColors& colors, int note, const std::string& fallback);

// The lane note of a chart note; nullopt for a lane index outside LANE_ORDER.
std::optional<int> lane_note_of(const NoteEvent& ev);

// A judged note swells as it crosses the hit line (a "Miss" shrinks), by how close its time
// is to the visual time (tdiff), not by when it was judged.
double pulsed_radius(double base, const NoteEvent& ev, double tdiff);

// A filled disc without outline, then a 1-pixel ring in the background colour over it.
void draw_note(Canvas& canvas, double x, double y, double r, const std::string& color);

// The disc radius of chart note `index` with "Show dynamics": smaller for a ghost note; the
// radius itself with the switch off.
double dynamics_radius(const Scene& scene, std::size_t index, double r);

// With "Show dynamics" on, the marks of chart note `index` drawn as a disc of radius r at (x, y):
// a ring around an accent, and "▲" above a note struck too loud or "▼" below one struck too soft.
// Nothing with the switch off.
void draw_dynamics_marks(Canvas& canvas, const Scene& scene, std::size_t index, double x, double y,
                         double r);

// How far the visual time has come through the song, as a thin bar at the top.
void draw_progress_bar(Canvas& canvas, const MidiChart& chart, double cur, int w);

// The song's bars under the progress line, each coloured by how it went: green, amber from a
// badness of BAR_FAIR, red from WEAK_BADNESS; a bar without figures is left out.
inline constexpr double BAR_FAIR = 0.15;
void draw_bar_marks(Canvas& canvas, const Scene& scene, int w);

// A lane's label at its place: the lane's icon where it has one, else its text in the lane's
// colour (grey for a muted lane). Where the chart pairs the lane with a tom, the text is the
// pair's ("HH/T1"), and beside an icon the tom's icon (or the pair's text) stands at
// (x + pair_dx, y + pair_dy).
void draw_label(Canvas& canvas, const Scene& scene, int note, double x, double y, TextAnchor anchor,
                double pair_dx, double pair_dy);

// A note's colour: the colour of its result once judged (where the result has one), else
// the given colour.
std::string note_color(const NoteEvent& ev, std::string color);

// The run [first, last) of items, sorted by time, that pass a screen test, as indices. A
// position that is monotonic in time makes "already gone" true for a prefix and "not yet shown"
// true for a suffix; searching with the very predicates of the screen test keeps the result
// identical to testing every item.
template <class T, class Gone, class NotYet>
std::pair<std::size_t, std::size_t> visible_run(const std::vector<T>& items, Gone gone,
                                                NotYet not_yet) {
    const auto begin = std::partition_point(items.begin(), items.end(), gone);
    const auto end =
        std::partition_point(begin, items.end(), [&](const T& item) { return !not_yet(item); });
    return {static_cast<std::size_t>(begin - items.begin()),
            static_cast<std::size_t>(end - items.begin())};
}

} // namespace tarvelo::views
