// Any bytes as a settings file: reading never throws or crashes, and what is written is ASCII
// JSON without a final line break that reads back as the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "trainer/settings/config.h"

namespace {

void require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tarvelo::config_bool;
    using tarvelo::config_int;
    using tarvelo::config_number;
    using tarvelo::config_string;

    const nlohmann::ordered_json cfg =
        tarvelo::parse_config_text(std::string_view(reinterpret_cast<const char*>(data), size));
    require(cfg.is_object() && cfg.size() >= 14);

    tarvelo::LaneColors colors;
    tarvelo::overlay_lane_colors(cfg, colors);
    require(colors.entries().size() >= 15);

    (void)config_int(cfg, "tempo", 100);
    (void)config_number(cfg, "preroll_sec", 2.0);
    (void)config_bool(cfg, "sound_on", false);
    (void)config_string(cfg, "in_port", "");

    const std::string text = tarvelo::dump_config(cfg);
    for (const char c : text) {
        require(static_cast<unsigned char>(c) < 0x80);
    }
    require(!text.empty() && text.back() == '}');
    require(tarvelo::parse_config_text(text) == cfg);
    return 0;
}
