/*
 * Draws one page of a laid-out sheet with plain canvas shapes: staves, barlines, noteheads, stems,
 * beams, rests and triplet marks. draw_sheet_page hands each system of the page to a PagePainter,
 * which goes from system to measure to voice. A voice is drawn in passes, heads and rests first,
 * then stems with their flags or beams, then tuplet marks, each pass using the positions the one
 * before it left in the Drawn entries. Sizes are multiples of the staff space, so the picture
 * scales with the sheet's style. staff_position and draw_notehead stand apart from the painter, as
 * the drum key uses them too.
 */
#include "trainer/display/staff_painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "trainer/display/views.h"

namespace tarvelo {

using notation::Beam;
using notation::Element;
using notation::Measure;
using notation::Notehead;
using notation::Sheet;
using notation::SheetSystem;
using notation::Stem;
using notation::Tuplet;
using notation::WrittenNote;

namespace {

// Steps count seven to the octave from C, so E4 is 30. Taking it off gives position 0 on the
// bottom line and 8 on the top one.
constexpr int BOTTOM_LINE_STEP = 4 * 7 + 2; // E4
constexpr double STEM = 3.5;                // a stem's length beyond its last head, in spaces
constexpr double HEAD_RX = 0.62;            // half a notehead's width
constexpr double BEAM = 0.45;               // a beam's thickness
constexpr double BEAM_GAP = 0.75;           // from one beam to the next
constexpr double HOOK = 0.9;                // a short beam's length

const std::string TRIPLET_MARK = "3";
const std::string OPEN_BRACKET = "(";
const std::string CLOSE_BRACKET = ")";
const std::string NEAREST_MARK = "\xE2\x89\x88"; // "≈": written at its nearest point

// "♩ = 120", with a tenth where the tempo has one.
std::string tempo_text(double tempo) {
    // Rounding comes before the choice of format, so 120.04 is written as 120 and not 120.0, while
    // 92.46 becomes 92.5.
    const double tenths = std::round(tempo * 10.0) / 10.0;
    std::array<char, 32> number{};
    std::snprintf(number.data(), number.size(), tenths == std::floor(tenths) ? "%.0f" : "%.1f",
                  tenths);
    return std::string("\xE2\x99\xA9 = ") + number.data();
}

// Draws one page; the state every element of a voice shares.
class PagePainter {
  public:
    PagePainter(Canvas& canvas, const Sheet& sheet, const StaffColors& colors)
        : c_(canvas), sheet_(sheet), colors_(colors), sp_(sheet.style.space) {}

    void system(const SheetSystem& s) {
        staff(s);
        // s.last is one past the system's last measure.
        for (std::size_t m = s.first; m < s.last; ++m) {
            measure(s, m);
        }
    }

  private:
    // Straight lines along the axes are filled as thin rectangles: the same pixels, and the
    // raster engine fills far faster than it strokes antialiased lines.
    void hline(double x0, double x1, double y, const std::string& color, double width) {
        c_.rect(x0, y - width / 2.0, x1, y + width / 2.0, color, "", 0.0);
    }
    // Stems are passed from head to tip and may run either way, so the ends are sorted before they
    // become a rectangle.
    void vline(double x, double y0, double y1, const std::string& color, double width) {
        c_.rect(x - width / 2.0, std::min(y0, y1), x + width / 2.0, std::max(y0, y1), color, "",
                0.0);
    }

    void staff(const SheetSystem& s) {
        for (int line = 0; line < 5; ++line) {
            const double y = s.top_line + line * sp_;
            hline(s.x0, s.x1, y, staff_ink::STAFF, 1.0);
        }
        const double bottom = s.top_line + 4 * sp_;
        vline(s.x0, s.top_line, bottom, staff_ink::INK, 1.0);
        // The percussion clef: two thick bars over the middle of the staff.
        for (const double dx : {1.0, 1.7}) {
            c_.rect(s.x0 + dx * sp_, s.top_line + sp_, s.x0 + (dx + 0.4) * sp_,
                    s.top_line + 3 * sp_, staff_ink::INK, "", 0.0);
        }
        // Each system but the first gets its opening measure's number above the staff.
        if (s.first > 0) {
            c_.text(s.x0, s.top_line - 1.6 * sp_,
                    std::to_string(sheet_.score.measures[s.first].number), staff_ink::FAINT,
                    TextAnchor::west);
        }
    }

    void measure(const SheetSystem& s, std::size_t index) {
        const Measure& m = sheet_.score.measures[index];
        const notation::SheetMeasure& sm = sheet_.measures[index];
        const double bottom = s.top_line + 4 * sp_;
        // The score's last measure ends in a thin and a thick bar. Both lie inside x1, so the
        // right edge stays in line with the staff's end.
        if (index + 1 == sheet_.score.measures.size()) {
            vline(sm.x1 - 0.8 * sp_, s.top_line, bottom, staff_ink::INK, 1.0);
            c_.rect(sm.x1 - 0.45 * sp_, s.top_line, sm.x1, bottom, staff_ink::INK, "", 0.0);
        } else {
            vline(sm.x1, s.top_line, bottom, staff_ink::INK, 1.0);
        }
        // The two numbers are centred one and three spaces below the top line, in the middle of
        // the staff's upper and lower halves.
        if (m.show_time) {
            const double x = sm.x0 + 1.6 * sp_;
            c_.text(x, s.top_line + sp_, std::to_string(m.beats), staff_ink::INK,
                    TextAnchor::center);
            c_.text(x, s.top_line + 3 * sp_, std::to_string(m.beat_type), staff_ink::INK,
                    TextAnchor::center);
        }
        if (m.show_tempo) {
            c_.text(sm.x0 + 0.4 * sp_, s.top_line - 5.2 * sp_, tempo_text(m.tempo), staff_ink::INK,
                    TextAnchor::west);
        }
        // When each voice is a single rest with a negative value, which fills the measure, one
        // centred rest stands for both and the second voice is skipped.
        const bool both_rest =
            m.voices[0].elements.size() == 1 && m.voices[0].elements[0].value < 0 &&
            m.voices[1].elements.size() == 1 && m.voices[1].elements[0].value < 0;
        for (std::size_t v = 0; v < 2; ++v) {
            if (both_rest && v == 1) {
                break;
            }
            voice(s, index, v == 0 ? Stem::up : Stem::down, both_rest);
        }
    }

    // What the head pass leaves for the later ones. Entries of rests keep these defaults, so their
    // y values must not be used.
    struct Drawn {
        double x = 0.0; // the first head's centre
        double stem_x = 0.0;
        double near = 0.0; // y of the head farthest from the stem's end
        double far = 0.0;  // y of the head nearest to it
        bool stemmed = false;
    };

    // Canvas y grows downwards, so a stem going up has direction -1. Adding dir * length leads
    // away from the heads, subtracting it leads back.
    double dir(Stem stem) const { return stem == Stem::up ? -1.0 : 1.0; }

    double x_of(std::size_t m, const Element& e) const {
        // Heads stand 0.8 spaces right of their division's own x, where the play cursor is drawn.
        // As half a head is 0.62 wide, the cursor line passes just left of it.
        return sheet_.x_of(m, e.start) + 0.8 * sp_;
    }

    const std::string& head_color(const WrittenNote& n) const {
        if (colors_.chart == nullptr) {
            return staff_ink::INK;
        }
        // Muting is tested before the result, so a judged note in a muted lane is still grey.
        if (colors_.muted_notes != nullptr &&
            colors_.muted_notes->count(LANE_ORDER[static_cast<std::size_t>(n.lane)]) > 0) {
            return staff_ink::MUTED;
        }
        // An event index beyond the chart's notes falls back to plain ink instead of reading past
        // the end.
        if (n.event < colors_.chart->events.size()) {
            const NoteEvent& ev = colors_.chart->events[n.event];
            if (ev.judged) {
                if (const std::string* rc = views::result_color(ev.result.text())) {
                    return *rc;
                }
            }
        }
        return staff_ink::INK;
    }

    // Element values count halvings of a whole note: 0 whole, 1 half, 2 quarter, 3 eighth, 4
    // sixteenth. A negative value marks a rest that fills the measure.
    void voice(const SheetSystem& s, std::size_t m, Stem stem, bool centred_rest) {
        const std::vector<Element>& elements =
            sheet_.score.measures[m].voices[stem == Stem::up ? 0 : 1].elements;
        std::vector<Drawn> drawn(elements.size());
        // All heads are placed before any stem, since a beam's level depends on every head under
        // it, including later ones.
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const Element& e = elements[i];
            if (e.notes.empty()) {
                rest(s, m, e, stem, centred_rest);
                continue;
            }
            drawn[i] = heads(s, x_of(m, e), e, stem);
        }
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const Element& e = elements[i];
            if (e.notes.empty()) {
                continue;
            }
            if (e.beam == Beam::begin) {
                std::size_t j = i;
                // A beam that begins and never ends is closed at the voice's last element, so the
                // search cannot run past the vector.
                while (j + 1 < elements.size() && elements[j].beam != Beam::end) {
                    ++j;
                }
                // i jumps to the group's last element and the loop's own step moves past it;
                // otherwise the beamed notes would get single stems and flags as well.
                i = beam_group(elements, drawn, i, j, stem);
                continue;
            }
            // Whole notes have no stem, and so nothing for flags or accents to hang on.
            if (e.value >= 1) {
                const double tip = drawn[i].far + dir(stem) * STEM * sp_;
                stem_to(drawn[i], tip);
                flags(drawn[i], e, tip, stem);
                marks(drawn[i], e, tip, stem);
            }
        }
        tuplets(s, m, elements, drawn, stem);
    }

    Drawn heads(const SheetSystem& s, double x, const Element& e, Stem stem) {
        Drawn d;
        d.x = x;
        // A stem going up stands at the head's right edge, one going down at its left edge: 6.2
        // pixels from the centre with a space of 10.
        d.stem_x = x - dir(stem) * HEAD_RX * sp_;
        // Heads one step apart stand on both sides of the stem, beginning at the stem's root.
        std::vector<const WrittenNote*> order;
        for (const WrittenNote& n : e.notes) {
            order.push_back(&n);
        }
        // Relies on the notes being listed from the lowest head to the highest. The order then
        // runs from the stem's root to its end, which makes the first y near and the last one far.
        if (stem == Stem::down) {
            std::reverse(order.begin(), order.end());
        }
        // Far enough from real positions that the first head is never taken for a neighbour.
        int last_plain = -100;
        bool first = true;
        for (const WrittenNote* n : order) {
            const int pos = staff_position(n->lane);
            const double y = sheet_.y_of(s, pos);
            // Compared with the last head in the normal column, not simply the previous head.
            // Positions 3, 4, 5 on a stem going up give normal, beside, normal, as 5 is two steps
            // from 3.
            const bool beside = std::abs(pos - last_plain) == 1;
            const double hx = beside ? x - 2.0 * dir(stem) * HEAD_RX * sp_ : x;
            if (!beside) {
                last_plain = pos;
            }
            ledger_lines(s, hx, pos);
            const std::string& color = head_color(*n);
            draw_notehead(c_, notation::drum_key(n->lane).head, hx, y, sp_, color, e.value <= 1);
            if (n->ghost) {
                c_.text(hx - 1.05 * sp_, y, OPEN_BRACKET, color, TextAnchor::center);
                c_.text(hx + 1.05 * sp_, y, CLOSE_BRACKET, color, TextAnchor::center);
            }
            if (n->off_grid) {
                c_.text(hx + 1.3 * sp_, y - 1.1 * sp_, NEAREST_MARK, staff_ink::OFF_GRID,
                        TextAnchor::center);
            }
            if (e.dotted) {
                // Even positions are lines. The dot moves up half a space there, so that the line
                // does not hide it.
                const double dy = pos % 2 == 0 ? -0.5 * sp_ : 0.0;
                const double r = 0.18 * sp_;
                c_.oval(hx + 1.2 * sp_ - r, y + dy - r, hx + 1.2 * sp_ + r, y + dy + r, color, "",
                        0.0);
            }
            if (first) {
                d.near = y;
                first = false;
            }
            d.far = y;
        }
        return d;
    }

    void ledger_lines(const SheetSystem& s, double x, int pos) {
        const double half = 1.0 * sp_;
        // The top staff line is position 8, so the first ledger line above is 10. A head at 11
        // gets only that line, as it stands in the space over it. The loop below starts at -2 in
        // the same way.
        for (int p = 10; p <= pos; p += 2) {
            const double y = sheet_.y_of(s, p);
            hline(x - half, x + half, y, staff_ink::INK, 1.0);
        }
        for (int p = -2; p >= pos; p -= 2) {
            const double y = sheet_.y_of(s, p);
            hline(x - half, x + half, y, staff_ink::INK, 1.0);
        }
    }

    void stem_to(Drawn& d, double tip) {
        // Starts at the head farthest from the tip, so one stroke joins all heads of a chord.
        vline(d.stem_x, d.near, tip, staff_ink::INK, 1.2);
        d.stemmed = true;
    }

    void flags(const Drawn& d, const Element& e, double tip, Stem stem) {
        // An eighth (3) gets one flag and a sixteenth (4) two, each further one 0.8 spaces nearer
        // the heads. Quarters and halves give a count of zero or less and so none.
        for (int k = 0; k < e.value - 2; ++k) {
            const double y = tip - dir(stem) * k * 0.8 * sp_;
            c_.line(d.stem_x, y, d.stem_x + 0.9 * sp_, y - dir(stem) * 1.4 * sp_, staff_ink::INK,
                    1.6);
        }
    }

    // Accents beyond the stem's end.
    void marks(const Drawn& d, const Element& e, double tip, Stem stem) {
        const bool accent = std::any_of(e.notes.begin(), e.notes.end(),
                                        [](const WrittenNote& n) { return n.accent; });
        if (!accent) {
            return;
        }
        // One space past the tip, but centred on the head's x and not on the stem's.
        const double y = tip + dir(stem) * 1.0 * sp_;
        const double x = d.x;
        c_.line(x - 0.55 * sp_, y - 0.35 * sp_, x + 0.55 * sp_, y, staff_ink::INK, 1.3);
        c_.line(x + 0.55 * sp_, y, x - 0.55 * sp_, y + 0.35 * sp_, staff_ink::INK, 1.3);
    }

    // The elements [i, j] beamed together: one level for their stems, a beam for the eighths
    // and one more for the sixteenths. Returns j.
    std::size_t beam_group(const std::vector<Element>& elements, std::vector<Drawn>& drawn,
                           std::size_t i, std::size_t j, Stem stem) {
        // The stem reaching farthest sets the level for all. With stems up, a space of 10 and far
        // heads at y = 100 and 80, the tips would be 65 and 45, so both stems go to 45.
        double tip = drawn[i].far + dir(stem) * STEM * sp_;
        for (std::size_t k = i; k <= j; ++k) {
            // Rests under the beam are left out: their far is still 0.0 and would pull a beam with
            // stems up towards the canvas's top edge.
            if (!elements[k].notes.empty()) {
                const double t = drawn[k].far + dir(stem) * STEM * sp_;
                tip = stem == Stem::up ? std::min(tip, t) : std::max(tip, t);
            }
        }
        // Holds at least i, because voice starts a group only at an element with notes; front and
        // back below depend on that.
        std::vector<std::size_t> notes;
        for (std::size_t k = i; k <= j; ++k) {
            if (!elements[k].notes.empty()) {
                stem_to(drawn[k], tip);
                marks(drawn[k], elements[k], tip, stem);
                notes.push_back(k);
            }
        }
        const double inward = -dir(stem);
        // Level 0 starts at the tips and level 1 lies 0.75 spaces nearer the heads. With a beam
        // 0.45 thick, 0.3 spaces stay open between the two.
        auto band = [&](double x0, double x1, int level) {
            const double y0 = tip + inward * level * BEAM_GAP * sp_;
            const double y1 = y0 + inward * BEAM * sp_;
            c_.rect(x0, std::min(y0, y1), x1, std::max(y0, y1), staff_ink::INK, "", 0.0);
        };
        band(drawn[notes.front()].stem_x, drawn[notes.back()].stem_x, 0);
        for (std::size_t n = 0; n < notes.size(); ++n) {
            const Drawn& d = drawn[notes[n]];
            // Each note draws the second beam only forwards to the next note, so the one marked
            // end has nothing left to draw.
            switch (elements[notes[n]].beam2) {
            case Beam::begin:
            case Beam::continued:
                if (n + 1 < notes.size()) {
                    band(d.stem_x, drawn[notes[n + 1]].stem_x, 1);
                }
                break;
            case Beam::forward_hook:
                // Hooks are stubs for a sixteenth with no sixteenth beside it to join, pointing
                // right here and left in the backward case.
                band(d.stem_x, d.stem_x + HOOK * sp_, 1);
                break;
            case Beam::backward_hook:
                band(d.stem_x - HOOK * sp_, d.stem_x, 1);
                break;
            case Beam::end:
            case Beam::none:
                break;
            }
        }
        return j;
    }

    void tuplets(const SheetSystem& s, std::size_t m, const std::vector<Element>& elements,
                 const std::vector<Drawn>& drawn, Stem stem) {
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (elements[i].tuplet != Tuplet::start) {
                continue;
            }
            std::size_t j = i;
            // As with beams, a tuplet without a stop ends at the voice's last element.
            while (j + 1 < elements.size() && elements[j].tuplet != Tuplet::stop) {
                ++j;
            }
            // Beyond the farthest stem end of the bracketed notes, or the staff's edge.
            double edge = stem == Stem::up ? s.top_line - 1.0 * sp_ : s.top_line + 5.0 * sp_;
            for (std::size_t k = i; k <= j; ++k) {
                // Rests and stemless notes are passed over. The tip is worked out again from far;
                // for a beam lying wholly inside the tuplet, the farthest of these tips is also
                // the beam's level.
                if (drawn[k].stemmed) {
                    const double tip = drawn[k].far + dir(stem) * STEM * sp_;
                    edge = stem == Stem::up ? std::min(edge, tip) : std::max(edge, tip);
                }
            }
            const double x = (x_of(m, elements[i]) + x_of(m, elements[j])) / 2.0;
            c_.text(x, edge + dir(stem) * 1.0 * sp_, TRIPLET_MARK, staff_ink::INK,
                    TextAnchor::center);
            i = j;
        }
    }

    void rest(const SheetSystem& s, std::size_t m, const Element& e, Stem stem, bool centred) {
        // The hands' rests stand a space high, the feet's two spaces low.
        const int shift = centred ? 0 : stem == Stem::up ? 2 : -4;
        const notation::SheetMeasure& sm = sheet_.measures[m];
        if (e.value <= 1) {
            // A rest filling the measure is centred between its first and last beat, so beat_x
            // must not be empty; other rests stand at their own start.
            const double x =
                e.value < 0 ? (sm.beat_x.front() + sm.beat_x.back()) / 2.0 : x_of(m, e);
            // A whole rest hangs from the fourth line, a half rest sits on the third.
            const double y = sheet_.y_of(s, (e.value == 1 ? 4 : 6) + shift);
            const double y0 = e.value == 1 ? y - 0.5 * sp_ : y;
            c_.rect(x - 0.6 * sp_, y0, x + 0.6 * sp_, y0 + 0.5 * sp_, staff_ink::INK, "", 0.0);
            return;
        }
        const double x = x_of(m, e);
        // Position 4 is the middle line. With the shift, the hands' rests are centred on 6 and the
        // feet's on 0, the bottom line.
        const double y = sheet_.y_of(s, 4 + shift);
        if (e.value == 2) {
            // A quarter rest as a zigzag of four strokes, with points in spaces from its centre.
            // The second stroke is thicker to suggest the sign's heavy middle.
            const double pts[][2] = {
                {0.15, -1.5}, {-0.35, -0.8}, {0.3, -0.05}, {-0.3, 0.55}, {0.2, 1.25}};
            for (std::size_t k = 0; k + 1 < std::size(pts); ++k) {
                c_.line(x + pts[k][0] * sp_, y + pts[k][1] * sp_, x + pts[k + 1][0] * sp_,
                        y + pts[k + 1][1] * sp_, staff_ink::INK, k == 1 ? 2.6 : 1.4);
            }
        } else {
            // An eighth rest has one dot and a longer slanted stroke is drawn for two. Values
            // above 4 are also drawn with two, the most this shape allows for.
            const int dots = std::min(e.value - 2, 2);
            const double top = y - 0.8 * sp_;
            const double foot = y + (dots == 1 ? 1.0 : 1.8) * sp_;
            c_.line(x + 0.5 * sp_, top, x - 0.1 * sp_ - (dots - 1) * 0.3 * sp_, foot,
                    staff_ink::INK, 1.4);
            for (int k = 0; k < dots; ++k) {
                const double dy = top + k * 0.9 * sp_;
                const double dx = x - 0.35 * sp_ - k * 0.25 * sp_;
                const double r = 0.27 * sp_;
                c_.oval(dx - r, dy - r + 0.2 * sp_, dx + r, dy + r + 0.2 * sp_, staff_ink::INK, "",
                        0.0);
                c_.line(dx, dy + 0.3 * sp_, x + 0.5 * sp_ - k * 0.25 * sp_, dy, staff_ink::INK,
                        1.2);
            }
        }
        if (e.dotted) {
            const double r = 0.18 * sp_;
            // Half a space above the rest's centre, which puts the dot between two lines, as the
            // centre lies on a line.
            c_.oval(x + 0.9 * sp_ - r, y - 0.5 * sp_ - r, x + 0.9 * sp_ + r, y - 0.5 * sp_ + r,
                    staff_ink::INK, "", 0.0);
        }
    }

    Canvas& c_;
    const Sheet& sheet_;
    // Held by reference like the canvas and the sheet, so the painter must not outlive the call
    // that made it.
    const StaffColors& colors_;
    double sp_;
};

} // namespace

// Counts lines and spaces upwards from the bottom line; even numbers are lines, odd ones spaces.
// The drum key sorts its rows by the same number.
int staff_position(int lane) {
    return notation::staff_step(notation::drum_key(lane)) - BOTTOM_LINE_STEP;
}

void draw_notehead(Canvas& canvas, Notehead head, double x, double y, double sp,
                   const std::string& color, bool hollow) {
    const double rx = HEAD_RX * sp;
    const double ry = 0.48 * sp;
    switch (head) {
    case Notehead::normal:
        // Only normal heads have a hollow form; the other shapes look the same at every note
        // length.
        if (hollow) {
            canvas.oval(x - rx, y - ry, x + rx, y + ry, "", color, 1.6);
        } else {
            canvas.oval(x - rx, y - ry, x + rx, y + ry, color, "", 0.0);
        }
        return;
    case Notehead::circle_x:
        canvas.oval(x - 0.85 * sp, y - 0.85 * sp, x + 0.85 * sp, y + 0.85 * sp, "", color, 1.1);
        // Falls through on purpose: the circled head is the ring above with the plain cross inside
        // it.
        [[fallthrough]];
    case Notehead::x:
        canvas.line(x - 0.5 * sp, y - 0.5 * sp, x + 0.5 * sp, y + 0.5 * sp, color, 1.6);
        canvas.line(x - 0.5 * sp, y + 0.5 * sp, x + 0.5 * sp, y - 0.5 * sp, color, 1.6);
        return;
    case Notehead::diamond:
        // Four strokes leave the diamond open. It is as wide as a normal head and 1.2 times as
        // high.
        canvas.line(x - rx, y, x, y - ry * 1.2, color, 1.4);
        canvas.line(x, y - ry * 1.2, x + rx, y, color, 1.4);
        canvas.line(x + rx, y, x, y + ry * 1.2, color, 1.4);
        canvas.line(x, y + ry * 1.2, x - rx, y, color, 1.4);
        return;
    }
}

void draw_sheet_page(Canvas& canvas, const Sheet& sheet, int page, const StaffColors& colors) {
    PagePainter painter(canvas, sheet, colors);
    // Systems must be in ascending page order, because the loop stops at the first one of a later
    // page. A page number without systems draws nothing.
    for (const SheetSystem& s : sheet.systems) {
        if (s.page == page) {
            painter.system(s);
        } else if (s.page > page) {
            break;
        }
    }
}

} // namespace tarvelo
