// The notation view: its switch, the drum key's rows that mute lanes, the colours of judged
// and muted notes, and the page and cursor that follow the play position.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include "common/midi/gm_drums.h"
#include "tests/display/display_helpers.h"
#include "tests/notation/groove.h"
#include "tests/support/harness.h"
#include "trainer/display/highway.h"
#include "trainer/display/notation_view.h"
#include "trainer/display/staff_painter.h"
#include "trainer/notation/score.h"

namespace tarvelo::testing {
namespace {

constexpr double KEY_EDGE = 96.0; // the drum key's column: the staves begin right of it

nlohmann::json read_json(const std::filesystem::path& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}

struct NotationSwitch : ::testing::Test {
    Harness h;
    App& app = h.start();
    RecordingCanvas& canvas = h.host.canvas_;
};

// The switch is kept among the preferences, never in the settings file, and the view switch
// keeps its value: turning notation off shows the highway it names.
TEST_F(NotationSwitch, IsKeptAmongThePreferencesAndLeavesTheViewModeAlone) {
    app.choose_view("Perspective");
    app.switch_notation_view(true);
    EXPECT_TRUE(app.notation_shown());
    EXPECT_EQ(app.fields().view_mode.get(), "Perspective");
    EXPECT_EQ(read_json(h.dir.path() / "Tarvelo-prefs.json")["notation_view"], true);
    const std::string settings = h.read_settings();
    EXPECT_EQ(settings.find("otation"), std::string::npos);
    EXPECT_NE(settings.find("\"view_mode\": \"Perspective\""), std::string::npos);
    EXPECT_EQ(canvas.items.front().fill, staff_ink::PAPER);

    AppEnv env{h.dir.dirs(), h.clock, h.scheduler, h.ports, h.host, &h.output, &h.store};
    App again(env);
    EXPECT_TRUE(again.notation_shown());

    app.switch_notation_view(false);
    EXPECT_EQ(read_json(h.dir.path() / "Tarvelo-prefs.json")["notation_view"], false);
    EXPECT_NE(canvas.items.front().fill, staff_ink::PAPER);
}

// Each row of the drum key mutes the lane it names, and a second click unmutes it.
TEST_F(NotationSwitch, EachRowOfTheDrumKeyMutesItsLane) {
    h.load_notes({{0.0, 36}, {0.5, 38}});
    app.switch_notation_view(true);
    for (std::size_t lane = 0; lane < LANE_ORDER.size(); ++lane) {
        const int note = LANE_ORDER[lane];
        const std::string label = note_label(note);
        SCOPED_TRACE(label);
        const auto texts = canvas.of_kind("text");
        const auto row = std::find_if(texts.begin(), texts.end(), [&](const CanvasItem& t) {
            return t.text == label && t.x0 < KEY_EDGE;
        });
        ASSERT_NE(row, texts.end());
        app.click_canvas(60, static_cast<int>(row->y0));
        EXPECT_EQ(app.fields().status_var.get(), label + ": mute");
        EXPECT_EQ(app.song().muted_notes, std::set<int>{note});
        app.click_canvas(60, static_cast<int>(row->y0));
        EXPECT_TRUE(app.song().muted_notes.empty());
    }
    // Right of the key nothing is clickable, and a drag across the sheet chooses no section:
    // sections are dragged on the highways.
    app.click_canvas(500, 100);
    EXPECT_TRUE(app.song().muted_notes.empty());
    app.drag_section(200, 100, 700, 100, true);
    EXPECT_FALSE(app.fields().loop.get().on);
}

TEST_F(NotationSwitch, ASongWithoutDrumNotesSaysWhy) {
    h.load_notes({{0.0, 60}}); // no lane note
    app.switch_notation_view(true);
    const auto texts = canvas.of_kind("text");
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const CanvasItem& t) {
        return t.text.rfind("No notation: ", 0) == 0;
    })) << "no reason shown";
}

struct NotationPage : ::testing::Test {
    MidiChart chart = rock_beat(40);
    notation::Sheet sheet =
        notation::lay_out_sheet(notation::build_score(chart), 1000, 600, notation_view_style());
    LaneColors colors;
    std::set<int> muted, tracks;
    LaneIcons icons;
    RecordingCanvas canvas;

    void draw(double t) {
        canvas.clear();
        draw_notation(canvas, Scene{&chart, t, 1000, 600, colors, muted, tracks, icons,
                                    std::nullopt, false, nullptr, nullptr, &sheet});
    }
    // The noteheads right of the key: filled ovals.
    std::vector<CanvasItem> heads() const {
        std::vector<CanvasItem> out;
        for (const CanvasItem& o : canvas.of_kind("oval")) {
            if (o.x0 > KEY_EDGE && !o.fill.empty() && o.x1 - o.x0 > 8.0) {
                out.push_back(o);
            }
        }
        return out;
    }
};

TEST_F(NotationPage, ThePageAndTheCursorFollowThePlayPosition) {
    ASSERT_GE(sheet.pages, 3);
    const std::size_t page2 = static_cast<std::size_t>(sheet.systems_per_page);
    const std::size_t first = sheet.systems[page2].first;
    const double turn = sheet.score.measures[first].beat_times.front();
    struct Case {
        double t;
        int page;
    };
    for (const Case c :
         {Case{-1.0, 1}, Case{turn - 0.01, 1}, Case{turn + 0.75, 2}, Case{1e4, sheet.pages}}) {
        SCOPED_TRACE(c.t);
        draw(c.t);
        const auto texts = canvas.of_kind("text");
        const std::string page =
            "Page " + std::to_string(c.page) + " of " + std::to_string(sheet.pages);
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                [&](const CanvasItem& t) { return t.text == page; }));
    }
    // Half a beat past the turn the cursor stands at the and of beat 2 of the page's first
    // measure, on the page's first system.
    draw(turn + 0.75);
    const auto lines = canvas.of_kind("line");
    const auto cursor = std::find_if(lines.begin(), lines.end(),
                                     [](const CanvasItem& l) { return l.fill == "#2563eb"; });
    ASSERT_NE(cursor, lines.end());
    EXPECT_DOUBLE_EQ(cursor->x0, sheet.x_of(first, 1.5 * notation::DIVISIONS));
    const double top = sheet.systems[page2].top_line;
    EXPECT_LT(cursor->y0, top);
    EXPECT_GT(cursor->y1, top + 4 * sheet.style.space);
    EXPECT_LT(cursor->y1, sheet.systems[page2 + 1].top_line);
}

// A judged note takes its result's colour, a muted lane's notes are grey, the rest ink.
TEST_F(NotationPage, JudgedNotesTakeTheirResultsColourAndMutedLanesAreGrey) {
    chart.events[0].judged = true; // kick and hi-hat on the first beat, in chart order
    chart.events[0].result = "Perfect";
    chart.events[1].judged = true;
    chart.events[1].result = "Miss";
    muted.insert(38);
    draw(0.0);
    std::map<std::string, int> by_colour;
    for (const CanvasItem& head : heads()) {
        ++by_colour[head.fill];
    }
    EXPECT_EQ(by_colour["#22c55e"] + by_colour["#ef4444"], 1); // the kick: a filled head
    EXPECT_GT(by_colour[staff_ink::MUTED], 0);                 // the snares
    EXPECT_GT(by_colour[staff_ink::INK], 0);                   // the other kicks
    const auto lines = canvas.of_kind("line");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const CanvasItem& l) {
        return l.fill == "#22c55e" || l.fill == "#ef4444";
    })) << "the first hi-hat's cross keeps its colour";
}

// Every drum on its place of the common drum key, in spaces below the staff's top line, with
// the head it is written with; the crash on a ledger line of its own.
TEST(NotationStaff, EachDrumStandsOnItsPlaceInTheDrumKey) {
    struct Case {
        int note;
        double spaces_below_top; // negative: above the staff
        const char* head;        // "oval" (a filled head) or "cross"
    };
    const Case cases[] = {
        {gm::BASS_DRUM_1, 3.5, "oval"},      {gm::ACOUSTIC_SNARE, 1.5, "oval"},
        {gm::HI_MID_TOM, 0.5, "oval"},       {gm::LOW_TOM, 1.0, "oval"},
        {gm::HIGH_FLOOR_TOM, 2.5, "oval"},   {gm::LOW_FLOOR_TOM, 3.0, "oval"},
        {gm::CRASH_CYMBAL_1, -1.0, "cross"}, {gm::RIDE_CYMBAL_1, 0.0, "cross"},
        {gm::CLOSED_HI_HAT, -0.5, "cross"},  {gm::OPEN_HI_HAT, -0.5, "cross"},
        {gm::PEDAL_HI_HAT, 4.5, "cross"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(note_label(c.note));
        SongBuilder song;
        song.note(0, c.note);
        const MidiChart chart = song.load();
        const notation::Sheet sheet =
            notation::lay_out_sheet(notation::build_score(chart), 1000, 600, notation_view_style());
        RecordingCanvas canvas;
        LaneColors colors;
        std::set<int> none;
        LaneIcons icons;
        draw_notation(canvas, Scene{&chart, 0.0, 1000, 600, colors, none, none, icons, std::nullopt,
                                    false, nullptr, nullptr, &sheet});
        const double sp = sheet.style.space;
        const double top = sheet.systems.front().top_line;
        std::optional<double> y;
        double x = 1e9;
        for (const CanvasItem& it : canvas.items) {
            if (it.x0 <= KEY_EDGE || it.x0 >= x) {
                continue;
            }
            const bool head = std::string(c.head) == "oval"
                                  ? it.kind == "oval" && !it.fill.empty()
                                  : it.kind == "line" && it.x0 != it.x1 && it.y0 != it.y1;
            if (head) {
                x = it.x0;
                y = (it.y0 + it.y1) / 2.0;
            }
        }
        ASSERT_TRUE(y.has_value());
        EXPECT_NEAR((*y - top) / sp, c.spaces_below_top, 1e-9);
        const auto rects = canvas.of_kind("rect");
        const bool ledger = std::any_of(rects.begin(), rects.end(), [&](const CanvasItem& r) {
            return r.x1 - r.x0 < 3.0 * sp && r.x1 - r.x0 > sp &&
                   std::abs((r.y0 + r.y1) / 2.0 - (top - sp)) < 1e-9;
        });
        EXPECT_EQ(ledger, c.note == gm::CRASH_CYMBAL_1);
    }
}

} // namespace
} // namespace tarvelo::testing
