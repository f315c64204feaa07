// Feeds arbitrary bytes to the reader of notes.chart at every difficulty and layout. Malformed
// input must end in a ChartFileError; anything else (a crash, a sanitizer report, a hang) is a
// finding. A chart that loads is one drum track on channel 9 whose notes lie on lanes, in time
// order, within its length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>

#include "common/text_decode.h"
#include "trainer/chart/notes_chart.h"
#include "trainer/chart/vocabulary.h"

namespace {

void require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

void check(const tarvelo::MidiChart& chart) {
    require(chart.track_names.size() == 1 && chart.track_info.size() == 1);
    require(chart.beats.size() <= tarvelo::MidiChart::MAX_GRID_POINTS);
    double last = 0.0;
    for (const tarvelo::NoteEvent& e : chart.events) {
        require(e.channel == 9 && e.track == 0 && tarvelo::lane_of(e.note) == e.lane);
        require(e.t >= last && e.t <= chart.length);
        last = e.t;
    }
    for (const tarvelo::TimedMessage& m : chart.full_events) {
        require(m.msg.channel() == 9 && m.msg.is_note());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    require(tarvelo::is_valid_utf8(tarvelo::decode_text(bytes).text));
    for (int d = 0; d < 4; ++d) {
        for (const auto& [pro, five] :
             {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
            try {
                check(tarvelo::load_notes_chart(
                    bytes, tarvelo::DrumOptions{tarvelo::Difficulty(d), pro, five}));
            } catch (const tarvelo::ChartFileError&) {
                // A malformed text, or no notes at this difficulty.
            }
        }
    }
    return 0;
}
