#include "tests/support/harness.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "common/file_io.h"
#include "common/midi/smf.h"

#include <gtest/gtest.h>

namespace tarvelo::testing {

Harness::Harness(const std::string& folder_name) : dir(folder_name) {}

App& Harness::start() {
    AppEnv env{dir.dirs(), clock,   scheduler, port_system != nullptr ? *port_system : ports,
               host,       &output, &store};
    env.audio = audio;
    env.prefs = prefs;
    app_ptr = std::make_unique<App>(std::move(env));
    return *app_ptr;
}

void Harness::put_song(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(dir.dirs().mid_dir);
    std::ofstream out(dir.dirs().mid_dir / path_from_utf8(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void Harness::put_settings(const std::string& text) {
    std::ofstream out(dir.path() / "Tarvelo.json", std::ios::binary);
    out << text;
}

std::string Harness::read_settings() const {
    std::ifstream in(dir.path() / "Tarvelo.json", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Harness::load_notes(const std::vector<NoteSpec>& notes, const std::string& name) {
    put_song(name, song_of(notes));
    app().choose_song(name);
    app().load_song();
}

void Harness::tick() {
    constexpr int TICK_MS = 16;
    EXPECT_TRUE(scheduler.run_next_of(TICK_MS)) << "no frame tick pending";
}

void Harness::strike(int note, double ts) {
    app().evq().put(HitEvent{"hit", note, ts});
}

void Harness::click_lanes(const std::set<int>& notes) {
    app().repaint();
    for (int note : notes) {
        const LaneRect r = app().display().lane_hit_regions.at(lane_of(fold_note(note)));
        app().click_canvas((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    }
}

std::vector<std::uint8_t> song_of(const std::vector<NoteSpec>& notes) {
    constexpr double TICKS_PER_SECOND = 960.0; // 480 a quarter note at 120 bpm
    int tracks = 1;
    for (const NoteSpec& n : notes) {
        tracks = std::max(tracks, n.track + 1);
    }
    midi::MidiFile file;
    file.format = 1;
    file.division.ticks_per_quarter = 480;
    for (int track = 0; track < tracks; ++track) {
        std::vector<std::pair<long, int>> at; // absolute tick, note
        for (const NoteSpec& n : notes) {
            if (n.track == track) {
                at.emplace_back(std::lround(n.t * TICKS_PER_SECOND), n.note);
            }
        }
        std::stable_sort(at.begin(), at.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<midi::Message> events;
        long last = 0;
        for (const auto& [tick, note] : at) {
            events.push_back(
                midi::Message::note_on(9, note, 100, static_cast<std::uint32_t>(tick - last)));
            last = tick;
        }
        events.push_back(midi::Message::end_of_track());
        file.tracks.push_back(std::move(events));
    }
    return midi::write_smf(file);
}

} // namespace tarvelo::testing
