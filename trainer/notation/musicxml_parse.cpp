/*
 * Turns a score-partwise document into a Score: parts, measures and notes placed in ticks from the
 * start of their measure. parse_score matches each part with its declaration, gathers its
 * instruments, settles whether it is percussion and whether it sounds, and then hands its measures
 * in order to a PartReader. The reader walks a measure's children in document order, because
 * notes, backups, forwards and changes of divisions all move one running position. Divisions,
 * transposition and loudness carry over from measure to measure, so a reader serves one part and
 * must see its measures in sequence. Damaged numbers are clamped, ignored or replaced by a
 * default.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string_view>

#include "common/text.h"
#include "trainer/chart/drum_part.h"
#include "trainer/notation/musicxml_parts.h"

namespace tarvelo::notation::score_in {

namespace {

// Far beyond any real score: a value past these is damage, and is held here so that the sums
// below stay far from overflowing.
constexpr std::int64_t MAX_DIVISIONS = 1'000'000;
constexpr std::int64_t MAX_DURATION = 1'000'000'000;
// 256 whole notes, or 983,040 ticks: the cap on a measure's length and on the reading position.
constexpr std::int64_t MAX_MEASURE_TICKS = std::int64_t{TPB} * 4 * 256;
constexpr double MAX_TEMPO = 1000.0;
// How early a grace note (a flam's first stroke) comes before its main note: a 64th.
constexpr std::int64_t GRACE_TICKS = TPB / 16;
// MusicXML's dynamics are percentages of a forte, which is velocity 90.
constexpr double FORTE_VELOCITY = 90.0;

// Channel and program are zero-based here, with -1 for not given; the score itself counts both
// from 1.
struct Instruments {
    std::map<std::string, DrumInstrument> drums; // by instrument id
    bool any = false;
    int channel = -1;
    int program = -1;
};

// Reads the leading whole number and ignores what follows: "480.5" gives 480. Text that doesn't
// start with a number gives the fallback. A number too large for the type saturates, so callers
// still have to limit the result.
std::int64_t whole(pugi::xml_node node, std::int64_t fallback = 0) {
    const std::string text = trim(node.child_value());
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || end == text.c_str()) {
        return fallback;
    }
    return value;
}

std::int64_t clamp_duration(std::int64_t value) {
    return std::clamp<std::int64_t>(value, 0, MAX_DURATION);
}

// A null node, from a part without a declaration, passes through both loops untouched and gives an
// empty result.
Instruments instruments_of(pugi::xml_node score_part) {
    Instruments out;
    for (const pugi::xml_node inst : score_part.children("score-instrument")) {
        out.any = true;
        DrumInstrument& d = out.drums[inst.attribute("id").value()];
        // Name and sound are searched as one text, so a drum word in either is enough.
        d.named = drum_key_of_name(ascii_lower(trim(inst.child_value("instrument-name")) + " " +
                                               trim(inst.child_value("instrument-sound"))));
    }
    for (const pugi::xml_node midi : score_part.children("midi-instrument")) {
        out.any = true;
        const std::int64_t channel = whole(midi.child("midi-channel"));
        // The first valid channel stands for the whole part, and the program below is chosen the
        // same way.
        if (out.channel < 0 && channel >= 1 && channel <= 16) {
            out.channel = static_cast<int>(channel - 1);
        }
        const std::int64_t program = whole(midi.child("midi-program"));
        if (out.program < 0 && program >= 1 && program <= 128) {
            out.program = static_cast<int>(program - 1);
        }
        const std::int64_t unpitched = whole(midi.child("midi-unpitched"));
        if (unpitched >= 1 && unpitched <= 128) {
            // The id joins this to the entry made from the score-instrument, so one DrumInstrument
            // can hold both a name and a number. A value of 39 in the score is stored as 38.
            out.drums[midi.attribute("id").value()].unpitched = static_cast<int>(unpitched - 1);
        }
    }
    return out;
}

// Whether a part is written on a percussion staff: a percussion clef or unpitched notes.
bool on_percussion_staff(pugi::xml_node part) {
    // One percussion clef or unpitched note anywhere marks the whole part, so the scan may run to
    // the last measure.
    for (const pugi::xml_node measure : part.children("measure")) {
        for (const pugi::xml_node child : measure.children()) {
            const std::string_view name = child.name();
            if (name == "note" && child.child("unpitched")) {
                return true;
            }
            if (name == "attributes") {
                for (const pugi::xml_node clef : child.children("clef")) {
                    if (trim(clef.child_value("sign")) == "percussion") {
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

// 100 percent gives 90, 50 gives 45, and 150 would give 135 but is held at 127. The floor is 1
// because MIDI treats a note-on with velocity 0 as a note-off.
int velocity_of_dynamics(double dynamics) {
    return std::clamp(static_cast<int>(std::lround(dynamics * FORTE_VELOCITY / 100.0)), 1, 127);
}

std::optional<int> pitch_of(pugi::xml_node note, int transpose) {
    const pugi::xml_node pitch = note.child("pitch");
    if (!pitch) {
        return std::nullopt;
    }
    constexpr std::string_view STEPS = "CDEFGAB";
    constexpr int SEMITONES[] = {0, 2, 4, 5, 7, 9, 11};
    const std::string step = trim(pitch.child_value("step"));
    const auto at = step.size() == 1 ? STEPS.find(step[0]) : std::string_view::npos;
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const int octave = std::clamp(pitch.child("octave").text().as_int(4), -2, 12);
    const int alter = static_cast<int>(std::lround(std::clamp(pitch.child("alter").text().as_double(), -4.0, 4.0)));
    // C4 gives (4 + 1) * 12 + 0 = 60, and an F sharp in the same octave 60 + 5 + 1 = 66. A key
    // outside 0 to 127 is dropped below rather than moved to another pitch.
    const int key = (octave + 1) * 12 + SEMITONES[at] + alter + transpose;
    if (key < 0 || key > 127) {
        return std::nullopt;
    }
    return key;
}

// Reads one part's measures, with its own divisions and the position of every note.
class PartReader {
  public:
    // Both arguments are held by reference and must outlive the reader. The part's percussion,
    // staff and sounding flags must be set beforehand, as they decide how each note is read.
    PartReader(Part& part, const Instruments& instruments)
        : part_(part), instruments_(instruments) {}

    void measure(pugi::xml_node xml) {
        Measure& m = part_.measures.emplace_back();
        // Only the position starts afresh with a measure; divisions, transposition and velocity
        // stay as the previous one left them.
        base_ = 0;
        units_ = 0;
        last_start_ = 0;
        for (const pugi::xml_node child : xml.children()) {
            const std::string_view name = child.name();
            if (name == "note") {
                note(m, child);
            } else if (name == "backup") {
                units_ -= clamp_duration(whole(child.child("duration")));
                // A backup past the start of the measure is held at zero, so no later note gets a
                // negative position.
                if (now() < 0) {
                    base_ = 0;
                    units_ = 0;
                }
            } else if (name == "forward") {
                units_ += clamp_duration(whole(child.child("duration")));
            } else if (name == "attributes") {
                attributes(m, child);
            } else if (name == "direction") {
                direction(m, child);
            } else if (name == "sound") {
                sound(m, child);
            } else if (name == "barline") {
                read_barline(m.play, child);
            }
            // Also run after a forward, so that empty time at the end still counts towards the
            // length. After a backup it changes nothing, since the furthest point is kept.
            reach(m, now());
        }
    }

  private:
    // Converts the running sum instead of adding up rounded lengths, so rounding errors don't pile
    // up: with 7 divisions, seven notes of 1 end at exactly 960, where seven lengths of 137 would
    // reach 959.
    std::int64_t now() const { return base_ + units_ * TPB / divisions_; }

    void reach(Measure& m, std::int64_t tick) {
        m.length = std::clamp(std::max(m.length, tick), std::int64_t{0}, MAX_MEASURE_TICKS);
        // Holds the position itself at the cap too, so that a long run of huge durations can't let
        // units_ grow without limit.
        if (now() > MAX_MEASURE_TICKS) {
            base_ = MAX_MEASURE_TICKS;
            units_ = 0;
        }
    }

    void attributes(Measure& m, pugi::xml_node xml) {
        if (const pugi::xml_node divisions = xml.child("divisions")) {
            const std::int64_t value = whole(divisions);
            if (value >= 1 && value <= MAX_DIVISIONS) {
                // The time so far must be turned into ticks under the old divisions first. After 4
                // units at 2 divisions the position is 1920; left in units, a change to 4
                // divisions would make it 960.
                base_ = now();
                units_ = 0;
                divisions_ = value;
            }
        }
        if (const pugi::xml_node time = xml.child("time")) {
            int beats = 0;
            // "3+2" is five beats.
            for (const auto& [n, after] : numbers_in(time.child_value("beats"))) {
                beats += static_cast<int>(std::clamp(n, 0L, 255L));
            }
            const int type = static_cast<int>(whole(time.child("beat-type")));
            // A signature outside these ranges is ignored and leaves the measure's time unset.
            if (beats >= 1 && beats <= 255 && type >= 1 && type <= 64) {
                m.time = std::pair{beats, type};
            }
        }
        if (const pugi::xml_node transpose = xml.child("transpose")) {
            // Both parts add up in semitones: chromatic -2 with octave-change -1 gives -14. key_of
            // applies this to pitched parts only.
            transpose_ = static_cast<int>(std::clamp<std::int64_t>(whole(transpose.child("chromatic")), -48, 48) +
                                          12 * std::clamp<std::int64_t>(whole(transpose.child("octave-change")), -4, 4));
        }
    }

    void sound(Measure& m, pugi::xml_node xml) {
        if (const pugi::xml_attribute tempo = xml.attribute("tempo")) {
            add_tempo(m, tempo.as_double());
        }
        if (const pugi::xml_attribute dynamics = xml.attribute("dynamics")) {
            // Sets the velocity for the notes that follow, until another dynamics value replaces
            // it.
            velocity_ = velocity_of_dynamics(dynamics.as_double());
        }
        read_jumps(m.play, xml);
    }


    void direction(Measure& m, pugi::xml_node xml) {
        if (const auto tempo = tempo_of(xml)) {
            add_tempo(m, *tempo);
        }
        if (const pugi::xml_node s = xml.child("sound"); s && s.attribute("dynamics")) {
            velocity_ = velocity_of_dynamics(s.attribute("dynamics").as_double());
        }
        for (const pugi::xml_node s : xml.children("sound")) {
            read_jumps(m.play, s);
        }
    }

    void add_tempo(Measure& m, double tempo) {
        // A tempo out of range is dropped, not clamped; NaN fails both comparisons and is dropped
        // as well.
        if (tempo > 0.0 && tempo <= MAX_TEMPO) {
            m.tempos.emplace_back(now(), tempo);
        }
    }

    void note(Measure& m, pugi::xml_node xml) {
        const bool chord = xml.child("chord");
        const bool grace = xml.child("grace");
        const std::int64_t duration = clamp_duration(whole(xml.child("duration")));
        const std::int64_t length = grace ? GRACE_TICKS : duration * TPB / divisions_;
        // A chord note shares the start of the note before it, because the position has already
        // moved past that note.
        std::int64_t start = chord ? last_start_ : now();
        if (grace && !chord) {
            // A grace note takes its 60 ticks from the time before the main note. At the very
            // start of a measure there is none, so it falls at 0 together with the main note.
            start = std::max<std::int64_t>(0, now() - GRACE_TICKS);
        }
        last_start_ = start;
        // Chord and grace notes take no time of their own; advancing for them would shift the rest
        // of the measure.
        if (!chord && !grace) {
            units_ += duration;
        }
        // Must come before the returns below: rests, cues and notes without a key make no sound
        // but still fill the measure.
        reach(m, start + length);
        if (xml.child("rest") || xml.child("cue") || !part_.sounding) {
            return;
        }
        const std::optional<int> key = key_of(xml);
        if (!key) {
            return;
        }
        Note n;
        n.at = std::min(start, MAX_MEASURE_TICKS);
        n.length = std::max<std::int64_t>(1, length);
        n.key = *key;
        n.velocity = velocity_of(xml);
        // The score may state a tie in either of two places, and one is enough. A note in the
        // middle of a chain ends up with both flags set.
        for (const pugi::xml_node tie : xml.children("tie")) {
            tie_mark(n, tie.attribute("type").value());
        }
        for (const pugi::xml_node notations : xml.children("notations")) {
            for (const pugi::xml_node tied : notations.children("tied")) {
                tie_mark(n, tied.attribute("type").value());
            }
        }
        m.notes.push_back(n);
    }

    static void tie_mark(Note& n, std::string_view type) {
        n.tie_start = n.tie_start || type == "start";
        n.tie_stop = n.tie_stop || type == "stop";
    }

    std::optional<int> key_of(pugi::xml_node xml) const {
        if (!part_.percussion) {
            return pitch_of(xml, transpose_);
        }
        const DrumInstrument* instrument = nullptr;
        const std::string id = xml.child("instrument").attribute("id").value();
        if (const auto it = instruments_.drums.find(id); it != instruments_.drums.end()) {
            instrument = &it->second;
        } else if (instruments_.drums.size() == 1) {
            // With a single instrument in the part, a note that names none, or an unknown one, can
            // only mean that one.
            instrument = &instruments_.drums.begin()->second;
        }
        // Off a percussion staff (a drum part written on pitches for the drum channel), a
        // pitch is the drum's key, not a place in the drum key.
        if (const auto key = drum_key_of(instrument, xml, part_.staff)) {
            return key;
        }
        // On a percussion staff a pitch is only a place, so a note that matches no drum is left
        // out rather than read as a key. Off the staff the pitch is taken without transposition,
        // which would change the drum.
        return part_.staff ? std::nullopt : pitch_of(xml, 0);
    }

    // The note's own dynamics win over everything. In percussion an accent is tested before ghost
    // parentheses, so a note with both is accented; other parts skip both marks and use the
    // running velocity.
    int velocity_of(pugi::xml_node xml) const {
        if (const pugi::xml_attribute dynamics = xml.attribute("dynamics")) {
            return velocity_of_dynamics(dynamics.as_double());
        }
        if (part_.percussion) {
            for (const pugi::xml_node notations : xml.children("notations")) {
                const pugi::xml_node a = notations.child("articulations");
                if (a.child("accent") || a.child("strong-accent")) {
                    return ACCENT_VELOCITY;
                }
            }
            if (std::string_view(xml.child("notehead").attribute("parentheses").value()) == "yes") {
                return GHOST_VELOCITY;
            }
        }
        return velocity_;
    }

    Part& part_;
    const Instruments& instruments_;
    std::int64_t divisions_ = 1;
    std::int64_t base_ = 0;  // ticks at the last change of divisions in this measure
    // Can go below zero when a backup reaches behind the last change of divisions; the position is
    // valid as long as now() isn't negative.
    std::int64_t units_ = 0; // divisions since then
    std::int64_t last_start_ = 0;
    int transpose_ = 0;
    int velocity_ = NORMAL_VELOCITY;
};

std::string composer_of(pugi::xml_node root) {
    for (const pugi::xml_node creator : root.child("identification").children("creator")) {
        if (std::string_view(creator.attribute("type").value()) == "composer") {
            return trim(creator.child_value());
        }
    }
    return {};
}

} // namespace

Score parse_score(const pugi::xml_document& doc) {
    const pugi::xml_node root = doc.document_element();
    const std::string_view kind = root.name();
    if (kind == "score-timewise") {
        throw ChartFileError("a score-timewise MusicXML file: only score-partwise scores are read "
                             "(notation programs write those)");
    }
    if (kind != "score-partwise") {
        throw ChartFileError("not a MusicXML score: its root element is <" + std::string(kind) +
                             ">, not <score-partwise>");
    }
    Score score;
    score.title = trim(root.child("work").child_value("work-title"));
    if (score.title.empty()) {
        score.title = trim(root.child_value("movement-title"));
    }
    score.composer = composer_of(root);
    // Where an id is declared twice, emplace keeps the first. The nodes are handles into the
    // document, which must stay alive while they are used.
    std::map<std::string, pugi::xml_node> declared;
    for (const pugi::xml_node sp : root.child("part-list").children("score-part")) {
        declared.emplace(sp.attribute("id").value(), sp);
    }
    for (const pugi::xml_node xml : root.children("part")) {
        const auto it = declared.find(xml.attribute("id").value());
        const pugi::xml_node sp = it == declared.end() ? pugi::xml_node() : it->second;
        const Instruments instruments = instruments_of(sp);
        Part& part = score.parts.emplace_back();
        part.name = trim(sp.child_value("part-name"));
        // A part on the drum channel is drums too, also where it is written on pitches.
        part.staff = on_percussion_staff(xml);
        // The order matters here: sounding below depends on percussion, and percussion on staff.
        // Channel 9 is the score's channel 10, the General MIDI drum channel.
        part.percussion = part.staff || instruments.channel == 9;
        // A drum part is heard on the drum channel whatever the score says of its instruments.
        part.sounding = part.percussion || instruments.any;
        part.channel = instruments.channel;
        part.program = instruments.program;
        // A new reader for each part keeps divisions, transposition and velocity from leaking into
        // the next. It must not outlive this round, as the next emplace_back may move the parts it
        // refers to.
        PartReader reader(part, instruments);
        for (const pugi::xml_node measure : xml.children("measure")) {
            reader.measure(measure);
        }
    }
    return score;
}

} // namespace tarvelo::notation::score_in
