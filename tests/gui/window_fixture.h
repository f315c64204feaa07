#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "common/file_io.h"
#include "tests/support/fakes.h"
#include "tests/support/harness.h"
#include "trainer/gui/main_window.h"
#include "trainer/midi_io/output_scheduler.h"
#include "trainer/practice/history_db.h"

namespace tarvelo::testing {

// The main window over a temporary app folder and a practice history there, its boxes shown
// to nobody. The members go in reverse order: the window before the history it writes to.
struct WindowWithHistory {
    TempAppDir dir;
    FakeClock clock;
    FakePorts ports;
    OutputPump output;
    std::unique_ptr<HistoryDb> history;
    std::unique_ptr<MainWindow> window;

    // "snare.mid" in the song folder: one snare at 1.0 s.
    void put_snare_song() {
        std::filesystem::create_directories(dir.dirs().mid_dir);
        write_file_bytes(dir.dirs().mid_dir / "snare.mid", song_of({{1.0, 38}}));
    }
    HistoryDb& open_history() {
        history = std::make_unique<HistoryDb>(dir.path() / "Tarvelo-history.sqlite",
                                              [](const std::string&) {});
        return *history;
    }
    // Opens the history where it is not open yet, then makes, starts and shows the window.
    MainWindow& start_window() {
        if (history == nullptr) {
            open_history();
        }
        window = std::make_unique<MainWindow>(dir.dirs(), clock, ports, history.get(), &output);
        window->box_sink = [](const std::string&, const std::string&, const std::string&) {};
        window->start();
        window->show();
        return *window;
    }
};

} // namespace tarvelo::testing
