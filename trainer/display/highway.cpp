#include "trainer/display/highway.h"

#include <array>
#include <exception>
#include <system_error>

#include "trainer/display/horizontal.h"
#include "trainer/display/perspective.h"
#ifdef TARVELO_HAVE_NOTATION
#include "trainer/display/notation_view.h"
#endif

namespace tarvelo {

namespace {

// The views have no state of their own: one of each serves the whole run.
const HorizontalView HORIZONTAL;
const PerspectiveView PERSPECTIVE;
#ifdef TARVELO_HAVE_NOTATION
const NotationView NOTATION;
const std::array<const HighwayView*, 3> VIEWS = {&HORIZONTAL, &PERSPECTIVE, &NOTATION};
#else
const std::array<const HighwayView*, 2> VIEWS = {&HORIZONTAL, &PERSPECTIVE};
#endif

} // namespace

std::span<const HighwayView* const> highway_views() {
    return VIEWS;
}

const HighwayView& highway_view(const std::string& mode) {
    for (const HighwayView* view : VIEWS) {
        if (view->on_view_switch() && view->name() == mode) {
            return *view;
        }
    }
    return *VIEWS.front();
}

const HighwayView* notation_view() {
    for (const HighwayView* view : VIEWS) {
        if (!view->on_view_switch()) {
            return view;
        }
    }
    return nullptr;
}

std::optional<LaneRegions> repaint_highway(Canvas& canvas, const Scene& scene,
                                           const std::string& view_mode) {
    return repaint_view(canvas, scene, highway_view(view_mode));
}

std::optional<LaneRegions> repaint_view(Canvas& canvas, const Scene& scene,
                                        const HighwayView& view) {
    canvas.clear();
    if (scene.w < 100 || scene.h < 100) {
        return std::nullopt;
    }
    return view.draw(canvas, scene);
}

std::optional<int> lane_at(const LaneRegions& regions, int x, int y) {
    // Keys ascend with the lane index.
    for (const auto& [lane, r] : regions) {
        if (x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1) {
            return lane;
        }
    }
    return std::nullopt;
}

LaneIcons load_lane_icons(const std::filesystem::path& icon_dir, const ImageLoader& load) {
    LaneIcons icons;
    std::error_code ec;
    if (!std::filesystem::is_directory(icon_dir, ec)) {
        return icons;
    }
    for (const int note : LANE_ORDER) {
        const std::filesystem::path path = icon_dir / (std::to_string(note) + ".png");
        if (!std::filesystem::is_regular_file(path, ec)) {
            continue;
        }
        try {
            if (auto image = load(path)) {
                icons[note] = std::move(image);
            }
        } catch (const std::exception&) {
        }
    }
    return icons;
}

} // namespace tarvelo
