#pragma once

#include <QMainWindow>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "trainer/app/app.h"

class QComboBox;
class QLabel;
class QPushButton;
class QCheckBox;
class QRadioButton;
class QAction;
class QMenu;

namespace tarvelo {

class CalibrationWindow;
class CanvasWidget;
class HistoryDb;
class HistoryWindow;
class KitWindow;
class LoopPanel;
class SummaryPanel;
class SongBrowser;
class SongLibrary;
class TimingWindow;
class WeakSpotsWindow;
class TextSpinBox;
class TrainerAudio;

// The trainer's own audio and what goes with it, handed to the window before start(). A build
// without the own audio hands over the preferences alone.
struct OwnAudioParts {
    TrainerAudio* audio = nullptr;
    JsonStore* prefs = nullptr;
    std::function<void()> output_thread_start = {}; // first thing on the output scheduler's thread
};

// Timers on the Qt event thread.
class QtScheduler final : public Scheduler {
  public:
    explicit QtScheduler(QObject* context) : context_(context) {}
    void call_later(int ms, std::function<void()> fn) override;

  private:
    QObject* context_;
};

// The trainer's main window: builds the widgets that show the App's values, turns what the user
// does into the App's actions, and shows what the App asks for (boxes, dialogs).
class MainWindow final : public QMainWindow, public AppHost {
    Q_OBJECT
  public:
    // history: the practice history the results go to, with the stroke latency correction and
    // the loop settings; none: practice keeps nothing.
    // pump: none, the program sends song events on their own thread; tests over a settable
    // clock turn a pump.
    // timers: none, Qt's; a program that draws pictures at chosen times runs its own.
    MainWindow(AppDirs dirs, Clock& clock, MidiPorts& ports, HistoryDb* history = nullptr,
               OutputPump* pump = nullptr, Scheduler* timers = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The own audio: its menu entries and windows; none, songs play over MIDI only.
    void set_own_audio(OwnAudioParts parts) { own_ = std::move(parts); }
    // Runs the App's start-up (which builds the widgets through build_ui()).
    void start();
    App& app() { return *app_; }

    // AppHost
    void set_window_icon(const std::filesystem::path& icon) override;
    void build_ui(App& app) override;
    Canvas& canvas() override;
    void focus_main_window() override;
    void show_info(const std::string& title, const std::string& text) override;
    void show_warning(const std::string& title, const std::string& text) override;
    void show_error(const std::string& title, const std::string& text) override;
    std::shared_ptr<const Image> load_image(const std::filesystem::path& path) override;
    void run_port_dialog() override;
    void run_track_mixer() override;
    void run_advanced_dialog() override;
    void run_lane_colors_dialog() override;
    void console(const std::string& line) override;
    void result_recorded() override;
    void song_loaded(const std::string& name) override;
    bool songs_from_index() const override;
    void rescan_songs() override;

    // "Songs…" beside the song box, or Ctrl+F: the song browser (nullptr until first opened).
    void open_song_browser();
    SongBrowser* song_browser() const { return song_browser_; }
    QPushButton* songs_button() const { return songs_btn_; }

    // The practice windows, opened from the "Practice" menu (nullptr until first opened).
    void open_timing_window();
    void open_history_window();
    void open_loop_panel();
    // "Synthesizer…" and "Audio…" of the "Config" menu, modal (nothing without the own audio).
    void open_synth_dialog();
    void open_song_audio_dialog();
    LoopPanel* loop_panel() const { return loop_panel_; }
    TimingWindow* timing_window() const { return timing_window_; }
    HistoryWindow* history_window() const { return history_window_; }
    QMenu* practice_menu() const { return practice_menu_; }
    // The coach's windows: "Weak spots" (Practice menu), "Calibrate…" (Config menu) and the
    // results at the chart's end (nullptr until first opened).
    void open_weak_spots_window();
    void open_calibration_window();
    void show_summary() override;
    WeakSpotsWindow* weak_spots_window() const { return weak_spots_window_; }
    CalibrationWindow* calibration_window() const { return calibration_window_; }
    SummaryPanel* summary_panel() const { return summary_panel_; }
    // The program offers the calibration at a first start; windows made by tests do not.
    void offer_calibration_at_first_start(bool on) { offer_calibration_ = on; }
    // The Kit window, opened by "Kit…" in the Config menu (nullptr until first opened).
    void open_kit_window();
    KitWindow* kit_window() const { return kit_window_; }

    // The widgets, for tests and screenshots.
    QComboBox* song_box() const { return mid_box_; }
    QPushButton* refresh_button() const { return refresh_btn_; }
    QPushButton* load_button() const { return load_btn_; }
    TextSpinBox* tempo_box() const { return tempo_box_; }
    QPushButton* play_button() const { return play_btn_; }
    QCheckBox* sound_box() const { return sound_box_; }
    // The view switch's button of the view named so; nullptr for a name no view has.
    QRadioButton* view_button(const std::string& name) const;
    QMenu* config_menu() const { return config_menu_; }
    QLabel* status_label() const { return status_label_; }
    QLabel* stats_label() const { return stats_label_; }
    CanvasWidget* canvas_widget() const { return canvas_; }

    // Boxes go to this function instead of a real message box when it is set (tests).
    std::function<void(const std::string& kind, const std::string& title, const std::string& text)>
        box_sink;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* build_toolbar();
    void build_menu();
    // The coach's entries in the Practice menu.
    void build_coach_menus();
    // After the App's start-up: the calibration offered where this is a first start.
    void offer_calibration();
    // "Hear the kit", "Synthesizer…", "Audio…", where the trainer has its own audio.
    void build_own_audio_menu(const App& app);
    // The own audio as the App sees it; none where it was not handed over or not built.
    OwnAudio* own_audio() const;
    void bind_flag(const BoundFlag& flag, QCheckBox* box);
    void bind_flag(const BoundFlag& flag, QAction* action);
    void bind_label(const BoundString& text, QLabel* label);
    void show_box(const std::string& kind, const std::string& title, const std::string& text);
    void start_song_library();
    // The browser's figures from the practice history, read again where results came since.
    void read_play_stats();

    AppDirs dirs_;
    Clock& clock_;
    MidiPorts& ports_;
    OutputPump* pump_;
    QtScheduler qt_timers_;
    Scheduler& timers_;
    OwnAudioParts own_;
    std::unique_ptr<App> app_;
    App* ui_app_ = nullptr; // the App the widgets are bound to, known from build_ui on

    QComboBox* mid_box_ = nullptr;
    QPushButton* refresh_btn_ = nullptr;
    QPushButton* load_btn_ = nullptr;
    QPushButton* songs_btn_ = nullptr;
    SongLibrary* song_library_ = nullptr;
    SongBrowser* song_browser_ = nullptr;
    bool stats_behind_ = false; // results recorded since the browser read the history
    TextSpinBox* tempo_box_ = nullptr;
    QPushButton* play_btn_ = nullptr;
    QCheckBox* sound_box_ = nullptr;
    std::vector<std::pair<std::string, QRadioButton*>> view_btns_; // by view name
    QMenu* config_menu_ = nullptr;
    QMenu* practice_menu_ = nullptr;
    HistoryDb* history_ = nullptr;
    TimingWindow* timing_window_ = nullptr;
    HistoryWindow* history_window_ = nullptr;
    bool history_behind_ = false; // results recorded while the History window was closed
    LoopPanel* loop_panel_ = nullptr;
    KitWindow* kit_window_ = nullptr;
    WeakSpotsWindow* weak_spots_window_ = nullptr;
    CalibrationWindow* calibration_window_ = nullptr;
    SummaryPanel* summary_panel_ = nullptr;
    bool offer_calibration_ = false;
    QLabel* status_label_ = nullptr;
    QLabel* stats_label_ = nullptr;
    CanvasWidget* canvas_ = nullptr;
};

} // namespace tarvelo
