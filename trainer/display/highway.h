#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "trainer/display/highway_view.h"
#include "trainer/display/scene.h"

namespace tarvelo {

// Repaints the whole canvas with the view the mode names (highway_view()) and gives the lanes' clickable regions. A canvas smaller than 100 pixels
// either way is left blank and gives none: clicks keep the regions of the last picture.
std::optional<LaneRegions> repaint_highway(Canvas& canvas, const Scene& scene,
                                           const std::string& view_mode);

// The same with a view chosen by other means than the view switch.
std::optional<LaneRegions> repaint_view(Canvas& canvas, const Scene& scene,
                                        const HighwayView& view);

// The lane under a click, edges included; where regions overlap the lower lane index wins.
std::optional<int> lane_at(const LaneRegions& regions, int x, int y);

// The lane icons found in the folder: "<note>.png" for each lane note; a missing folder, a
// missing file or an image that does not load leaves that lane with its text label.
using ImageLoader = std::function<std::shared_ptr<const Image>(const std::filesystem::path& path)>;
LaneIcons load_lane_icons(const std::filesystem::path& icon_dir, const ImageLoader& load);

} // namespace tarvelo
