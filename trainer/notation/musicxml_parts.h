#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

// What the MusicXML reader takes from a score before it plays it out: each part's measures as
// written (repeats not yet played), with positions in ticks from the measure's start.
namespace tarvelo::notation::score_in {

// Ticks per quarter note of the song a score becomes: divides by 2, 3, 5 and 64ths alike.
inline constexpr int TPB = 960;

struct Note {
    std::int64_t at = 0;     // ticks from the measure's start
    std::int64_t length = 1; // ticks
    int key = 0;             // MIDI note
    int velocity = 100;
    bool tie_start = false; // sounds on into the next note of its key
    bool tie_stop = false;  // continues the previous one: no stroke of its own
};

// How playback goes on from a measure: its repeat barlines, endings and jumps.
struct Playback {
    bool repeat_forward = false;
    int repeat_times = 0;      // a backward repeat: how often the passage is played; 0 none
    std::vector<int> endings;  // the passes this measure belongs to, as an ending
    bool ending_start = false; // an ending begins here
    bool ending_end = false;   // an ending ends here
    // A segno or coda sign here; after this measure, the end (fine), the jump to the coda, back
    // to the segno or to the start.
    bool segno = false;
    bool coda = false;
    bool fine = false;
    bool to_coda = false;
    bool dal_segno = false;
    bool da_capo = false;
};

struct Measure {
    std::int64_t length = 0; // the furthest point its notes reach, in ticks
    std::vector<Note> notes;
    std::vector<std::pair<std::int64_t, double>> tempos; // ticks, quarter notes per minute
    std::optional<std::pair<int, int>> time;             // a time signature set here
    Playback play;
};

struct Part {
    std::string name;
    bool percussion = false;
    bool staff = false;    // written on a percussion staff: notes stand at drum-key places
    bool sounding = false; // has an instrument to play on
    int channel = -1;      // 0-15 as the score asks; -1 where it does not say
    int program = -1;      // 0-127; -1 where the score does not say
    std::vector<Measure> measures;
};

struct Score {
    std::string title;
    std::string composer;
    std::vector<Part> parts;
};

// The whole numbers in a text, each with the character after it ("1-3, 5": 1 '-', 3 ',', 5).
std::vector<std::pair<long, char>> numbers_in(const std::string& text);

// Quarter notes per minute of a tempo mark (a direction): the sound's tempo, else its metronome.
std::optional<double> tempo_of(pugi::xml_node direction);

// A barline's repeat and ending; a sound's da capo, dal segno, fine, segno, coda and to-coda.
void read_barline(Playback& play, pugi::xml_node barline);
void read_jumps(Playback& play, pugi::xml_node sound);

// The measures (their indices) in the order they are played. Throws ChartFileError where the
// repeats play out to more measures than any song has.
std::vector<std::size_t> play_order(const std::vector<Playback>& measures);

// The parts of a score-partwise document. Throws ChartFileError for another document.
Score parse_score(const pugi::xml_document& doc);

// The General MIDI drum key a percussion note is heard on: its instrument's midi-unpitched, else
// the instrument's name, else (on a percussion staff) its place in the drum key. Nothing where
// none tells.
struct DrumInstrument {
    std::optional<int> named; // the drum its instrument-name and instrument-sound stand for
    int unpitched = -1;       // midi-unpitched less one
};
std::optional<int> drum_key_of(const DrumInstrument* instrument, pugi::xml_node note,
                               bool on_staff);

// The drum a name stands for ("Snare", "Bass Drum", "Open Hi-Hat", "drum.tom-tom"), if any.
std::optional<int> drum_key_of_name(const std::string& lower_name);

} // namespace tarvelo::notation::score_in
