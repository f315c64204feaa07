/*
 * Builds the MusicXML document as a pugixml tree in memory and saves it to the stream in one go at
 * the end. A first pass over the score gathers the lanes in use, because the part list that
 * declares their instruments stands before the measures. A second pass goes measure by measure:
 * signature and tempo where the score asks for them, then voice 1, a step back in time, and voice
 * 2. The helpers append children in the order the schema wants, so the order of their calls is the
 * order in the file.
 */
#include "trainer/notation/musicxml_writer.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <set>

#include <pugixml.hpp>

#include "trainer/chart/vocabulary.h"
#include "trainer/notation/drum_key.h"

namespace tarvelo::notation {

namespace {

// Indexed by Element::value, the power of two that divides the whole note: 0 is a whole note, 2 a
// quarter, 4 a sixteenth. The negative value of a whole-measure rest must not reach this table.
constexpr std::array<const char*, 9> VALUE_NAMES = {"whole", "half",  "quarter", "eighth", "16th",
                                                    "32nd",  "64th",  "128th",   "256th"};
constexpr const char* OFF_GRID_COLOR = "#D02020";

// Built from the lane's General MIDI key. The part list and the notes both get their ids here,
// which keeps a note's instrument reference pointing at a declared instrument.
std::string instrument_id(int lane) {
    return "P1-I" + std::to_string(LANE_ORDER[static_cast<std::size_t>(lane)]);
}

// A tempo with at most two decimals, without trailing zeros: the same text everywhere.
std::string tempo_text(double tempo) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", tempo);
    std::string text = buffer;
    // With two decimals printed, the loop stops at the point at the latest, so zeros of the whole
    // part stay: "100.00" becomes "100." and then "100", while "92.50" becomes "92.5".
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

// pugixml copies the string and escapes it when saving, so temporaries and titles with "&" or "<"
// can be passed as they are.
void text_child(pugi::xml_node parent, const char* name, const std::string& value) {
    parent.append_child(name).text().set(value.c_str());
}

void part_list(pugi::xml_node root, const std::set<int>& lanes) {
    pugi::xml_node part = root.append_child("part-list").append_child("score-part");
    part.append_attribute("id") = "P1";
    text_child(part, "part-name", "Drums");
    for (const int lane : lanes) {
        pugi::xml_node inst = part.append_child("score-instrument");
        inst.append_attribute("id") = instrument_id(lane).c_str();
        text_child(inst, "instrument-name", note_label(LANE_ORDER[static_cast<std::size_t>(lane)]));
    }
    // A second loop over the same lanes, since the schema wants the instruments declared before
    // the first midi-instrument.
    for (const int lane : lanes) {
        pugi::xml_node midi = part.append_child("midi-instrument");
        midi.append_attribute("id") = instrument_id(lane).c_str();
        text_child(midi, "midi-channel", "10");
        // MusicXML counts both channels and unpitched keys from 1: the drum channel 9 is written
        // as 10, and key 38 as 39.
        text_child(midi, "midi-unpitched",
                   std::to_string(LANE_ORDER[static_cast<std::size_t>(lane)] + 1));
    }
}

void attributes(pugi::xml_node measure, const Measure& m, bool first) {
    pugi::xml_node attr = measure.append_child("attributes");
    // Divisions, key, clef and staff lines hold for the whole part, so a later change of measure
    // length repeats just the time element. Divisions must come in the first measure, as the
    // durations are counted in them.
    if (first) {
        text_child(attr, "divisions", std::to_string(DIVISIONS));
        text_child(attr.append_child("key"), "fifths", "0");
    }
    pugi::xml_node time = attr.append_child("time");
    text_child(time, "beats", std::to_string(m.beats));
    text_child(time, "beat-type", std::to_string(m.beat_type));
    if (first) {
        pugi::xml_node clef = attr.append_child("clef");
        text_child(clef, "sign", "percussion");
        text_child(attr.append_child("staff-details"), "staff-lines", "5");
    }
}

void tempo(pugi::xml_node measure, const Measure& m) {
    pugi::xml_node direction = measure.append_child("direction");
    direction.append_attribute("placement") = "above";
    pugi::xml_node metronome = direction.append_child("direction-type").append_child("metronome");
    text_child(metronome, "beat-unit", "quarter");
    // The printed mark is rounded to a whole number, while the sound element below keeps the
    // decimals for playback: 92.46 prints as 92 and plays at 92.46.
    text_child(metronome, "per-minute", std::to_string(std::lround(m.tempo)));
    direction.append_child("sound").append_attribute("tempo") = tempo_text(m.tempo).c_str();
}

const char* beam_name(Beam beam) {
    switch (beam) {
    case Beam::begin:
        return "begin";
    case Beam::continued:
        return "continue";
    case Beam::end:
        return "end";
    case Beam::forward_hook:
        return "forward hook";
    case Beam::backward_hook:
        return "backward hook";
    case Beam::none:
        break;
    }
    // Beam::none has no text; note() skips it before asking for a name.
    return nullptr;
}

// Elements inside a bracket carry no mark of their own, just its first and last.
bool bracket_end(const Element& e) {
    return e.tuplet == Tuplet::start || e.tuplet == Tuplet::stop;
}

// The triplet bracket's end that an element starts or stops.
void tuplet_mark(pugi::xml_node notations, const Element& e) {
    pugi::xml_node t = notations.append_child("tuplet");
    t.append_attribute("type") = e.tuplet == Tuplet::start ? "start" : "stop";
    if (e.tuplet == Tuplet::start) {
        t.append_attribute("bracket") = "yes";
    }
}

// One note of an element (or its rest), in the order the format's schema asks for.
void note(pugi::xml_node measure, const Element& e, const WrittenNote* written, bool chord,
          int voice) {
    pugi::xml_node n = measure.append_child("note");
    if (written != nullptr && written->off_grid) {
        n.append_attribute("color") = OFF_GRID_COLOR;
    }
    if (chord) {
        n.append_child("chord");
    }
    // A null note means a rest. A negative value marks the rest of a whole measure, which gets the
    // measure attribute here and no type further down, because its length may match no single note
    // value.
    if (written == nullptr) {
        pugi::xml_node rest = n.append_child("rest");
        if (e.value < 0) {
            rest.append_attribute("measure") = "yes";
        }
    } else {
        const DrumKeyEntry& key = drum_key(written->lane);
        pugi::xml_node unpitched = n.append_child("unpitched");
        text_child(unpitched, "display-step", std::string(1, key.step));
        text_child(unpitched, "display-octave", std::to_string(key.octave));
    }
    text_child(n, "duration", std::to_string(e.duration));
    if (written != nullptr) {
        n.append_child("instrument").append_attribute("id") = instrument_id(written->lane).c_str();
    }
    text_child(n, "voice", std::to_string(voice));
    if (e.value >= 0) {
        text_child(n, "type", VALUE_NAMES.at(static_cast<std::size_t>(e.value)));
    }
    if (e.dotted) {
        n.append_child("dot");
    }
    if (e.triplet) {
        pugi::xml_node mod = n.append_child("time-modification");
        text_child(mod, "actual-notes", "3");
        text_child(mod, "normal-notes", "2");
    }
    if (written == nullptr) {
        if (bracket_end(e)) {
            tuplet_mark(n.append_child("notations"), e); // a rest may open or close the bracket
        }
        // Stem, notehead, beams and accents belong to struck notes, so a rest ends here.
        return;
    }
    text_child(n, "stem", voice == 1 ? "up" : "down");
    const DrumKeyEntry& key = drum_key(written->lane);
    if (key.head != Notehead::normal || written->ghost) {
        pugi::xml_node head = n.append_child("notehead");
        head.text().set(std::string(notehead_name(key.head)).c_str());
        if (written->ghost) {
            head.append_attribute("parentheses") = "yes";
        }
    }
    // A chord shares one beam, written on its first note; the later notes of the chord leave it
    // out.
    if (!chord) {
        int number = 1;
        for (const Beam b : {e.beam, e.beam2}) {
            if (b != Beam::none) {
                pugi::xml_node beam = n.append_child("beam");
                beam.append_attribute("number") = number;
                beam.text().set(beam_name(b));
            }
            // Counted even where a level is absent, so that beam2 is written as number 2 whatever
            // the first beam holds.
            ++number;
        }
    }
    // The bracket is marked once per chord, but an accent belongs to the single drum and may stand
    // on a later chord note too.
    const bool tuplet = !chord && bracket_end(e);
    if (tuplet || written->accent) {
        pugi::xml_node notations = n.append_child("notations");
        if (tuplet) {
            tuplet_mark(notations, e);
        }
        if (written->accent) {
            notations.append_child("articulations").append_child("accent");
        }
    }
}

} // namespace

void write_musicxml(std::ostream& out, const Score& score, const std::string& title) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node doctype = doc.append_child(pugi::node_doctype);
    doctype.set_value("score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
                      "\"http://www.musicxml.org/dtds/partwise.dtd\"");
    pugi::xml_node root = doc.append_child("score-partwise");
    root.append_attribute("version") = "4.0";
    text_child(root.append_child("work"), "work-title", title);
    text_child(root.append_child("identification").append_child("encoding"), "software",
               "Tarvelo");

    // A set, so a lane is declared once and the part list comes out in ascending lane order,
    // however the notes are ordered.
    std::set<int> lanes;
    for (const Measure& m : score.measures) {
        for (const Voice& v : m.voices) {
            for (const Element& e : v.elements) {
                for (const WrittenNote& w : e.notes) {
                    lanes.insert(w.lane);
                }
            }
        }
    }
    part_list(root, lanes);

    pugi::xml_node part = root.append_child("part");
    part.append_attribute("id") = "P1";
    for (const Measure& m : score.measures) {
        pugi::xml_node measure = part.append_child("measure");
        measure.append_attribute("number") = m.number;
        // Compared by address: the loop must run over references into score.measures, not copies.
        const bool first = &m == &score.measures.front();
        if (first || m.show_time) {
            attributes(measure, m, first);
        }
        if (m.show_tempo) {
            tempo(measure, m);
        }
        for (int v = 0; v < 2; ++v) {
            if (v == 1) {
                // Voice 1 has moved the time position to the measure's end; this brings it back to
                // the start for voice 2. It works because the elements of a voice add up to
                // m.duration, rests included.
                text_child(measure.append_child("backup"), "duration", std::to_string(m.duration));
            }
            for (const Element& e : m.voices[static_cast<std::size_t>(v)].elements) {
                if (e.notes.empty()) {
                    note(measure, e, nullptr, false, v + 1);
                    continue;
                }
                for (std::size_t i = 0; i < e.notes.size(); ++i) {
                    // The first note advances the time by the element's duration; the others are
                    // marked as chord notes and sound together with it.
                    note(measure, e, &e.notes[i], i > 0, v + 1);
                }
            }
        }
    }
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
}

} // namespace tarvelo::notation
