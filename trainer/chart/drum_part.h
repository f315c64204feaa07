#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/midi/message.h"
#include "common/midi/smf.h"
#include "trainer/chart/chart.h"
#include "trainer/chart/vocabulary.h"

namespace tarvelo {

// A rhythm-game chart that cannot be read; what() is the text meant for the user.
class ChartFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The four difficulties a rhythm-game chart holds, hardest first.
enum class Difficulty { expert, hard, medium, easy };

// "Expert", "Hard", "Medium", "Easy".
std::string_view difficulty_name(Difficulty difficulty);
// The difficulty a name stands for, in any case ("expert", "HARD"); nothing for anything else.
std::optional<Difficulty> difficulty_from_name(std::string_view name);

// A chart without notes at the chosen difficulty; has() says which difficulties have notes (in
// the order of Difficulty), none of them where the chart has no drum part at all.
class MissingDifficulty : public ChartFileError {
  public:
    MissingDifficulty(const std::string& what, const std::array<bool, 4>& has)
        : ChartFileError(what), has_(has) {}
    const std::array<bool, 4>& has() const { return has_; }

  private:
    std::array<bool, 4> has_;
};

// The error for a chart without notes at the chosen difficulty; `where` names the part.
MissingDifficulty no_notes_error(Difficulty chosen, const std::array<bool, 4>& has,
                                 std::string_view where);

// The difficulty of those the chart has (`has`, in the order of Difficulty) nearest to the
// wanted one: the wanted one itself where the chart has it; between two as near, the easier,
// since a drummer who is not yet up to the wanted level is not up to the one above either.
// Nothing where the chart has none.
std::optional<Difficulty> nearest_difficulty(Difficulty wanted, const std::array<bool, 4>& has);

// The pads of a chart, as the game shows them: the kick and the lanes from left to right. The
// fifth lane only exists on five-lane kits (a second green pad).
enum class ChartPad : std::uint8_t { kick, red, yellow, blue, green, fifth };

// How loud a note is played.
enum class Dynamic : std::uint8_t { normal, ghost, accent };

// The velocity that carries a dynamic in the chart's events: the judging of ghost notes and
// accents reads it back from there.
inline constexpr int GHOST_VELOCITY = 40;
inline constexpr int NORMAL_VELOCITY = 100;
inline constexpr int ACCENT_VELOCITY = 127;
int velocity_of(Dynamic dynamic);

// How the coloured lanes of a drum part are laid out:
// - four_lane: one pad per colour, each a cymbal or the tom of its colour, the chart does not
//   say which; its notes are the cymbals', met by either (LANE_PAIRS);
// - pro: yellow, blue and green are each a cymbal or a tom, note by note;
// - five_lane: red, blue and the fifth lane are toms, yellow and green (the fourth lane) cymbals.
enum class DrumLayout { four_lane, pro, five_lane };

// What the song's song.ini says about the layout; an unset flag leaves it to the chart.
struct DrumOptions {
    Difficulty difficulty = Difficulty::expert;
    bool pro_drums = false;       // song.ini pro_drums = True
    bool five_lane_drums = false; // song.ini five_lane_drums = True
};

// One note of the chosen difficulty.
struct ChartHit {
    std::int64_t tick = 0;
    ChartPad pad = ChartPad::kick;
    bool cymbal = false; // pro layout: the note is a cymbal
    bool flip = false;   // pro layout: inside a section whose red and yellow are swapped
    Dynamic dynamic = Dynamic::normal;
};

// A drum part as read from a chart file, before it becomes a MidiChart.
struct DrumPart {
    midi::Division division;
    std::string track_name;
    // Tempo and time signature events at absolute ticks, in chart order.
    std::vector<std::pair<std::int64_t, midi::Message>> tempo_map;
    std::vector<ChartHit> hits; // in any order
    DrumLayout layout = DrumLayout::four_lane;
    std::int64_t end_tick = 0; // the last event of the chart
};

// The layout the song.ini flags and the chart's own markers give: pro_drums or pro markers (tom
// markers in notes.mid, cymbal markers in notes.chart) make it pro; otherwise five_lane_drums or
// a note on the fifth lane make it five-lane; pro wins where both are set.
DrumLayout choose_layout(const DrumOptions& options, bool pro_markers, bool fifth_lane_notes);

// A mix event of a drum part ("[mix 3 drums0d]", "mix_3_drums2dnoflip"): the difficulty it
// applies to and whether the section it starts is flipped (the flag "d"). Each mix event ends
// the section of the one before for its difficulty.
struct MixEvent {
    Difficulty difficulty = Difficulty::expert;
    bool flip = false;
};
std::optional<MixEvent> parse_mix_event(std::string_view text);

// The flipped sections of one difficulty: where each mix event stands and whether it flips.
class FlipSections {
  public:
    void add(std::int64_t tick, bool flip) {
        sorted_ = sorted_ && (starts_.empty() || starts_.back().first <= tick);
        starts_.emplace_back(tick, flip);
    }
    // Whether a note at the tick is flipped: the last mix event at or before it says so.
    bool at(std::int64_t tick);

  private:
    std::vector<std::pair<std::int64_t, bool>> starts_;
    bool sorted_ = true;
};

// The General MIDI note a hit plays: kick 36, red 38, yellow cymbal 42 (HH Closed), yellow tom 48
// (Tom 1), blue cymbal 51 (Ride Bow), blue tom 45 (Tom 2), green cymbal 49 (Crash 1), green tom
// 41 (Floor Tom). In the four-lane layout every coloured hit is the cymbal.
int gm_note_of(const ChartHit& hit, DrumLayout layout);

// The chart of a drum part: one track on channel 9 named after the part, holding the tempo map
// and for every hit a note-on of its dynamic's velocity and a note-off a 32nd note later (sooner
// where the same note comes again), read like any MIDI file. Two hits of one note at one tick
// are one note, the loudest. The chart ends at end_tick or at its last note-off, whichever is
// later. A four-lane part gives a chart with paired lanes.
MidiChart chart_from_drum_part(DrumPart part);

// What the chart of a drum part holds, counted without making it: its lane notes per lane (in
// the order of LANE_ORDER) and in all, and its length. The figures are those of
// chart_from_drum_part's chart to the last bit.
struct DrumPartCounts {
    std::array<int, LANE_ORDER.size()> lane_notes{};
    int notes = 0;
    double length = 0.0; // seconds
};
DrumPartCounts count_drum_part(DrumPart part);

} // namespace tarvelo
