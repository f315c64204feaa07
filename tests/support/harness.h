#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/fakes.h"
#include "trainer/app/app.h"

namespace tarvelo::testing {

// An App over fakes in a temporary folder. Settings, songs and icons can be placed in the
// folder before start() builds the App.
struct Harness {
    // The application folder is `folder_name` (UTF-8) in a fresh temporary folder, or that folder.
    explicit Harness(const std::string& folder_name = "");
    App& start();
    App& app() { return *app_ptr; }
    // Writes bytes as mid/<name>.
    void put_song(const std::string& name, const std::vector<std::uint8_t>& bytes);
    void put_settings(const std::string& text);
    std::string read_settings() const;

    TempAppDir dir;
    FakeClock clock;
    ManualScheduler scheduler;
    FakePorts ports;
    RecordingHost host;
    MemoryStore store;
    std::unique_ptr<App> app_ptr;
};

} // namespace tarvelo::testing
