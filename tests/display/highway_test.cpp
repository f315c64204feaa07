// The two highway views on the recording canvas, with the numbers a 1000 x 600 canvas gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/display/display_helpers.h"
#include "trainer/display/highway.h"
#include "trainer/display/highway_view.h"

namespace tarvelo::testing {
namespace {

// The views alone: a repaint of the recording canvas from the state a scene is made of.
struct HighwayTest : ::testing::Test {
    RecordingCanvas canvas;
    std::optional<MidiChart> chart;
    double visual_time = 0.0;
    LaneColors lane_colors;
    std::set<int> muted_notes;
    std::set<int> drum_tracks;
    LaneIcons icons;
    std::string view_mode = "Horizontal";
    LaneRegions lane_hit_regions;

    void redraw() {
        const Scene scene{chart ? &*chart : nullptr,
                          visual_time,
                          canvas.w,
                          canvas.h,
                          lane_colors,
                          muted_notes,
                          drum_tracks,
                          icons};
        if (auto regions = repaint_highway(canvas, scene, view_mode)) {
            lane_hit_regions = std::move(*regions);
        }
    }

    std::vector<CanvasItem> ovals() const { return canvas.of_kind("oval"); }
    // The filled discs, one per drawn note (each is followed by its ring).
    std::vector<CanvasItem> discs() const {
        std::vector<CanvasItem> out;
        for (const auto& it : canvas.of_kind("oval")) {
            if (!it.fill.empty()) {
                out.push_back(it);
            }
        }
        return out;
    }
    static double radius(const CanvasItem& oval) { return (oval.x1 - oval.x0) / 2.0; }
};

struct Horizontal : HighwayTest {};
struct Perspective : HighwayTest {
    void SetUp() override { view_mode = "Perspective"; }
};

// The settings keep a view by its name; any other text, a wrong case among them, is the
// horizontal view, as it was before the table. The sheet-music view is chosen by its own
// switch, never by a settings value.
TEST(HighwayViews, TheSettingsValuesNameTheViewsAndAnyOtherTextIsHorizontal) {
    std::vector<std::string> names;
    for (const HighwayView* view : highway_views()) {
        if (view->on_view_switch()) {
            names.emplace_back(view->name());
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Horizontal", "Perspective"}));
    for (const std::string mode : {"Horizontal", "Perspective"}) {
        EXPECT_EQ(highway_view(mode).name(), mode);
    }
    for (const std::string mode : {"", "perspective", "Vertical", "Notation"}) {
        EXPECT_EQ(highway_view(mode).name(), "Horizontal") << mode;
    }
    // A drag reads the axis its view moves along: x across the strips, y down the road.
    EXPECT_EQ(highway_view("Horizontal").time_at(500, 10, 3.0, 600),
              highway_view("Horizontal").time_at(500, 590, 3.0, 600));
    EXPECT_EQ(highway_view("Perspective").time_at(10, 300, 3.0, 600),
              highway_view("Perspective").time_at(990, 300, 3.0, 600));
    EXPECT_NE(highway_view("Perspective").time_at(10, 100, 3.0, 600),
              highway_view("Perspective").time_at(10, 500, 3.0, 600));
}

TEST_F(Horizontal, LanesLabelsHitLineAndRegionsWithoutChart) {
    redraw();
    // Twelve strips each followed by its label, then the hit line; nothing else without a chart.
    ASSERT_EQ(canvas.items.size(), 25u);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(canvas.items[2 * i].kind, "rect");
        EXPECT_EQ(canvas.items[2 * i + 1].kind, "text");
    }
    const CanvasItem& lane0 = canvas.items[0];
    EXPECT_EQ(lane0.x0, 40);
    EXPECT_EQ(lane0.y0, 40);
    EXPECT_EQ(lane0.x1, 960);
    EXPECT_EQ(lane0.y1, 76);
    EXPECT_EQ(lane0.fill, "#0f172a");
    EXPECT_EQ(lane0.outline, "#1f2937");
    EXPECT_EQ(lane0.width, 1);
    const CanvasItem& lane11 = canvas.items[22];
    EXPECT_EQ(lane11.y0, 524);
    EXPECT_EQ(lane11.y1, 560);

    const CanvasItem& label = canvas.items[1];
    EXPECT_EQ(label.text, "Kick");
    EXPECT_EQ(label.x0, 20);
    EXPECT_EQ(label.y0, 58);
    EXPECT_EQ(label.fill, "#f97316");
    EXPECT_EQ(label.anchor, TextAnchor::west);
    EXPECT_EQ(canvas.items[3].text, "Snare");

    const CanvasItem& hit = canvas.items.back();
    EXPECT_EQ(hit.kind, "line");
    EXPECT_EQ(std::vector<double>({hit.x0, hit.y0, hit.x1, hit.y1}),
              std::vector<double>({120, 32, 120, 568}));
    EXPECT_EQ(hit.fill, "#3b82f6");
    EXPECT_EQ(hit.width, 2);

    ASSERT_EQ(lane_hit_regions.size(), 12u);
    EXPECT_EQ(lane_hit_regions.at(0), (LaneRect{40, 40, 960, 76}));
    EXPECT_EQ(lane_hit_regions.at(11), (LaneRect{40, 524, 960, 560}));
}

TEST_F(Horizontal, FractionalLanesAreCutToWholePixelsInTheRegions) {
    canvas.h = 605; // lane height 36.4166...
    redraw();
    const CanvasItem& lane1 = canvas.items[2];
    EXPECT_DOUBLE_EQ(lane1.y0, 40 + 44.416666666666664);
    EXPECT_EQ(lane_hit_regions.at(1), (LaneRect{40, 84, 960, 120}));
}

TEST_F(Horizontal, NotesShowFrom990ToTen) {
    visual_time = 3.0;
    chart = make_chart({make_note(std::nextafter(time_at_x(10.0, 3.0), -100.0), 3),
                        make_note(time_at_x(10.0, 3.0), 0), make_note(time_at_x(990.0, 3.0), 1),
                        make_note(std::nextafter(time_at_x(990.0, 3.0), 100.0), 2)});
    redraw();
    const auto d = discs();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_NEAR(d[0].x0 + 10, 10, 1e-9);
    EXPECT_NEAR(d[1].x0 + 10, 990, 1e-9);
    // A note shows about 2.07 s before its time.
    EXPECT_NEAR(chart->events[2].t - 3.0, 2.07, 0.005);
}

TEST_F(Horizontal, BeatAndBarLinesAreDrawnOnlyOverTheStrips) {
    visual_time = 0.0;
    chart = make_chart({},
                       {time_at_x(39.9, 0), time_at_x(40, 0), time_at_x(500, 0), time_at_x(960, 0),
                        time_at_x(960.1, 0)},
                       {time_at_x(500, 0)});
    redraw();
    const auto lines = canvas.of_kind("line");
    ASSERT_EQ(lines.size(), 5u); // hit line, three beats, one bar
    EXPECT_NEAR(lines[1].x0, 40, 1e-9);
    EXPECT_NEAR(lines[2].x0, 500, 1e-9);
    EXPECT_NEAR(lines[3].x0, 960, 1e-9);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(lines[i].fill, "#1f2937");
        EXPECT_EQ(lines[i].width, 1);
        EXPECT_EQ(lines[i].y0, 40);
        EXPECT_EQ(lines[i].y1, 560);
    }
    EXPECT_NEAR(lines[4].x0, 500, 1e-9);
    EXPECT_EQ(lines[4].fill, "#334155");
    EXPECT_EQ(lines[4].width, 2);
}

// One note of each case at the given distance from the hit line; radius and colour of its disc.
struct PulseCase {
    std::string result; // empty: not judged
    double tdiff;
    double h_radius;
    std::string color;
};

const std::vector<PulseCase> PULSE_CASES = {
    {"Perfect", 0.0, 16.0, "#22c55e"},
    {"Miss", 0.0, 5.0, "#ef4444"},
    {"Great", 0.125, 13.0, "#84cc16"},
    {"Miss", -0.125, 7.5, "#ef4444"},
    {"Good", 0.25, 10.0, "#f59e0b"},
    {"Perfect", -0.26, 10.0, "#22c55e"},
    {"", 0.0, 10.0, "#f97316"},
    {"", -0.2, 10.0, "#f97316"},
    // A result without a colour keeps the lane colour and still swells.
    {"Extra hit", 0.0, 16.0, "#f97316"},
};

TEST_F(Horizontal, JudgedNotesTakeTheirResultColourAndPulseOnTheHitLine) {
    for (const auto& c : PULSE_CASES) {
        SCOPED_TRACE(c.result + " at " + std::to_string(c.tdiff));
        visual_time = 1.0;
        chart = make_chart({make_note(1.0 + c.tdiff, 0, 0, c.result)});
        redraw();
        const auto o = ovals();
        ASSERT_EQ(o.size(), 2u);
        EXPECT_NEAR(radius(o[0]), c.h_radius, 1e-9);
        EXPECT_NEAR((o[0].y0 + o[0].y1) / 2, 58, 1e-9);
        EXPECT_EQ(o[0].fill, c.color);
        EXPECT_EQ(o[0].outline, "");
        // The ring over the disc, in the background colour.
        EXPECT_EQ(o[1].x0, o[0].x0);
        EXPECT_EQ(o[1].y1, o[0].y1);
        EXPECT_EQ(o[1].fill, "");
        EXPECT_EQ(o[1].outline, "#0b1220");
        EXPECT_EQ(o[1].width, 1);
    }
}

TEST_F(Horizontal, ProgressBarFollowsTheVisualTime) {
    struct Case {
        double length, cur;
        std::optional<double> right;
    };
    for (const Case c : {Case{0.0, 1.0, std::nullopt}, Case{10.0, -0.5, 20.0},
                         Case{10.0, 5.0, 500.0}, Case{10.0, 12.0, 980.0}}) {
        chart = make_chart({}, {}, {}, c.length);
        visual_time = c.cur;
        redraw();
        const auto rects = canvas.of_kind("rect");
        if (!c.right) {
            EXPECT_EQ(rects.size(), 12u);
            continue;
        }
        ASSERT_EQ(rects.size(), 13u);
        EXPECT_EQ(canvas.items.back().kind, "rect");
        const CanvasItem& bar = rects.back();
        EXPECT_EQ(std::vector<double>({bar.x0, bar.y0, bar.x1, bar.y1}),
                  std::vector<double>({20, 16, *c.right, 18}));
        EXPECT_EQ(bar.fill, "#3b82f6");
        EXPECT_EQ(bar.outline, "");
    }
}

TEST_F(Horizontal, MutedLaneIsDarkAndHidesItsNotes) {
    muted_notes = {38};
    chart = make_chart({make_note(0.0, 1, 0, "Perfect"), make_note(0.5, 1), make_note(0.5, 0)});
    redraw();
    const CanvasItem& strip = canvas.items[2];
    EXPECT_EQ(strip.fill, "#020617");
    EXPECT_EQ(strip.outline, "#111827");
    EXPECT_EQ(canvas.items[3].fill, "#64748b");
    const auto d = discs();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].fill, "#f97316");
}

TEST_F(Horizontal, DrumTracksFilterTheNotes) {
    chart = make_chart({make_note(0.5, 0, 0), make_note(0.6, 1, 1), make_note(0.7, 2, 2)});
    redraw();
    EXPECT_EQ(discs().size(), 3u);
    drum_tracks = {1, 2};
    redraw();
    const auto d = discs();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].fill, "#ef4444"); // the snare lane's colour
}

// A drum track holding notes on the drum channel shows those alone: the other channels of a
// file in one track are its melody.
TEST_F(Horizontal, AChannelBoundDrumTrackShowsItsDrumChannelOnly) {
    NoteEvent melody = make_note(0.5, 0, 0);
    melody.channel = 0;
    chart = make_chart({melody, make_note(0.6, 1, 0)});
    chart->drum_channel_tracks = {0};
    drum_tracks = {0};
    redraw();
    const auto d = discs();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].fill, "#ef4444");
}

// A chart with paired lanes names the pair on each cymbal lane; beside an icon the tom's icon
// stands, or the pair's name where the tom has none.
TEST_F(HighwayTest, PairedLanesShowTheirPair) {
    const auto hh = std::make_shared<FakeImage>(28, 28);
    const auto t1 = std::make_shared<FakeImage>(28, 28);
    const auto ride = std::make_shared<FakeImage>(28, 28);
    struct Case {
        const char* view;
        double dx, dy;
    };
    for (const Case& c : {Case{"Horizontal", 30.0, 0.0}, Case{"Perspective", 0.0, 30.0}}) {
        SCOPED_TRACE(c.view);
        view_mode = c.view;
        icons.clear();
        chart = make_chart({});
        redraw();
        EXPECT_EQ(canvas.of_kind("text")[9].text, "HH Closed");
        chart->paired_lanes = true;
        redraw();
        auto texts = canvas.of_kind("text");
        ASSERT_EQ(texts.size(), 12u);
        EXPECT_EQ(texts[2].text, "Tom 1");
        EXPECT_EQ(texts[6].text, "Crash/FT");
        EXPECT_EQ(texts[7].text, "Ride/T2");
        EXPECT_EQ(texts[9].text, "HH/T1");
        EXPECT_EQ(texts[9].fill, "#f59e0b");

        icons = {{42, hh}, {48, t1}, {51, ride}};
        redraw();
        const auto images = canvas.of_kind("image");
        ASSERT_EQ(images.size(), 4u); // Tom 1, ride, hi-hat and Tom 1 again beside it
        EXPECT_EQ(images[2].image, hh.get());
        EXPECT_EQ(images[3].image, t1.get());
        EXPECT_DOUBLE_EQ(images[3].x0 - images[2].x0, c.dx);
        EXPECT_DOUBLE_EQ(images[3].y0 - images[2].y0, c.dy);
        texts = canvas.of_kind("text");
        const auto ride_pair = std::find_if(texts.begin(), texts.end(), [](const CanvasItem& t) {
            return t.text == "Ride/T2";
        });
        ASSERT_NE(ride_pair, texts.end()); // the ride has an icon, Tom 2 none
        EXPECT_DOUBLE_EQ(ride_pair->x0 - images[1].x0, c.dx);
    }
}

TEST_F(Perspective, RoadHitLineLabelsAndRegions) {
    redraw();
    ASSERT_EQ(canvas.items.size(), 15u);
    const auto lines = canvas.of_kind("line");
    ASSERT_EQ(lines.size(), 3u);
    // The road is 180 wide at y 40 and 920 wide at y 480.
    EXPECT_EQ(std::vector<double>({lines[0].x0, lines[0].y0, lines[0].x1, lines[0].y1}),
              std::vector<double>({410, 40, 40, 480}));
    EXPECT_EQ(std::vector<double>({lines[1].x0, lines[1].y0, lines[1].x1, lines[1].y1}),
              std::vector<double>({590, 40, 960, 480}));
    EXPECT_EQ(lines[0].fill, "#1f2937");
    EXPECT_EQ(lines[0].width, 2);
    EXPECT_EQ(std::vector<double>({lines[2].x0, lines[2].y0, lines[2].x1, lines[2].y1}),
              std::vector<double>({0, 470, 1000, 470}));
    EXPECT_EQ(lines[2].fill, "#3b82f6");

    const auto texts = canvas.of_kind("text");
    ASSERT_EQ(texts.size(), 12u);
    EXPECT_NEAR(texts[0].x0, 78.33, 0.005);
    EXPECT_NEAR(texts[11].x0, 921.67, 0.005);
    EXPECT_EQ(texts[0].y0, 502);
    EXPECT_EQ(texts[11].y0, 502);
    EXPECT_EQ(texts[0].anchor, TextAnchor::center);
    EXPECT_EQ(texts[11].text, "HH Pedal");
    EXPECT_EQ(texts[11].fill, "#eab308");

    EXPECT_EQ(lane_hit_regions.at(0), (LaneRect{38, 460, 118, 600}));
    EXPECT_EQ(lane_hit_regions.at(1), (LaneRect{115, 460, 195, 600}));
    EXPECT_EQ(lane_hit_regions.at(11), (LaneRect{881, 460, 961, 600}));
}

TEST_F(Perspective, NarrowCanvasKeepsTheFarEnd80WideAndCutsNegativeRegionsTowardZero) {
    canvas.w = 400;
    redraw();
    const auto lines = canvas.of_kind("line");
    EXPECT_EQ(lines[1].x0 - lines[0].x0, 80);
    // Lane 0's centre at the near end is 31.33: its region starts at -8.67, cut to -8.
    EXPECT_EQ(lane_hit_regions.at(0).x0, -8);
}

TEST_F(Perspective, NoteOnTheHitLineGrowsWithItsResult) {
    for (const auto& [result, r] : std::vector<std::pair<std::string, double>>{
             {"", 25.3}, {"Perfect", 40.4}, {"Miss", 12.6}}) {
        visual_time = 2.0;
        chart = make_chart({make_note(2.0, 1, 0, result)});
        redraw();
        const auto o = ovals();
        ASSERT_EQ(o.size(), 2u);
        EXPECT_NEAR(radius(o[0]), r, 0.05) << result;
        EXPECT_DOUBLE_EQ((o[0].y0 + o[0].y1) / 2, 470);
        // The road on the hit line, 430 of the 440 pixels down from its far end.
        const double road_w = 180 + 740 * 430.0 / 440.0;
        EXPECT_NEAR((o[0].x0 + o[0].x1) / 2, 500 - road_w / 2 + 1.5 * road_w / 12, 1e-9);
    }
}

TEST_F(Perspective, NotesShowBetween30AboveTheFarEndAnd30BelowTheNearEnd) {
    visual_time = 0.0;
    chart = make_chart({make_note(std::nextafter(time_at_y(510, 0, 600), -10.0), 0),
                        make_note(time_at_y(510, 0, 600), 0), make_note(time_at_y(10, 0, 600), 0),
                        make_note(std::nextafter(time_at_y(10, 0, 600), 10.0), 0)});
    redraw();
    const auto d = discs();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_NEAR((d[0].y0 + d[0].y1) / 2, 510, 1e-9);
    EXPECT_NEAR((d[1].y0 + d[1].y1) / 2, 10, 1e-9);
    EXPECT_DOUBLE_EQ(radius(d[0]), 26); // depth clamped at the near end
    EXPECT_DOUBLE_EQ(radius(d[1]), 8);  // and at the far end
    // About 1.44 s of notes are ahead of the hit line.
    EXPECT_NEAR(chart->events[2].t, 1.44, 0.005);
}

TEST_F(Perspective, MutedLaneGreysTheLabelAndDarkensUnjudgedNotes) {
    muted_notes = {38};
    chart = make_chart({make_note(0.5, 1), make_note(0.6, 1, 0, "Great"), make_note(0.7, 0)});
    redraw();
    EXPECT_EQ(canvas.of_kind("text")[1].fill, "#64748b");
    EXPECT_EQ(canvas.of_kind("text")[0].fill, "#f97316");
    const auto d = discs();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].fill, "#1f2937");
    EXPECT_EQ(d[1].fill, "#84cc16");
    EXPECT_EQ(d[2].fill, "#f97316");
}

TEST_F(Perspective, DrumTracksFilterTheNotesAndTheProgressBarIsShared) {
    chart = make_chart({make_note(0.5, 0, 0), make_note(0.6, 1, 1)}, {0.5}, {0.5}, 4.0);
    drum_tracks = {0};
    visual_time = 1.0;
    redraw();
    ASSERT_EQ(discs().size(), 0u); // both have passed below the road
    visual_time = 0.0;
    redraw();
    const auto d = discs();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].fill, "#f97316");
    EXPECT_EQ(canvas.of_kind("line").size(), 3u); // no beat or bar lines
    visual_time = 1.0;
    redraw();
    const CanvasItem& bar = canvas.items.back();
    EXPECT_EQ(bar.kind, "rect");
    EXPECT_EQ(bar.x1, 20 + 0.25 * 960);
}

} // namespace
} // namespace tarvelo::testing
