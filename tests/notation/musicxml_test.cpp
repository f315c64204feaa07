/*
 * Renders the shared small groove through build_score and write_musicxml, then checks the text
 * both as a parsed tree and as raw bytes against a stored reference. Each parsed test gets its own
 * freshly written document, and pugixml's null nodes turn a missing element into an empty string
 * or zero, which then fails the comparison. Expected staff positions, stems and heads come from
 * drum_key, so those checks tie the writer to that table without testing the table's own values.
 */
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "tests/notation/groove.h"
#include "trainer/chart/vocabulary.h"
#include "trainer/notation/drum_key.h"
#include "trainer/notation/musicxml_writer.h"
#include "trainer/notation/score.h"

namespace {

using namespace tarvelo::notation;

std::string groove_musicxml() {
    std::ostringstream out;
    write_musicxml(out, build_score(tarvelo::testing::small_groove()), "Small groove");
    return out.str();
}

std::string text_of(pugi::xml_node node, const char* path) {
    return node.first_element_by_path(path).text().as_string();
}

// root_ is only a handle into doc_ and is valid just as long as the document lives. A failed
// ASSERT in SetUp keeps the test body from running.
class GrooveMusicXml : public ::testing::Test {
  protected:
    void SetUp() override {
        text_ = groove_musicxml();
        ASSERT_TRUE(doc_.load_string(text_.c_str()));
        root_ = doc_.child("score-partwise");
    }
    std::string text_;
    pugi::xml_document doc_;
    pugi::xml_node root_;
};

TEST_F(GrooveMusicXml, DeclaresOnePercussionPartWithAnInstrumentPerDrum) {
    EXPECT_STREQ(root_.attribute("version").value(), "4.0");
    const pugi::xml_node part = root_.first_element_by_path("part-list/score-part");
    EXPECT_STREQ(part.attribute("id").value(), "P1");
    EXPECT_FALSE(part.next_sibling("score-part"));
    std::map<std::string, std::string> names;
    for (const auto inst : part.children("score-instrument")) {
        names[inst.attribute("id").value()] = inst.child_value("instrument-name");
    }
    const std::map<std::string, std::string> want_names = {
        {"P1-I36", "Kick"},     {"P1-I38", "Snare"},   {"P1-I41", "Floor Tom"},
        {"P1-I42", "HH Closed"}, {"P1-I44", "HH Pedal"}, {"P1-I46", "HH Open"},
        {"P1-I48", "Tom 1"},    {"P1-I49", "Crash 1"}};
    // Comparing whole maps catches an extra drum as well as a missing or misnamed one.
    EXPECT_EQ(names, want_names);
    std::map<std::string, int> keys;
    for (const auto midi : part.children("midi-instrument")) {
        EXPECT_STREQ(midi.child_value("midi-channel"), "10");
        keys[midi.attribute("id").value()] = midi.child("midi-unpitched").text().as_int();
    }
    // The size is checked first because operator[] below would insert an absent id with the value
    // 0.
    EXPECT_EQ(keys.size(), 8u);
    EXPECT_EQ(keys["P1-I36"], 37); // one-based, as the format counts keys
    EXPECT_EQ(keys["P1-I46"], 47);
}

TEST_F(GrooveMusicXml, WritesMeasuresOfUnpitchedNotesOnTheDrumKey) {
    const pugi::xml_node part = root_.child("part");
    const auto measures = part.children("measure");
    EXPECT_EQ(std::distance(measures.begin(), measures.end()), 2);
    const pugi::xml_node first = part.child("measure");
    EXPECT_EQ(text_of(first, "attributes/divisions"), std::to_string(DIVISIONS));
    EXPECT_EQ(text_of(first, "attributes/time/beats"), "4");
    EXPECT_EQ(text_of(first, "attributes/time/beat-type"), "4");
    EXPECT_EQ(text_of(first, "attributes/clef/sign"), "percussion");
    EXPECT_STREQ(first.first_element_by_path("direction/sound").attribute("tempo").value(), "120");
    EXPECT_EQ(text_of(first, "direction/direction-type/metronome/per-minute"), "120");

    int notes = 0, accents = 0, ghosts = 0, marked = 0;
    std::map<std::string, int> durations; // per voice, each measure
    for (const auto measure : measures) {
        std::map<std::string, int> in_measure;
        for (const auto n : measure.children("note")) {
            // A chord note sounds with the note before it and adds no time. Rests do take time, so
            // this sum has to come before they are skipped.
            if (!n.child("chord")) {
                in_measure[n.child_value("voice")] += n.child("duration").text().as_int();
            }
            if (n.child("rest")) {
                continue;
            }
            ++notes;
            const std::string id = n.child("instrument").attribute("id").value();
            // Drops the four characters "P1-I", so "P1-I36" gives the zero-based key 36, not the
            // 37 found in midi-unpitched. A shorter id makes substr throw.
            const int key = std::stoi(id.substr(4));
            const DrumKeyEntry& want = drum_key(tarvelo::lane_of(key));
            SCOPED_TRACE(id);
            EXPECT_EQ(text_of(n, "unpitched/display-step"), std::string(1, want.step));
            EXPECT_EQ(text_of(n, "unpitched/display-octave"), std::to_string(want.octave));
            EXPECT_EQ(n.child_value("stem"), std::string(want.stem == Stem::up ? "up" : "down"));
            EXPECT_EQ(n.child_value("voice"), std::string(want.stem == Stem::up ? "1" : "2"));
            const std::string head = n.child_value("notehead");
            // An absent notehead element counts as the normal head.
            EXPECT_EQ(head.empty() ? "normal" : head, notehead_name(want.head));
            accents += n.first_element_by_path("notations/articulations/accent") ? 1 : 0;
            ghosts += n.child("notehead").attribute("parentheses") ? 1 : 0;
            marked += n.attribute("color") ? 1 : 0;
        }
        for (const auto& [voice, sum] : in_measure) {
            EXPECT_EQ(sum, 4 * DIVISIONS) << "voice " << voice;
        }
        // The backup must rewind one full measure, so that the voice after it starts at the
        // barline again.
        EXPECT_EQ(measure.child("backup").child("duration").text().as_int(), 4 * DIVISIONS);
    }
    EXPECT_EQ(notes, 24);
    EXPECT_EQ(accents, 1);
    EXPECT_EQ(ghosts, 1);
    EXPECT_EQ(marked, 1);
}

TEST_F(GrooveMusicXml, BracketsTheTripletAsThreeInTheTimeOfTwo) {
    const pugi::xml_node second = root_.child("part").child("measure").next_sibling("measure");
    pugi::xml_node n = second.child("note");
    // The middle note carries no tuplet mark, and the missing attribute reads as "". The walk
    // takes consecutive note elements, so a chord note among them would shift the later
    // expectations.
    for (const char* tuplet : {"start", "", "stop"}) {
        SCOPED_TRACE(tuplet);
        EXPECT_EQ(text_of(n, "time-modification/actual-notes"), "3");
        EXPECT_EQ(text_of(n, "time-modification/normal-notes"), "2");
        EXPECT_STREQ(n.child_value("type"), "eighth");
        EXPECT_STREQ(n.first_element_by_path("notations/tuplet").attribute("type").value(), tuplet);
        n = n.next_sibling("note");
    }
    EXPECT_FALSE(n.child("time-modification"));
}

TEST(MusicXml, MatchesTheReferenceFileByteForByte) {
    const std::filesystem::path reference =
        std::filesystem::path(TARVELO_FIXTURES_DIR) / "notation" / "small_groove.musicxml";
    // Binary mode keeps line endings untouched. If the file cannot be opened, want stays empty and
    // the comparison fails.
    std::ifstream in(reference, std::ios::binary);
    const std::string want{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string got = groove_musicxml();
    // With the variable set, a differing output replaces the reference. want still holds the old
    // bytes, so that run fails and the next can pass.
    if (got != want && std::getenv("TARVELO_WRITE_REFERENCE") != nullptr) {
        std::ofstream(reference, std::ios::binary) << got;
    }
    EXPECT_EQ(got, want);
}

} // namespace
