#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tarvelo {

class App;
class Canvas;
class Image;

// What the trainer core asks of the window around it: message boxes, the colour chooser,
// images, the modal dialogs and the window itself. The Qt main window implements it; tests
// use a recorder with scripted answers.
class AppHost {
  public:
    virtual ~AppHost() = default;

    // Window: icon (throws std::exception with a text on failure), building the widgets
    // (they show the values of the App under construction and call its actions), the canvas
    // they built, keyboard focus.
    virtual void set_window_icon(const std::filesystem::path& icon) = 0;
    virtual void build_ui(App& app) = 0;
    virtual Canvas& canvas() = 0;
    virtual void focus_main_window() = 0;

    // Modal message boxes.
    virtual void show_info(const std::string& title, const std::string& text) = 0;
    virtual void show_warning(const std::string& title, const std::string& text) = 0;
    virtual void show_error(const std::string& title, const std::string& text) = 0;

    // A PNG image, or nullptr when it cannot be loaded.
    virtual std::shared_ptr<const Image> load_image(const std::filesystem::path& path) = 0;

    // The modal dialogs; each builds itself from the App and calls back into it.
    virtual void run_port_dialog() = 0;
    virtual void run_track_mixer() = 0;
    virtual void run_advanced_dialog() = 0;
    virtual void run_lane_colors_dialog() = 0;

    // Console lines on standard output.
    virtual void console(const std::string& line) = 0;

    // A play-through's result went into the history (windows showing it read it again).
    virtual void result_recorded() {}
    // A song was loaded (windows following the loaded song show it).
    virtual void song_loaded(const std::string& /*name*/) {}
    // A play-through passed the chart's end: its summary is there to show (App::summary()).
    virtual void show_summary() {}

    // Whether a song index brings the song list (App::set_indexed_songs), so that refreshing
    // the list reads only the song folder's names; and the index's background pass, asked for
    // at every refresh.
    virtual bool songs_from_index() const { return false; }
    virtual void rescan_songs() {}
};

} // namespace tarvelo
