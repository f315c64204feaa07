#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/file_io.h"
#include "common/midi/smf.h"
#include "tests/chart/song_builder.h"
#include "trainer/chart/chart.h"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

// facts.csv rows by file name: column name to text.
std::map<std::string, std::map<std::string, std::string>> read_facts(const fs::path& csv) {
    std::ifstream in(csv);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> header;
    std::stringstream hs(line);
    for (std::string cell; std::getline(hs, cell, ',');) {
        header.push_back(cell);
    }
    std::map<std::string, std::map<std::string, std::string>> rows;
    while (std::getline(in, line)) {
        std::stringstream ls(line);
        std::map<std::string, std::string> row;
        std::size_t i = 0;
        for (std::string cell; std::getline(ls, cell, ',') && i < header.size(); ++i) {
            row[header[i]] = cell;
        }
        rows[row["file"]] = row;
    }
    return rows;
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ascending(const std::vector<double>& v) {
    return std::is_sorted(v.begin(), v.end());
}

// Every real-world file of the corpus loads and agrees with the independent reference where
// its figures are reliable; every file in bad/ fails with a text for the user.
TEST(Corpus, EveryFileLoadsOrFailsClearly) {
    const fs::path dir = TARVELO_CORPUS_DIR;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    const auto facts = read_facts(dir / "facts.csv");
    int loaded = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".mid") {
            continue;
        }
        const std::string name = path_to_utf8(entry.path().filename());
        SCOPED_TRACE(name);
        midi::MidiFile file;
        MidiChart chart;
        try {
            file = midi::parse_smf(read_file_bytes(entry.path()));
            chart = MidiChart::load_from_file(entry.path());
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        ++loaded;
        testing::expect_same_chart(chart, MidiChart::from_midi_file(file));
        EXPECT_EQ(chart.track_names.size(), file.tracks.size());
        EXPECT_TRUE(std::is_sorted(chart.events.begin(), chart.events.end(),
                                   [](const auto& a, const auto& b) { return a.t < b.t; }));
        EXPECT_TRUE(std::is_sorted(chart.full_events.begin(), chart.full_events.end(),
                                   [](const auto& a, const auto& b) { return a.t < b.t; }));
        EXPECT_TRUE(ascending(chart.beats) && ascending(chart.bars));

        const auto it = facts.find(name);
        if (it == facts.end() || it->second.at("tracks").empty()) {
            continue; // the unknown-chunk file has no reference figures
        }
        const auto& f = it->second;
        std::size_t messages = 0, notes = 0, drums = 0;
        for (const auto& track : file.tracks) {
            messages += track.size();
        }
        for (const TimedMessage& m : chart.full_events) {
            if (m.msg.is_note_on() && m.msg.velocity() > 0) {
                ++notes;
                drums += m.msg.channel() == 9 ? 1 : 0;
            }
        }
        EXPECT_EQ(file.format, std::stoi(f.at("type")));
        EXPECT_EQ(file.tracks.size(), std::stoul(f.at("tracks")));
        EXPECT_EQ(messages, std::stoul(f.at("messages")));
        EXPECT_EQ(notes, std::stoul(f.at("note_on_vel_gt0")));
        EXPECT_EQ(drums, std::stoul(f.at("drum_note_on_ch9")));
        if (std::stoi(f.at("ticks_per_beat")) > 0) { // negative: the reference misread SMPTE
            EXPECT_EQ(chart.tpb, std::stoi(f.at("ticks_per_beat")));
            if (!f.at("length_s").empty()) {
                EXPECT_NEAR(chart.length, std::stod(f.at("length_s")), 0.001);
            }
        }
    }
    EXPECT_GE(loaded, 50);

    for (const auto& entry : fs::directory_iterator(dir / "bad")) {
        SCOPED_TRACE(path_to_utf8(entry.path().filename()));
        std::string parse_error;
        try {
            midi::read_smf(entry.path());
        } catch (const midi::MidiFileError& e) {
            parse_error = e.what();
        }
        try {
            MidiChart::load_from_file(entry.path());
            ADD_FAILURE() << "a malformed file loaded";
        } catch (const midi::MidiFileError& e) {
            EXPECT_GT(std::string(e.what()).size(), 20u);
            EXPECT_EQ(e.what(), parse_error);
        }
    }
}

// A clone of the project alone passes its tests: the corpus lies inside it, every file with
// its source and licence, and nothing the build, the tests or the scripts read lies outside.
TEST(Corpus, LivesInTheProjectWithItsSources) {
    const fs::path source = fs::weakly_canonical(TARVELO_SOURCE_DIR);
    const fs::path dir = fs::weakly_canonical(TARVELO_CORPUS_DIR);
    EXPECT_EQ(*dir.lexically_relative(source).begin(), "tests") << dir;

    const std::string sources = slurp(dir / "SOURCES.md");
    EXPECT_NE(sources.find("## Licences"), std::string::npos);
    const auto facts = read_facts(dir / "facts.csv");
    for (const fs::path& folder : {dir, dir / "bad"}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() != ".mid") {
                continue;
            }
            const std::string name = path_to_utf8(entry.path().filename());
            const bool listed = facts.count(name) != 0 || facts.count("bad/" + name) != 0;
            EXPECT_TRUE(listed) << name;
        }
    }

    const std::string sibling = std::string("../") + "shared"; // split: this file is read too
    std::vector<std::string> outside;
    // Build folders and the repository are not walked: a Wine prefix in a build folder holds
    // links to the whole file system.
    for (auto it = fs::recursive_directory_iterator(source); it != fs::end(it); ++it) {
        const fs::path rel = it->path().lexically_relative(source);
        const std::string top = path_to_utf8(*rel.begin());
        if (top.rfind("build", 0) == 0 || top == ".git") {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file()) {
            continue;
        }
        const auto& entry = *it;
        const std::string name = path_to_utf8(rel.filename());
        const bool read_by_build = name == "CMakeLists.txt" || rel.extension() == ".cmake" ||
                                   rel.extension() == ".sh" || top == ".ci" ||
                                   (top == "tests" && rel.extension() != ".mid");
        if (read_by_build && slurp(entry.path()).find(sibling) != std::string::npos) {
            outside.push_back(path_to_utf8(rel));
        }
    }
    EXPECT_THAT(outside, ::testing::IsEmpty());
}

} // namespace
} // namespace tarvelo
