#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/play/play_helpers.h"
#include "tests/support/fakes.h"
#include "trainer/app/app.h"

namespace tarvelo::testing {

// An App over fakes in a temporary folder, driven through the door its windows use. Settings,
// songs and icons can be placed in the folder before start() builds the App.
struct Harness {
    // The application folder is `folder_name` (UTF-8) in a fresh temporary folder, or that folder.
    explicit Harness(const std::string& folder_name = "");
    App& start();
    App& app() { return *app_ptr; }
    // Writes bytes as mid/<name>.
    void put_song(const std::string& name, const std::vector<std::uint8_t>& bytes);
    void put_settings(const std::string& text);
    std::string read_settings() const;

    // Writes a song of these notes (channel 9, at 120 bpm) as mid/<name>, chooses it and loads it.
    void load_notes(const std::vector<NoteSpec>& notes, const std::string& name = "notes.mid");
    // The frame tick that is due, run by the timers as the program runs it.
    void tick();
    // The song events due at the clock's reading now, sent as the output thread sends them.
    void pump() { output.pump(); }
    // A stroke of `note` taken at clock reading `ts`, put into the queue as a source puts it.
    void strike(int note, double ts);
    // Clicks the lanes of these notes on the highway as last drawn (drawing it first).
    void click_lanes(const std::set<int>& notes);
    // The play position up to which song events have been handled.
    double last_cur() const { return app_ptr->rig().output_scheduler.router().last_cur; }

    TempAppDir dir;
    FakeClock clock;
    ManualScheduler scheduler;
    FakePorts ports;
    RecordingHost host;
    MemoryStore store;
    OutputPump output;
    // Set before start(): the MIDI ports the App sees (none: `ports`), its own audio and the
    // preferences (none: without them).
    MidiPorts* port_system = nullptr;
    OwnAudio* audio = nullptr;
    JsonStore* prefs = nullptr;
    std::unique_ptr<App> app_ptr;
};

// The bytes of a format-1 song holding the notes as note-ons on channel 9, one track per track
// index, at 120 bpm and 480 ticks per quarter note.
std::vector<std::uint8_t> song_of(const std::vector<NoteSpec>& notes);

} // namespace tarvelo::testing
