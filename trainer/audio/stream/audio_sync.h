#pragma once

#include <cstdint>

#include "trainer/base/play_timing.h"

namespace tarvelo {

// What the audio thread tells about a block it rendered: the chart time heard at a clock
// reading, for the stream it plays.
struct AudioAnchor {
    std::uint64_t cue = 0; // the play instruction the stream belongs to; 0: none
    double clock = 0.0;    // when the block's first frame is heard
    double position = 0.0; // the chart time of that frame
};

// The play position that follows the audio while a song's recording plays: the sound card
// counts frames by its own crystal, which runs a little fast or slow against the monotonic
// clock, so the chart is placed where the audio is, not where the monotonic clock says it
// should be. The anchors of the audio thread are fitted with a straight line (weighted towards
// the recent ones), which smooths the callbacks' jitter away; the position given for a later
// clock reading never lies before one given for an earlier one.
class AudioSync {
  public:
    // A new stream: until its first anchor the position is the timing's.
    void cue(std::uint64_t id, const PlayTiming& timing);
    void clear();
    // An anchor of the cued stream; others are ignored.
    void add(const AudioAnchor& anchor);
    // Whether anchors of the cued stream have come.
    bool following() const { return cue_ != 0 && weight_ > 0.0; }
    // The play position at clock reading `now`.
    double position(double now);
    // The fitted line as a timing of its own, for what goes by the timing alone (the MIDI
    // output's scheduler): its position is the followed one, without the guard against going
    // back.
    PlayTiming timing() const;

  private:
    struct Line {
        double intercept = 0.0; // offset from the timing's position at the first anchor
        double slope = 0.0;     // chart seconds per second beyond the timing's speed
    };
    Line line() const;
    double fitted(double now) const;

    std::uint64_t cue_ = 0;
    PlayTiming timing_;
    // Weighted sums of the anchors' offsets from the timing's line (y) over their clock
    // readings since the first anchor (x).
    double first_clock_ = 0.0;
    double last_clock_ = 0.0;
    double weight_ = 0.0, sx_ = 0.0, sy_ = 0.0, sxx_ = 0.0, sxy_ = 0.0;
    double span_ = 0.0; // clock time the anchors cover
    // The latest anchors in a row that lay a small step off the line: how many, on which
    // side, their offsets summed.
    int run_ = 0;
    int run_side_ = 0;
    double run_sum_ = 0.0;
    // The last position given, for keeping it from going back.
    double last_now_ = 0.0;
    double last_position_ = 0.0;
    bool given_ = false;
};

} // namespace tarvelo
