#pragma once

#include <cstddef>
#include <memory>

#include "trainer/chart/chart.h"
#include "trainer/display/scene.h"

namespace tarvelo {

// The notation view's sheet for a song and a canvas size, laid out again only when either
// changes. A song without notation (no drum notes, …) gives a sheet holding the reason; a
// build without notation gives none.
class NotationSheets {
  public:
    const notation::Sheet* get(const MidiChart& chart, int w, int h);

  private:
    struct Key {
        const MidiChart* chart = nullptr;
        std::size_t events = 0;
        double length = 0.0;
        double first = 0.0;
        double last = 0.0;
        int w = 0;
        int h = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    Key key_;
    std::shared_ptr<const notation::Sheet> sheet_;
};

} // namespace tarvelo
