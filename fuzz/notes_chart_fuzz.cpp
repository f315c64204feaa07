// Feeds arbitrary bytes to the reader of notes.chart at every difficulty and layout. Malformed
// input must end in a ChartFileError; anything else (a crash, a sanitizer report, a hang) is a
// finding. A chart that loads is one drum track on channel 9 whose notes lie on lanes, in time
// order, within its length.
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "common/text_decode.h"
#include "fuzz/chart_checks.h"
#include "trainer/chart/notes_chart.h"

using tarvelo::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    require(tarvelo::is_valid_utf8(tarvelo::decode_text(bytes).text));
    for (int d = 0; d < 4; ++d) {
        for (const auto& [pro, five] :
             {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
            try {
                tarvelo::fuzz::check_rhythm_chart(tarvelo::load_notes_chart(
                    bytes, tarvelo::DrumOptions{tarvelo::Difficulty(d), pro, five}));
            } catch (const tarvelo::ChartFileError&) {
                // A malformed text, or no notes at this difficulty.
            }
        }
    }
    return 0;
}
