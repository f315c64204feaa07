#include "trainer/gui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "common/file_io.h"
#include "trainer/display/highway_view.h"
#include "trainer/display/qt_image.h"
#include "trainer/gui/app_icon.h"
#include "trainer/gui/canvas_widget.h"
#include "trainer/gui/chart_menus.h"
#include "trainer/gui/coach_menu.h"
#include "trainer/gui/field_label.h"
#include "trainer/gui/history_window.h"
#include "trainer/gui/kit_window.h"
#include "trainer/gui/loop_panel.h"
#include "trainer/gui/ports_dialog.h"
#include "trainer/gui/settings_dialogs.h"
#include "trainer/gui/song_browser.h"
#include "trainer/gui/song_library.h"
#include "trainer/gui/text_spin_box.h"
#include "trainer/gui/timing_window.h"
#include "trainer/practice/history_db.h"

namespace tarvelo {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

int char_width(const QWidget* w, int chars) {
    return QFontMetrics(w->font()).horizontalAdvance(QLatin1Char('0')) * chars;
}

} // namespace

void QtScheduler::call_later(int ms, std::function<void()> fn) {
    QTimer::singleShot(ms, context_, std::move(fn));
}

MainWindow::MainWindow(AppDirs dirs, Clock& clock, MidiPorts& ports, HistoryDb* history,
                       OutputPump* pump, Scheduler* timers, QWidget* parent)
    : QMainWindow(parent), dirs_(std::move(dirs)), clock_(clock), ports_(ports), pump_(pump),
      qt_timers_(this), timers_(timers != nullptr ? *timers : qt_timers_), history_(history) {
    setWindowTitle(QStringLiteral("Tarvelo 0.6"));
    resize(1280, 760);
    setMinimumSize(1000, 680);
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    // The practice windows read the App: they go first.
    delete timing_window_;
    delete history_window_;
    delete loop_panel_;
    delete kit_window_;
    delete song_browser_;
    // A scan that runs ends before the App it hands songs to goes.
    delete song_library_;
    song_library_ = nullptr;
    // The widgets go first, while the values they are bound to still exist; then the App, which
    // joins the simulator worker and closes MIDI In.
    delete takeCentralWidget();
    app_.reset();
    ui_app_ = nullptr;
}

void MainWindow::start() {
    AppEnv env{dirs_, clock_, timers_, ports_, *this, pump_, history_};
    env.audio = own_audio();
    env.prefs = own_.prefs;
    env.output_thread_start = own_.output_thread_start;
    start_song_library();
    app_ = std::make_unique<App>(std::move(env));
    offer_calibration();
}

void MainWindow::set_window_icon(const std::filesystem::path& icon) {
    QImageReader reader(qs(path_to_utf8(icon)));
    const QImage image = reader.read();
    if (image.isNull()) {
        throw std::runtime_error(reader.errorString().toStdString() + ": " + path_to_utf8(icon));
    }
    setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

void MainWindow::build_ui(App& app) {
    ui_app_ = &app;
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(build_toolbar());

    auto* frame = new QWidget(central);
    auto* frame_layout = new QVBoxLayout(frame);
    frame_layout->setContentsMargins(8, 8, 8, 8);
    canvas_ = new CanvasWidget(frame);
    canvas_->on_resize = [this] { ui_app_->repaint(); };
    canvas_->on_left_press = [this](int x, int y) { ui_app_->click_canvas(x, y); };
    canvas_->on_right_drag = [this](int x0, int y0, int x1, int y1, bool done) {
        ui_app_->drag_section(x0, y0, x1, y1, done);
    };
    frame_layout->addWidget(canvas_);
    column->addWidget(frame, 1);

    status_label_ = new QLabel(central);
    stats_label_ = new QLabel(central);
    for (QLabel* label : {status_label_, stats_label_}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setTextFormat(Qt::PlainText);
        column->addWidget(label);
    }
    bind_label(app.fields().status_var, status_label_);
    bind_label(app.fields().stats_var, stats_label_);
    setCentralWidget(central);

    build_menu();

    // Keys of the whole window: an application-wide filter sees them before the focus widget.
    qApp->installEventFilter(this);
}

QWidget* MainWindow::build_toolbar() {
    const WindowFields& fields = ui_app_->fields();
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(0);
    auto add = [row](QWidget* w, int left, int right) {
        if (left > 0) {
            row->addSpacing(left);
        }
        row->addWidget(w);
        if (right > 0) {
            row->addSpacing(right);
        }
    };

    add(new QLabel(QStringLiteral("Song:"), bar), 0, 0);

    mid_box_ = new QComboBox(bar);
    mid_box_->setEditable(true); // shows a chosen name that is not (or no longer) listed
    mid_box_->lineEdit()->setReadOnly(true);
    mid_box_->setInsertPolicy(QComboBox::NoInsert);
    mid_box_->setFixedWidth(char_width(mid_box_, 40) + 30);
    add(mid_box_, 6, 6);
    // The box shows each song by its text; the App knows it by its key.
    auto show_chosen = [this](const std::string& key) {
        const QSignalBlocker block(mid_box_);
        const auto& keys = ui_app_->fields().song_keys;
        const auto at = std::find(keys.begin(), keys.end(), key);
        const int index = at != keys.end() ? static_cast<int>(at - keys.begin()) : -1;
        if (index >= 0 && index < mid_box_->count()) {
            mid_box_->setCurrentIndex(index);
            mid_box_->setEditText(mid_box_->itemText(index));
        } else {
            mid_box_->setEditText(qs(key));
        }
    };
    fields.mid_choices.on_change([this, show_chosen](const std::vector<std::string>& texts) {
        {
            const QSignalBlocker block(mid_box_);
            mid_box_->clear();
            for (const auto& t : texts) {
                mid_box_->addItem(qs(t));
            }
        }
        // The chosen song keeps its place, shown by its new text.
        show_chosen(ui_app_->fields().mid_var.get());
    });
    fields.mid_var.on_change(show_chosen);
    connect(mid_box_, &QComboBox::activated, this, [this](int index) {
        const auto& keys = ui_app_->fields().song_keys;
        const auto at = static_cast<std::size_t>(index);
        ui_app_->choose_song(at < keys.size() ? keys[at] : mid_box_->itemText(index).toStdString());
        mid_box_->setEditText(mid_box_->itemText(index));
    });

    refresh_btn_ = new QPushButton(QStringLiteral("\U0001F504"), bar);
    refresh_btn_->setFixedWidth(char_width(refresh_btn_, 3) + 16);
    connect(refresh_btn_, &QPushButton::clicked, this, [this] { ui_app_->refresh_songs(); });
    add(refresh_btn_, 0, 0);

    songs_btn_ = new QPushButton(QStringLiteral("Songs\u2026"), bar);
    connect(songs_btn_, &QPushButton::clicked, this, [this] { open_song_browser(); });
    add(songs_btn_, 4, 0);
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] { open_song_browser(); });

    load_btn_ = new QPushButton(QStringLiteral("Load"), bar);
    connect(load_btn_, &QPushButton::clicked, this, [this] { ui_app_->load_song(); });
    add(load_btn_, 4, 16);

    add(new QLabel(QStringLiteral("Tempo %"), bar), 0, 0);
    tempo_box_ = new TextSpinBox(fields.tempo_var.bound_text(), 50, 200, 1, 0, bar);
    tempo_box_->set_width_chars(5);
    tempo_box_->on_text = [this](const std::string& t) { ui_app_->type_into(Field::tempo, t); };
    tempo_box_->on_step = [this](const std::string& t) { ui_app_->step(Field::tempo, t); };
    add(tempo_box_, 4, 12);

    play_btn_ = new QPushButton(qs(fields.play_btn_text.get()), bar);
    fields.play_btn_text.on_change([this](const std::string& t) { play_btn_->setText(qs(t)); });
    connect(play_btn_, &QPushButton::clicked, this, [this] { ui_app_->press_play(); });
    add(play_btn_, 0, 8);

    sound_box_ = new QCheckBox(QStringLiteral("Sound"), bar);
    bind_flag(ui_app_->rig().output(PortRole::audio_out).on, sound_box_);
    // Every change of state counts, however it comes (mouse, keyboard, a screen reader's
    // action); the program's own changes reach the box with its signals blocked.
    connect(sound_box_, &QCheckBox::toggled, this, [this](bool on) { ui_app_->switch_sound(on); });
    add(sound_box_, 0, 16);

    // One radio button per view, in the table's order.
    auto* group = new QButtonGroup(bar);
    for (const HighwayView* view : highway_views()) {
        if (!view->on_view_switch()) {
            continue;
        }
        const std::string name(view->name());
        auto* button = new QRadioButton(qs(name), bar);
        group->addButton(button);
        connect(button, &QRadioButton::toggled, this, [this, name](bool on) {
            if (on) {
                ui_app_->choose_view(name);
            }
        });
        add(button, view_btns_.empty() ? 0 : 4, 0);
        view_btns_.emplace_back(name, button);
    }
    auto show_view = [this](const std::string& mode) {
        for (const auto& [name, button] : view_btns_) {
            const QSignalBlocker blocker(button);
            button->setChecked(mode == name);
        }
    };
    show_view(fields.view_mode.get());
    fields.view_mode.on_change(show_view);

    row->addStretch(1);
    return bar;
}

QRadioButton* MainWindow::view_button(const std::string& name) const {
    for (const auto& [view, button] : view_btns_) {
        if (view == name) {
            return button;
        }
    }
    return nullptr;
}

void MainWindow::build_menu() {
    const App& app = *ui_app_;
    config_menu_ = menuBar()->addMenu(QStringLiteral("Config"));
    config_menu_->setTearOffEnabled(false);
    config_menu_->addAction(QStringLiteral("MIDI-Ports\u2026"), this,
                            [this] { ui_app_->open_port_dialog(); });
    config_menu_->addAction(QStringLiteral("Tracks\u2026"), this,
                            [this] { ui_app_->open_track_mixer(); });
    config_menu_->addSeparator();
    config_menu_->addAction(QStringLiteral("Further settings"), this,
                            [this] { ui_app_->open_advanced_dialog(); });
    config_menu_->addAction(QStringLiteral("Lane-colors\u2026"), this,
                            [this] { ui_app_->open_lane_colors_dialog(); });

    QAction* led = config_menu_->addAction(QStringLiteral("LED active"));
    bind_flag(app.rig().output(PortRole::led_out).on, led);
    connect(led, &QAction::toggled, this, [this](bool on) { ui_app_->switch_led(on); });

    QAction* affects = config_menu_->addAction(QStringLiteral("Lane-mute affects LED"));
    bind_flag(app.fields().lane_mute_affects_led, affects);
    connect(affects, &QAction::toggled, this,
            [this](bool on) { ui_app_->switch_lane_mute_affects_led(on); });

    QAction* sim = config_menu_->addAction(QStringLiteral("Simulator"));
    bind_flag(app.fields().sim_var, sim);
    connect(sim, &QAction::toggled, this, [this](bool on) { ui_app_->switch_simulator(on); });
    // Additions follow the specified entries.
    config_menu_->addSeparator();
    // Beside "Kit…": both set the trainer up for the drummer's kit.
    config_menu_->addAction(QStringLiteral("Calibrate\u2026"), this,
                            [this] { open_calibration_window(); });
    config_menu_->addAction(QStringLiteral("Kit\u2026"), this, [this] { open_kit_window(); });
    build_own_audio_menu(app);

    practice_menu_ = menuBar()->addMenu(QStringLiteral("Practice"));
    practice_menu_->setTearOffEnabled(false);
    practice_menu_->addAction(QStringLiteral("Timing\u2026"), this,
                              [this] { open_timing_window(); });
    practice_menu_->addAction(QStringLiteral("History\u2026"), this,
                              [this] { open_history_window(); });
    practice_menu_->addAction(QStringLiteral("Loop\u2026"), this, [this] { open_loop_panel(); });
    build_coach_menu(practice_menu_, *ui_app_);
    build_coach_menus();

    build_chart_menus(menuBar(), *ui_app_);
}

void MainWindow::bind_flag(const BoundFlag& flag, QCheckBox* box) {
    box->setChecked(flag.get());
    flag.on_change([box](bool on) {
        const QSignalBlocker block(box);
        box->setChecked(on);
    });
}

void MainWindow::bind_flag(const BoundFlag& flag, QAction* action) {
    action->setCheckable(true);
    action->setChecked(flag.get());
    flag.on_change([action](bool on) {
        const QSignalBlocker block(action);
        action->setChecked(on);
    });
}

void MainWindow::bind_label(const BoundString& text, QLabel* label) {
    label->setText(qs(text.get()));
    text.on_change([label](const std::string& t) {
        const QString q = QString::fromStdString(t);
        if (label->text() != q) {
            label->setText(q);
        }
    });
}

Canvas& MainWindow::canvas() {
    return *canvas_;
}

void MainWindow::focus_main_window() {
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void MainWindow::show_box(const std::string& kind, const std::string& title,
                          const std::string& text) {
    if (box_sink) {
        box_sink(kind, title, text);
        return;
    }
    QMessageBox::Icon icon = kind == "error"     ? QMessageBox::Critical
                             : kind == "warning" ? QMessageBox::Warning
                                                 : QMessageBox::Information;
    QMessageBox box(icon, qs(title), qs(text), QMessageBox::Ok, this);
    box.exec();
}

void MainWindow::show_info(const std::string& title, const std::string& text) {
    show_box("info", title, text);
}
void MainWindow::show_warning(const std::string& title, const std::string& text) {
    show_box("warning", title, text);
}
void MainWindow::show_error(const std::string& title, const std::string& text) {
    show_box("error", title, text);
}

std::shared_ptr<const Image> MainWindow::load_image(const std::filesystem::path& path) {
    return load_png_image(path);
}

void MainWindow::run_port_dialog() {
    run_ports_dialog(this, *ui_app_);
}
void MainWindow::run_track_mixer() {
    tarvelo::run_track_mixer(this, *ui_app_);
}
void MainWindow::run_advanced_dialog() {
    tarvelo::run_advanced_dialog(this, *ui_app_);
}
void MainWindow::run_lane_colors_dialog() {
    tarvelo::run_lane_colors_dialog(this, *ui_app_);
}

void MainWindow::console(const std::string& line) {
    std::cout << line << std::endl;
}

void MainWindow::open_timing_window() {
    if (timing_window_ == nullptr) {
        timing_window_ = new TimingWindow(*ui_app_, this);
    }
    present(timing_window_);
}

void MainWindow::open_history_window() {
    if (history_ == nullptr) {
        show_info("History", "No practice history is kept in this run.");
        return;
    }
    if (history_window_ == nullptr) {
        history_window_ = new HistoryWindow(*history_, ui_app_->song().loaded_song, this);
        apply_icon(history_window_, ui_app_->fields().app_icon);
    } else if (history_behind_) {
        history_window_->refresh();
    }
    history_behind_ = false;
    present(history_window_);
}

void MainWindow::open_kit_window() {
    if (kit_window_ == nullptr) {
        kit_window_ = new KitWindow(*ui_app_, this);
    }
    present(kit_window_);
}

void MainWindow::open_loop_panel() {
    if (loop_panel_ == nullptr) {
        loop_panel_ = new LoopPanel(*ui_app_, this);
    }
    present(loop_panel_);
}

// A closed History window reads the history again when it opens, not after every pass.
void MainWindow::result_recorded() {
    stats_behind_ = true;
    if (song_browser_ != nullptr && song_browser_->isVisible()) {
        read_play_stats();
    }
    if (history_window_ == nullptr) {
        return;
    }
    if (history_window_->isVisible()) {
        history_window_->refresh();
    } else {
        history_behind_ = true;
    }
}

void MainWindow::song_loaded(const std::string& name) {
    if (history_window_ != nullptr) {
        history_window_->show_song(name);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || ui_app_ == nullptr) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this) {
        return false; // a dialog or another window
    }
    // A key the first receiver ignores travels on to its parents, and the filter sees it again
    // for each of them; act on it once, at its first receiver.
    QWidget* first = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : this;
    if (widget != first) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Space) {
        if (!key->isAutoRepeat()) {
            ui_app_->press_space();
        }
        return true; // the space key goes to the toggle only
    }
    if (!key->isAutoRepeat()) {
        ui_app_->keyboard()._on_key_hit(key->text().toStdString());
    }
    return false;
}

} // namespace tarvelo
