/*
 * Paints the drum part as sheet music with a drum key at its left, and keeps the laid-out sheet
 * between repaints. NotationSheets::get turns a chart and a canvas size into a sheet, and
 * draw_notation reads a sheet from the scene and picks the page by the scene's time. Painting goes
 * from back to front: paper, key, cursor, then the staff page, since later shapes cover earlier
 * ones. The key painter and the sheet style share KEY_WIDTH, which keeps the music clear of the
 * key's column.
 */
#include "trainer/display/notation_view.h"

#include <algorithm>
#include <exception>

#include "trainer/display/staff_painter.h"
#include "trainer/notation/score.h"

namespace tarvelo {

namespace {

constexpr double KEY_WIDTH = 96.0;
constexpr double KEY_ROW = 22.0; // the tallest a key row gets
const std::string KEY_MUTED_ROW = "#e5e7eb";
const std::string KEY_RULE = "#d1d5db";
const std::string CURSOR = "#2563eb";
const std::string PLAYED_BAR = "#e0ecff"; // behind the measure being played

void draw_key(Canvas& canvas, const Scene& scene, LaneRegions& regions) {
    const double top = 12.0;
    // Rows shrink on a low canvas so that all twelve fit: 240 pixels high gives (240 - 24) / 12 =
    // 18, while 600 would give 48 and is capped at 22.
    const double row = std::min(KEY_ROW, (scene.h - 2.0 * top) / 12.0);
    const double sp = notation_view_style().space;
    canvas.line(KEY_WIDTH, top, KEY_WIDTH, scene.h - top, KEY_RULE, 1.0);
    const auto& rows = drum_key_rows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int lane = rows[r];
        const int note = LANE_ORDER[static_cast<std::size_t>(lane)];
        const bool muted = scene.muted_notes.count(note) > 0;
        const double y0 = top + static_cast<double>(r) * row;
        const double cy = y0 + row / 2.0;
        if (muted) {
            canvas.rect(4.0, y0 + 1.0, KEY_WIDTH - 4.0, y0 + row - 1.0, KEY_MUTED_ROW, "", 0.0);
        }
        const std::string& ink = muted ? staff_ink::MUTED : staff_ink::INK;
        draw_notehead(canvas, notation::drum_key(lane).head, 16.0, cy, sp, ink, false);
        canvas.text(30.0, cy, note_label(note), muted ? staff_ink::FAINT : staff_ink::INK,
                    TextAnchor::west);
        // Regions are keyed by lane and not by row, because the rows are sorted by staff place
        // while a click looks its note up by lane index.
        regions[lane] = LaneRect{4, static_cast<int>(y0), static_cast<int>(KEY_WIDTH) - 4,
                                 static_cast<int>(y0 + row)};
    }
}

// Needs a sheet with at least one system. The band reaches three spaces beyond the staff on both
// sides: the staff itself is four spaces high, so top - 3 to top + 7 makes ten.
void draw_cursor(Canvas& canvas, const notation::Sheet& sheet, double t) {
    const notation::SheetPlace place = place_at(sheet, t);
    const notation::SheetSystem& system = sheet.systems[sheet.system_of(place.measure)];
    const notation::SheetMeasure& m = sheet.measures[place.measure];
    const double sp = sheet.style.space;
    const double top = system.top_line - 3.0 * sp;
    const double bottom = system.top_line + 7.0 * sp;
    canvas.rect(m.x0, top, m.x1, bottom, PLAYED_BAR, "", 0.0);
    const double x = sheet.x_of(place.measure, place.division);
    canvas.line(x, top, x, bottom, CURSOR, 2.0);
}

} // namespace

notation::SheetStyle notation_view_style() {
    notation::SheetStyle style;
    style.key_width = KEY_WIDTH;
    style.space = 10.0;
    return style;
}

const std::array<int, 12>& drum_key_rows() {
    static const std::array<int, 12> rows = [] {
        std::array<int, 12> out{};
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = static_cast<int>(i);
        }
        // Lanes at the same staff position keep their lane order, so the rows come out the same on
        // every run.
        std::stable_sort(out.begin(), out.end(),
                         [](int a, int b) { return staff_position(a) > staff_position(b); });
        return out;
    }();
    return rows;
}

const notation::Sheet* NotationSheets::get(const MidiChart& chart, int w, int h) {
    // The address alone could not tell a new chart from an earlier one at the same place, so a few
    // cheap facts about the content go with it.
    const Key key{&chart,
                  chart.events.size(),
                  chart.length,
                  chart.events.empty() ? 0.0 : chart.events.front().t,
                  chart.events.empty() ? 0.0 : chart.events.back().t,
                  w,
                  h};
    if (sheet_ && key == key_) {
        return sheet_.get();
    }
    auto sheet = std::make_shared<notation::Sheet>();
    try {
        *sheet = notation::lay_out_sheet(notation::build_score(chart), w, h, notation_view_style());
    } catch (const std::exception& e) {
        // The sheet stays without a layout and carries the message instead. It is cached like a
        // good one, so a chart that fails is not laid out again at each repaint.
        sheet->problem = std::string("No notation: ") + e.what();
    }
    key_ = key;
    sheet_ = std::move(sheet);
    // The pointer is borrowed from sheet_; use it before a call with another key replaces the
    // sheet.
    return sheet_.get();
}

LaneRegions draw_notation(Canvas& canvas, const Scene& scene) {
    LaneRegions regions;
    canvas.rect(0.0, 0.0, scene.w, scene.h, staff_ink::PAPER, "", 0.0);
    // Comes before the early returns, so lanes can be muted from the key even with no song loaded.
    draw_key(canvas, scene, regions);
    const double mid_x = (KEY_WIDTH + scene.w) / 2.0;
    if (scene.chart == nullptr || scene.sheet == nullptr) {
        canvas.text(mid_x, scene.h / 2.0, "No song loaded", staff_ink::FAINT, TextAnchor::center);
        return regions;
    }
    const notation::Sheet& sheet = *scene.sheet;
    if (sheet.systems.empty()) {
        canvas.text(mid_x, scene.h / 2.0, sheet.problem, staff_ink::FAINT, TextAnchor::center);
        return regions;
    }
    const int page = page_at(sheet, scene.time);
    // The filled band must go down before the page, or it would cover the notes of the measure
    // being played.
    draw_cursor(canvas, sheet, scene.time);
    draw_sheet_page(canvas, sheet, page, StaffColors{scene.chart, &scene.muted_notes});
    canvas.text(scene.w - 96.0, scene.h - 10.0,
                "Page " + std::to_string(page + 1) + " of " + std::to_string(sheet.pages),
                staff_ink::FAINT, TextAnchor::west);
    return regions;
}

} // namespace tarvelo
