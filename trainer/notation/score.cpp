/*
 * Turns a chart's drum notes into measures of two voices, split by stem direction. Notes are
 * sorted into the beats of a grid that is extended past the last note, snapped to sixteenths or
 * triplets beat by beat, and marked as ghost or accent against their lane's median velocity. Only
 * when the whole song is placed are the measures cut and the voices written, since a late note may
 * move into the next beat. The voices fill their measures completely with notes and rests, which a
 * writer can rely on when it steps back from one voice to the other.
 */
#include "trainer/notation/score.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

#include "trainer/chart/drum_tracks.h"
#include "trainer/notation/drum_key.h"
#include "trainer/notation/quantise.h"

namespace tarvelo::notation {

namespace {

// Dynamics against the lane's median velocity: a ghost note has at most half of it, an accent
// at least this much more.
constexpr int ACCENT_ABOVE_MEDIAN = 20;

// A note with its point on the grid of the beat it was placed in, after any move to the next beat.
struct Placed {
    int slot = 0;
    WrittenNote note;
};

// The grid is shared by both voices. A beat that holds nothing but a note moved in from the beat
// before keeps the sixteenths default, which suits it, as such a note lies on slot 0.
struct BeatNotes {
    int grid = SIXTEENTHS;
    std::vector<Placed> placed;
};

// The pointers lead into chart.events, so the chart must outlive them unchanged; build_score also
// derives event indices from them. Events without a lane are left out, because lanes index tables
// further on.
std::vector<const NoteEvent*> drum_notes(const MidiChart& chart) {
    const std::vector<int> chosen = choose_drum_tracks(chart);
    const std::set<int> tracks(chosen.begin(), chosen.end());
    const DrumTrackFilter filter(tracks, chart.drum_channel_tracks);
    std::vector<const NoteEvent*> out;
    for (const NoteEvent& ev : chart.events) {
        if (filter.takes_part(ev) && ev.lane >= 0) {
            out.push_back(&ev);
        }
    }
    return out;
}

std::map<int, int> median_velocities(const std::vector<const NoteEvent*>& notes) {
    std::map<int, std::vector<int>> by_lane;
    for (const NoteEvent* ev : notes) {
        by_lane[ev->lane].push_back(ev->velocity);
    }
    std::map<int, int> out;
    for (auto& [lane, v] : by_lane) {
        // The upper median: of 40, 80, 100 and 110 it takes index 2, which is 100. Ghosts then
        // reach up to velocity 50 and accents start at 120. A lane in the map has at least one
        // velocity, so the index is valid.
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        out[lane] = v[v.size() / 2];
    }
    return out;
}

// The chart's beats, continued at the last beat's length until two beats lie past `until` and
// two bars more: the last note's measure is whole.
std::vector<double> beat_grid(const MidiChart& chart, double until) {
    std::vector<double> beats = chart.beats;
    if (beats.empty()) {
        throw std::runtime_error("the song has no beat grid to write notation on");
    }
    // Half a second per quarter note, 120 to the minute, scaled to the beat: 0.25 s for an eighth.
    const double fallback = 0.5 * 4.0 / chart.time_sig.second;
    double step = beats.size() >= 2 ? beats[beats.size() - 1] - beats[beats.size() - 2] : fallback;
    // A step of zero or less would keep the loop below from getting past `until`; the negated test
    // also catches NaN.
    if (!(step > 0.0)) {
        step = fallback;
    }
    // The cap bounds memory when a tiny step meets a distant last note. Notes beyond the grid are
    // then held to its end by build_score.
    while (beats.size() < MidiChart::MAX_GRID_POINTS * 2 &&
           (beats.size() < 2 || beats[beats.size() - 2] <= until)) {
        beats.push_back(beats.back() + step);
    }
    for (int i = 0; i < 2 * std::max(1, chart.time_sig.first); ++i) {
        beats.push_back(beats.back() + step);
    }
    return beats;
}

// The first beat of every measure, as indices into `beats`: the chart's bars (a first beat
// before the first bar opens a short first measure), then every `numerator` beats.
std::vector<std::size_t> bar_starts(const MidiChart& chart, const std::vector<double>& beats) {
    std::vector<std::size_t> out{0};
    for (const double bar : chart.bars) {
        // The small margin lets a bar time that is a rounding error later than its beat still find
        // that beat and not the next.
        const auto it = std::lower_bound(beats.begin(), beats.end(), bar - 1e-9);
        const auto index = static_cast<std::size_t>(it - beats.begin());
        // Strictly increasing indices: a bar on beat 0 or two bars on one beat add nothing, so no
        // measure is empty.
        if (index < beats.size() && index > out.back()) {
            out.push_back(index);
        }
    }
    const std::size_t numerator = static_cast<std::size_t>(std::max(1, chart.time_sig.first));
    while (out.back() + numerator < beats.size()) {
        out.push_back(out.back() + numerator);
    }
    return out;
}

// Exact for powers of two, which build_score has checked: 4 gives 2, the index of a quarter note,
// and 8 gives 3.
int log2_of(int value) {
    int n = 0;
    while ((1 << n) < value) {
        ++n;
    }
    return n;
}

// One voice's beat: rests and chords on the beat's grid, beamed together and, on the triplet
// grid, bracketed as one tuplet.
void write_beat(Voice& voice, const BeatNotes& beat, const std::vector<Placed>& notes, int start,
                int beat_divisions, int beat_value) {
    // A drum struck twice onto one point (a flam too wide to fit the grid, a doubled note) is
    // written once: two heads of one drum on one point say nothing. The stroke on the grid
    // stands for both.
    std::map<int, std::vector<WrittenNote>> onsets;
    for (const Placed& p : notes) {
        std::vector<WrittenNote>& at = onsets[p.slot];
        const auto same = std::find_if(at.begin(), at.end(),
                                       [&](const WrittenNote& w) { return w.lane == p.note.lane; });
        if (same == at.end()) {
            at.push_back(p.note);
        } else if (same->off_grid && !p.note.off_grid) {
            *same = p.note;
        }
    }
    // An empty beat still gets a rest of its full length, or the voice would fall short of its
    // measure.
    if (onsets.empty()) {
        voice.elements.push_back({start, beat_divisions, beat_value, false, false, Tuplet::none,
                                  Beam::none, Beam::none, {}});
        return;
    }
    // A voice with only the beat's first note on a triplet beat writes that note straight.
    const bool triplet = beat.grid == TRIPLETS && onsets.rbegin()->first > 0;
    // Falling back to sixteenths needs no conversion here, since the one onset is slot 0, the same
    // point on both grids.
    const int grid = triplet ? TRIPLETS : SIXTEENTHS;
    // The beat must divide evenly by 3 and by 4, or the durations would not add up to it. For
    // beats down to a sixteenth, that takes a DIVISIONS that is a multiple of 48.
    const int slot_divisions = beat_divisions / grid;
    std::vector<std::pair<int, int>> spans; // slot, slots long
    if (onsets.begin()->first > 0) {
        spans.emplace_back(0, onsets.begin()->first);
    }
    // A note lasts until the next onset or the beat's end, so rests appear just before the first
    // onset. Onsets at slots 1 and 3 of four give a rest of 1, a note of 2 and a note of 1.
    for (auto it = onsets.begin(); it != onsets.end(); ++it) {
        const auto next = std::next(it);
        spans.emplace_back(it->first, (next == onsets.end() ? grid : next->first) - it->first);
    }
    const std::size_t first = voice.elements.size();
    for (const auto& [slot, slots] : spans) {
        Element e;
        e.start = start + slot * slot_divisions;
        e.duration = slots * slot_divisions;
        e.triplet = triplet;
        if (!triplet) {
            // 1, 2, 3 or 4 sixteenths: a sixteenth, an eighth, a dotted eighth, the beat.
            e.value = beat_value + (slots == 1 ? 2 : slots < 4 ? 1 : 0);
            e.dotted = slots == 3;
        } else {
            // In a quarter beat, one slot is a triplet eighth and two are a triplet quarter. Three
            // cannot occur, as a triplet beat has an onset after slot 0.
            e.value = beat_value + (slots == 1 ? 1 : 0);
        }
        if (const auto it = onsets.find(slot); it != onsets.end()) {
            e.notes = it->second;
            // From the lowest staff position up, with the lane breaking ties, so the order does
            // not depend on that of the events.
            std::sort(e.notes.begin(), e.notes.end(), [](const WrittenNote& a, const WrittenNote& b) {
                const int sa = staff_step(drum_key(a.lane));
                const int sb = staff_step(drum_key(b.lane));
                return sa != sb ? sa < sb : a.lane < b.lane;
            });
        }
        voice.elements.push_back(std::move(e));
    }
    // An onset after slot 0 means at least two spans, so start and stop fall on different
    // elements.
    if (triplet) {
        voice.elements[first].tuplet = Tuplet::start;
        for (std::size_t i = first + 1; i + 1 < voice.elements.size(); ++i) {
            voice.elements[i].tuplet = Tuplet::inside;
        }
        voice.elements.back().tuplet = Tuplet::stop;
    }
    // These pointers hold because nothing is added to voice.elements from here on. Rests are
    // skipped, so a beam may pass over one within the beat.
    std::vector<Element*> beamed;
    for (std::size_t i = first; i < voice.elements.size(); ++i) {
        Element& e = voice.elements[i];
        if (!e.notes.empty() && e.value >= 3) { // eighths and shorter
            beamed.push_back(&e);
        }
    }
    if (beamed.size() < 2) {
        return;
    }
    for (std::size_t i = 0; i < beamed.size(); ++i) {
        beamed[i]->beam = i == 0 ? Beam::begin : i + 1 == beamed.size() ? Beam::end : Beam::continued;
        if (beamed[i]->value < 4) {
            continue;
        }
        // The second beam joins neighbours that are both sixteenths or shorter. An eighth and two
        // sixteenths get none, begin and end; a dotted eighth and a sixteenth leave the latter
        // alone, with a hook pointing back.
        const bool before = i > 0 && beamed[i - 1]->value >= 4;
        const bool after = i + 1 < beamed.size() && beamed[i + 1]->value >= 4;
        beamed[i]->beam2 = before && after ? Beam::continued
                           : before        ? Beam::end
                           : after         ? Beam::begin
                           : i + 1 == beamed.size() ? Beam::backward_hook
                                                    : Beam::forward_hook;
    }
}

} // namespace

Score build_score(const MidiChart& chart) {
    const int beat_type = chart.time_sig.second;
    // The bit test lets through powers of two: 1, 2, 4, 8 and 16. It comes before the beat type is
    // used as a divisor.
    if (beat_type < 1 || beat_type > 16 || (beat_type & (beat_type - 1)) != 0) {
        throw std::runtime_error("notation is written for beats from a whole note to a sixteenth; "
                                 "this song's beat is 1/" + std::to_string(beat_type));
    }
    const std::vector<const NoteEvent*> notes = drum_notes(chart);
    if (notes.empty()) {
        throw std::runtime_error("the song has no drum notes to write");
    }
    // Relies on chart.events being in time order.
    const double last = notes.back()->t;
    const std::vector<double> beats = beat_grid(chart, last);
    const std::map<int, int> medians = median_velocities(notes);

    // Each beat's notes, by beat: their phases choose the beat's grid.
    std::vector<std::vector<const NoteEvent*>> in_beat(beats.size());
    for (const NoteEvent* ev : notes) {
        // A note exactly on a beat belongs to that beat. One before the first beat goes to beat 0,
        // where its phase is clamped to 0.
        const auto it = std::upper_bound(beats.begin(), beats.end(), ev->t);
        const std::size_t index = it == beats.begin() ? 0 : static_cast<std::size_t>(it - beats.begin()) - 1;
        // The last grid point only closes the beat before it, so no note may start a beat there:
        // its length could not be measured.
        in_beat[std::min(index, beats.size() - 2)].push_back(ev);
    }
    std::vector<BeatNotes> placed(beats.size());
    std::size_t last_beat = 0;
    for (std::size_t b = 0; b + 1 < beats.size(); ++b) {
        if (in_beat[b].empty()) {
            continue;
        }
        const double length = beats[b + 1] - beats[b];
        std::vector<double> phases;
        for (const NoteEvent* ev : in_beat[b]) {
            phases.push_back(std::clamp((ev->t - beats[b]) / length, 0.0, 1.0));
        }
        const BeatGrid grid = quantise_beat(phases);
        placed[b].grid = grid.grid;
        for (std::size_t i = 0; i < in_beat[b].size(); ++i) {
            const NoteEvent& ev = *in_beat[b][i];
            const int median = medians.at(ev.lane);
            WrittenNote w{ev.lane, ev.t, ev.velocity * 2 <= median,
                          ev.velocity >= median + ACCENT_ABOVE_MEDIAN, grid.snaps[i].off_grid,
                          static_cast<std::size_t>(&ev - chart.events.data())};
            // A note snapped onto the next beat is that beat's first note.
            const bool next = grid.snaps[i].slot == grid.grid;
            // At phase 0.95 on sixteenths, 3.8 rounds to slot 4, so the note becomes slot 0 of the
            // next beat. Slot 0 exists on both grids, so that beat's own choice of grid does not
            // matter.
            const std::size_t target = next ? b + 1 : b;
            placed[target].placed.push_back({next ? 0 : grid.snaps[i].slot, w});
            last_beat = std::max(last_beat, target);
        }
    }

    const std::vector<std::size_t> starts = bar_starts(chart, beats);
    // DIVISIONS counts a quarter note, so an eighth beat has half as many.
    const int beat_divisions = DIVISIONS * 4 / beat_type;
    const int beat_value = log2_of(beat_type);
    Score score;
    double shown_tempo = 0.0;
    for (std::size_t m = 0; m < starts.size() && starts[m] <= last_beat; ++m) {
        const std::size_t from = starts[m];
        const std::size_t to = m + 1 < starts.size() ? starts[m + 1] : beats.size() - 1;
        Measure measure;
        measure.number = static_cast<int>(m) + 1;
        measure.beats = static_cast<int>(to - from);
        measure.beat_type = beat_type;
        measure.duration = measure.beats * beat_divisions;
        // One time more than the measure has beats: the last is where the measure ends.
        measure.beat_times.assign(beats.begin() + static_cast<std::ptrdiff_t>(from),
                                  beats.begin() + static_cast<std::ptrdiff_t>(to) + 1);
        // The tempo comes from the measure's first beat, converted to quarters: eighth beats of
        // 0.25 s make a quarter of 0.5 s, or 120.
        const double quarter = (beats[from + 1] - beats[from]) * beat_type / 4.0;
        measure.tempo = std::round(60.0 / quarter * 100.0) / 100.0;
        measure.show_time = score.measures.empty() || score.measures.back().beats != measure.beats;
        // Compared with the last tempo shown, not the previous measure's, so slow drift is not
        // lost: 120, 120.3, 120.6 shows a new mark at the third.
        measure.show_tempo = score.measures.empty() || std::abs(measure.tempo - shown_tempo) >= 0.5;
        if (measure.show_tempo) {
            shown_tempo = measure.tempo;
        }
        for (int v = 0; v < 2; ++v) {
            const Stem stem = v == 0 ? Stem::up : Stem::down;
            Voice& voice = measure.voices[static_cast<std::size_t>(v)];
            bool any = false;
            for (std::size_t b = from; b < to; ++b) {
                std::vector<Placed> mine;
                for (const Placed& p : placed[b].placed) {
                    if (drum_key(p.note.lane).stem == stem) {
                        mine.push_back(p);
                    }
                }
                any = any || !mine.empty();
                write_beat(voice, placed[b], mine, static_cast<int>(b - from) * beat_divisions,
                           beat_divisions, beat_value);
            }
            // One rest for the measure replaces the row of beat rests. The value -1 marks it, and
            // its duration still fills the voice.
            if (!any) {
                voice.elements.assign(1, Element{0, measure.duration, -1, false, false,
                                                 Tuplet::none, Beam::none, Beam::none, {}});
            }
        }
        score.measures.push_back(std::move(measure));
    }
    return score;
}

} // namespace tarvelo::notation
