#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Small MusicXML scores written by the tests themselves, and the zip archive a compressed score
// is.
namespace tarvelo::testing::score {

// A drum part's declaration with the instruments the tests play: P1-K kick, P1-S snare, P1-H
// closed hi-hat, P1-T high tom, P1-C crash, each with its General MIDI key.
inline std::string drum_part_list(const std::string& id = "P1") {
    std::string out = "<score-part id=\"" + id + "\"><part-name>Drums</part-name>";
    const std::pair<const char*, int> drums[] = {{"K", 36}, {"S", 38}, {"H", 42}, {"T", 48}, {"C", 49}};
    for (const auto& [name, key] : drums) {
        out += "<score-instrument id=\"" + id + "-" + name + "\"><instrument-name>" + name +
               "</instrument-name></score-instrument>";
    }
    for (const auto& [name, key] : drums) {
        out += "<midi-instrument id=\"" + id + "-" + name + "\"><midi-channel>10</midi-channel>"
               "<midi-unpitched>" + std::to_string(key + 1) + "</midi-unpitched></midi-instrument>";
    }
    return out + "</score-part>";
}

// The opening attributes of a part: its divisions and time signature, a percussion clef.
inline std::string opening(int divisions, int beats = 4, int beat_type = 4) {
    return "<attributes><divisions>" + std::to_string(divisions) + "</divisions><time><beats>" +
           std::to_string(beats) + "</beats><beat-type>" + std::to_string(beat_type) +
           "</beat-type></time><clef><sign>percussion</sign></clef></attributes>";
}

// An unpitched note of instrument P1-<drum> lasting `duration` divisions; `inside` is written
// into the note (a tie, notations) and `before` ahead of its pitch (a chord, a grace).
inline std::string hit(char drum, int duration, const std::string& inside = "",
                       const std::string& before = "") {
    return "<note>" + before +
           "<unpitched><display-step>C</display-step><display-octave>5</display-octave>"
           "</unpitched><duration>" + std::to_string(duration) + "</duration><instrument id=\"P1-" +
           std::string(1, drum) + "\"/>" + inside + "</note>";
}

inline std::string rest(int duration) {
    return "<note><rest/><duration>" + std::to_string(duration) + "</duration></note>";
}

inline std::string measure(const std::string& body, const std::string& attributes = "") {
    return "<measure" + attributes + ">" + body + "</measure>";
}

// A score-partwise document: the part-list entries, then the parts (each "<part ...>...</part>").
inline std::string document(const std::string& part_list, const std::string& parts) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\">"
           "<work><work-title>Test score</work-title></work>"
           "<identification><creator type=\"composer\">A. Drummer</creator></identification>"
           "<part-list>" + part_list + "</part-list>" + parts + "</score-partwise>";
}

// A score of one drum part with these measures.
inline std::string drum_score(const std::string& measures) {
    return document(drum_part_list(), "<part id=\"P1\">" + measures + "</part>");
}

struct ZipMember {
    std::string name;
    std::string data;
};

// A zip archive of the members, deflated (or stored), as a notation program writes a .mxl.
std::vector<std::uint8_t> zip_of(const std::vector<ZipMember>& members, bool deflate = true);

// A compressed score: the container naming "score/song.musicxml", and the score there.
std::vector<std::uint8_t> mxl_of(const std::string& xml);

} // namespace tarvelo::testing::score
