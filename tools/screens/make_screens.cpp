// Draws the README's pictures of the trainer offscreen: both highway views with a play-through
// under way, the Timing, History and Loop windows, the Tracks dialog and the own audio's
// Synthesizer and Audio windows (rendered to memory, no device), over a seeded groove and a
// practice history of earlier play-throughs; then a song folder in the text chart format
// loaded from the song list, with the Difficulty and View menus and "Show dynamics" on. A fixed
// seed and a settable clock make every run draw the same pictures. Last, the notation view of
// a corpus song and of the song folder, and the groove as a MusicXML score in the song folder,
// loaded and played.
//   tarvelo-screens OUTPUT_FOLDER
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <vector>

#include "common/app_dirs.h"
#include "common/file_io.h"
#include "groovegen/groove_writer.h"
#include "trainer/audio/device/offline_audio_output.h"
#include "trainer/audio/synth/synth_ports.h"
#include "trainer/audio/synth/synth_prefs.h"
#include "trainer/audio/trainer_audio.h"
#include "trainer/gui/coach_windows.h"
#include "trainer/gui/history_window.h"
#include "trainer/gui/kit_window.h"
#include "trainer/gui/loop_panel.h"
#include "trainer/gui/main_window.h"
#ifdef TARVELO_HAVE_NOTATION
#include "trainer/gui/notation_files.h"
#endif
#include "trainer/gui/own_audio_dialogs.h"
#include "trainer/gui/settings_dialogs.h"
#include "trainer/gui/song_browser.h"
#include "trainer/gui/timing_window.h"
#include "trainer/midi_io/rtmidi_ports.h"
#include "trainer/practice/history_db.h"
#ifdef TARVELO_HAVE_MUSICXML
#include "trainer/notation/musicxml_writer.h"
#include "trainer/notation/score.h"
#endif

namespace tarvelo {
namespace {

class SettableClock final : public Clock {
  public:
    double now() const override { return t; }
    double t = 1000.0;
};

// Timers that run when the pictures want them: the frame tick and the countdown draw at the
// clock's reading of the moment a picture chooses, and nothing moves between two pictures.
class PictureTimers final : public Scheduler {
  public:
    void call_later(int, std::function<void()> fn) override { pending_.push_back(std::move(fn)); }
    // Runs every pending timer once; what they schedule waits for the next turn.
    void run() {
        std::vector<std::function<void()>> due;
        due.swap(pending_);
        for (auto& fn : due) {
            fn();
        }
    }

  private:
    std::vector<std::function<void()>> pending_;
};

void save(QWidget* widget, const std::filesystem::path& folder, const char* name) {
    QApplication::processEvents();
    const std::filesystem::path file = folder / name;
    if (!widget->grab().save(QString::fromStdString(path_to_utf8(file)))) {
        std::fprintf(stderr, "could not write %s\n", path_to_utf8(file).c_str());
    }
}

// Plays the notes from chart time `from` to `until` with the given timing: kicks around
// `kick_late`, snares around `snare_late`, everything else on time give or take the spread; one
// in `skip` notes left unplayed. Then the clock stands where the picture looks: at `view_at`.
struct Strokes {
    double kick_late = 0.0;
    double snare_late = 0.0;
    double spread = 0.0;
    int skip = 0;
};
void play(App& app, SettableClock& clock, PictureTimers& timers, std::mt19937& rng,
          const Strokes& how, double from, double until, double view_at) {
    // A spread of 0 plays exactly on time (the distribution takes no zero spread).
    std::normal_distribution<double> wobble(0.0, how.spread > 0.0 ? how.spread : 1.0);
    const double wobbles = how.spread > 0.0 ? 1.0 : 0.0;
    int n = 0;
    for (const NoteEvent& ev : app.song().chart->events) {
        if (ev.t < from || ev.t > until) {
            continue;
        }
        if (how.skip > 0 && ++n % how.skip == 0) {
            continue;
        }
        const double late = ev.note == 36 ? how.kick_late : ev.note == 38 ? how.snare_late : 0.0;
        app.evq().put(
            HitEvent{"hit", ev.note, *app.timing().clock_at(ev.t + late + wobbles * wobble(rng))});
    }
    clock.t = *app.timing().clock_at(view_at);
    timers.run();
}

// A silent 16-bit mono WAV file: a recording beside the song for the Audio window.
void write_silence(const std::filesystem::path& path, int frames) {
    const auto u32 = [](std::ofstream& o, std::uint32_t v) {
        o.write(reinterpret_cast<const char*>(&v), 4);
    };
    const auto u16 = [](std::ofstream& o, std::uint16_t v) {
        o.write(reinterpret_cast<const char*>(&v), 2);
    };
    constexpr std::uint32_t RATE = 44100;
    std::ofstream o(path, std::ios::binary);
    o << "RIFF";
    u32(o, 36 + 2 * frames);
    o << "WAVEfmt ";
    u32(o, 16);
    u16(o, 1); // PCM
    u16(o, 1); // mono
    u32(o, RATE);
    u32(o, RATE * 2);
    u16(o, 2);
    u16(o, 16);
    o << "data";
    u32(o, 2 * frames);
    o << std::string(2 * static_cast<std::size_t>(frames), '\0');
}

// A song folder of the text chart format: eight bars of a rock beat (kick on one and three,
// snare on two and four, four accented with a ghost note a sixteenth before it, closed hi-hat
// eighths, a crash on the first beat) at 120 bpm, with its song.ini and a second of silence as
// its audio.
void write_chart_folder(const std::filesystem::path& folder, bool cymbal_markers = true) {
    std::filesystem::create_directories(folder);
    constexpr int EIGHTH = 96; // ticks at 192 per quarter note
    std::string expert;
    for (int bar = 0; bar < 8; ++bar) {
        for (int e = 0; e < 8; ++e) {
            const std::string at = std::to_string((bar * 8 + e) * EIGHTH) + " = N ";
            if (e == 0 || e == 4) {
                expert += at + "0 0\n";
            }
            if (e == 2 || e == 6) {
                expert += at + "1 0\n";
            }
            if (e == 6) {
                expert += at + "34 0\n"; // the backbeat on four accented
                // a ghost note a sixteenth before it
                const std::string ghost = std::to_string((bar * 8 + e) * EIGHTH - EIGHTH / 2);
                expert += ghost + " = N 1 0\n" + ghost + " = N 40 0\n";
            }
            if (e == 0 && bar % 4 == 0) {
                expert += at + "4 0\n" + (cymbal_markers ? at + "68 0\n" : "");
            } else {
                expert += at + "2 0\n" + (cymbal_markers ? at + "66 0\n" : "");
            }
        }
    }
    write_file_bytes(
        folder / "notes.chart",
        "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = TS 4\n  0 = B 120000\n}\n"
        "[ExpertDrums]\n{\n" +
            expert + "}\n");
    write_file_bytes(
        folder / "song.ini",
        std::string("[song]\nartist = The Practice Band\nname = Backbeat") +
            (cymbal_markers ? "" : " (four lanes)") + "\ndelay = 0\n");
    write_silence(folder / "song.wav", 44100);
}

// The menu bar's menu of this title, opened below its place on the window.
QMenu* open_menu(MainWindow& window, const QString& title) {
    for (QAction* entry : window.menuBar()->actions()) {
        if (entry->text() == title && entry->menu() != nullptr) {
            entry->menu()->popup(
                window.mapToGlobal(window.menuBar()->actionGeometry(entry).bottomLeft()));
            return entry->menu();
        }
    }
    return nullptr;
}

#ifdef TARVELO_HAVE_MUSICXML
// The groove as a notation program would hand it over: written as a MusicXML score into the
// song folder, listed and loaded from there, and played for two bars.
void score_song_picture(MainWindow& window, SettableClock& clock, PictureTimers& timers,
                        const std::filesystem::path& groove, const std::filesystem::path& out) {
    App& app = window.app();
    const std::filesystem::path score = groove.parent_path() / "groove score.musicxml";
    {
        std::ofstream file(score, std::ios::binary);
        notation::write_musicxml(file, notation::build_score(MidiChart::load_from_file(groove)),
                                 "Groove score");
    }
    app.refresh_songs();
    app.choose_song("groove score.musicxml");
    app.load_song();
    clock.t += 60.0;
    app.start();
    const double view_at = 2.6;
    for (const NoteEvent& ev : app.song().chart->events) {
        if (ev.t > view_at) {
            break;
        }
        app.evq().put(HitEvent{"hit", ev.note, *app.timing().clock_at(ev.t + 0.012), 100});
    }
    clock.t = *app.timing().clock_at(view_at);
    timers.run();
    save(&window, out, "musicxml_song.png");
    app.stop();
}
#endif

int run(const std::filesystem::path& out) {
    std::filesystem::create_directories(out);
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "tarvelo-screens";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    AppDirs dirs = app_dirs_for(home);
    dirs.icon_dir = executable_dir() / "icons";
    std::filesystem::create_directories(dirs.mid_dir);
    std::ofstream(home / "Tarvelo.json") << R"({"led_enabled": false, "preroll_sec": 0.0})";
    groovegen::Rng groove_rng(11);
    groovegen::GrooveParams params;
    params.genre = "rock";
    params.tempo_bpm = 112;
    params.bars = 16;
    const auto groove = groovegen::make_random_groove(dirs.mid_dir, params, groove_rng);
    const std::string song = path_to_utf8(groove.path.filename());

    SettableClock clock;
    PictureTimers timers;
    OutputPump pump; // nothing is played: the pictures need no output thread
    HistoryDb history(history_path(dirs), [](const std::string&) {});
    auto system_ports = RtMidiPorts::create(MidiSystem::jack, "screens");
    // The own audio sounds into memory: the pictures need no audio device.
    JsonStore prefs(preferences_path(dirs.config_dir), [](const std::string&) {});
    SynthEngine engine(
        synth_settings(prefs), [](const std::string&) {},
        [&clock](const AudioOptions& options, AudioMixer& mixer, const AudioFailure&) {
            return std::make_unique<OfflineAudioOutput>(mixer, 48000.0, options.period_frames,
                                                        clock.t, false);
        });
    TrainerAudio audio(engine, prefs, clock);
    SynthPorts ports(*system_ports, engine);
    const std::filesystem::path stem = groove.path.stem();
    write_silence(dirs.mid_dir / path_from_utf8(path_to_utf8(stem) + ".wav"), 44100);
    write_silence(dirs.mid_dir / path_from_utf8(path_to_utf8(stem) + ".drums.wav"), 44100);
    MainWindow window(dirs, clock, ports, &history, &pump, &timers);
    window.box_sink = [](const std::string&, const std::string&, const std::string&) {};
    window.set_own_audio({&audio, &prefs, {}});
    window.start();
    window.show();
    App& app = window.app();
    app.choose_song(song);
    app.load_song();

    // Earlier play-throughs: the tempo climbs as the playing gets cleaner. Each begins with the
    // song loaded afresh.
    std::mt19937 rng(7);
    for (int k = 0; k < 12; ++k) {
        app.load_song();
        app.type_into(Field::tempo, std::to_string(70 + 3 * k));
        clock.t += 60.0;
        app.start();
        const double end = app.song().chart->length;
        play(app, clock, timers, rng,
             {0.030 - 0.002 * k, 0.050 - 0.003 * k, 0.030 - 0.0015 * k, 12 - k / 2}, 0.0, end, end);
        app.stop();
    }

    // The play-through of the pictures: the snare 40 ms late, the kick on time.
    app.load_song();
    app.type_into(Field::tempo, "100");
    clock.t += 60.0;
    app.start();
    play(app, clock, timers, rng, {0.0, 0.040, 0.008, 0}, 0.0, 9.0, 8.85);
    save(&window, out, "horizontal.png");
    app.choose_view("Perspective");
    timers.run();
    save(&window, out, "perspective.png");

    window.open_timing_window();
    window.timing_window()->suggest_button()->click();
    window.timing_window()->resize(window.timing_window()->sizeHint());
    save(window.timing_window(), out, "timing.png");
    window.timing_window()->close();

    window.open_history_window();
    save(window.history_window(), out, "history.png");
    window.history_window()->close();

    // A loop over bars 5 to 8 with the speed trainer; its bounds show on the highway.
    app.stop();
    LoopSettings loop = app.fields().loop.get();
    loop.on = true;
    loop.from = 5;
    loop.to = 8;
    loop.trainer = true;
    app.change_loop(loop);
    app.choose_view("Horizontal");
    window.open_loop_panel();
    app.type_into(Field::preroll, "2.0"); // a count-in of two seconds before every pass
    app.start();
    const double bar5 = app.loop_run().span.from;
    play(app, clock, timers, rng, {}, bar5, bar5, bar5 - 0.25);
    save(window.loop_panel(), out, "loop.png");
    save(&window, out, "loop_highway.png");
    app.stop();
    window.loop_panel()->close();

    // The coach: the song's weak spots over the play-throughs above, the results of a
    // play-through that passed the chart's end, and the calibration under way.
    window.open_weak_spots_window();
    save(window.weak_spots_window(), out, "weak_spots.png");
    window.weak_spots_window()->close();
    loop.on = false;
    app.change_loop(loop);
    app.load_song();
    app.type_into(Field::tempo, "100");
    app.type_into(Field::preroll, "0.0");
    clock.t += 60.0;
    app.start();
    const double last_note = app.song().chart->events.back().t;
    play(app, clock, timers, rng, {0.0, 0.012, 0.006, 9}, 0.0, last_note, last_note + 2.5);
    if (window.summary_panel() != nullptr) {
        save(window.summary_panel(), out, "results.png");
        window.summary_panel()->close();
    }
    app.stop();
    app.switch_bars_on_progress_line(true);
    timers.run();
    save(&window, out, "bar_marks.png");
    app.switch_bars_on_progress_line(false);
    window.open_calibration_window();
    window.calibration_window()->start_button()->click();
    const std::vector<double> clicks = app.calibration()->clicks();
    for (int i = 0; i < 5; ++i) {
        app.evq().put(HitEvent{"hit", 38, clicks[CALIBRATION_LEAD_IN + i] + 0.021});
    }
    clock.t = clicks[CALIBRATION_LEAD_IN + 5] + 0.03;
    timers.run();
    window.calibration_window()->refresh();
    save(window.calibration_window(), out, "calibration.png");
    window.calibration_window()->close();

    TrackMixerDialog tracks(&window, app);
    tracks.show();
    save(&tracks, out, "tracks.png");
    tracks.close();

    // A kit of one's own: the hi-hat's edges learned, a floor against the snare's bleed, a guard
    // against the kick's double trigger and the snare's dynamics calibrated.
    KitBook kits;
    kits.rename(kits.active().name, "Home");
    KitMap& kit = kits.active_map();
    kit.assign(22, HH_CLOSED_LANE);
    kit.assign(26, HH_OPEN_LANE);
    kit.rules(lane_of(38)).velocity_floor = 8;
    kit.rules(lane_of(38)).bands = DynamicsBands{48, 104};
    kit.rules(lane_of(36)).retrigger_ms = 30;
    kit.set_pedal(PedalRange{118, 6});
    kits.add("Rehearsal room");
    app.change_kits(kits);
    window.open_kit_window();
    window.kit_window()->resize(window.kit_window()->sizeHint());
    save(window.kit_window(), out, "kit.png");
    window.kit_window()->close();

    audio.hear_the_kit(true); // the Synthesizer dialog shows the SoundFont in use
    const QString icon = QString::fromStdString(app.fields().app_icon);
    SynthDialog synth(&window, audio, icon);
    synth.show();
    save(&synth, out, "synthesizer.png");
    SongAudioDialog song_audio(&window, audio, icon);
    song_audio.show();
    save(&song_audio, out, "audio.png");

    // A song folder in the list by its song's name, marked for its audio, loaded at a
    // difficulty, and played with "Show dynamics" on.
    write_chart_folder(dirs.mid_dir / "backbeat");
    app.refresh_songs();
    app.choose_song("backbeat");
    app.load_song();
    if (QMenu* menu = open_menu(window, "Difficulty")) {
        save(menu, out, "difficulty_menu.png");
        menu->close();
    }
    app.switch_show_dynamics(true);
    if (QMenu* menu = open_menu(window, "View")) {
        save(menu, out, "view_menu.png");
        menu->close();
    }
    app.type_into(Field::tempo, "100");
    app.type_into(Field::preroll, "0.0");
    clock.t += 60.0;
    app.start();
    // The kit strikes on time but not as hard as meant: the ghost note too hard, the accent
    // too soft; the picture looks just past the accent.
    const double view_at = 1.52;
    for (const NoteEvent& ev : app.song().chart->events) {
        if (ev.t > view_at) {
            break;
        }
        const int velocity = ev.velocity < 64 ? 96 : ev.velocity > 110 ? 88 : 100;
        app.evq().put(HitEvent{"hit", ev.note, *app.timing().clock_at(ev.t + 0.004), velocity});
    }
    clock.t = *app.timing().clock_at(view_at);
    timers.run();
    save(&window, out, "chart_song.png");
    app.stop();

    // More play-throughs of the song folder, the dynamics getting right more often: the History
    // window plots their dynamics accuracy beside the accuracy.
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    for (int k = 0; k < 8; ++k) {
        app.load_song();
        clock.t += 60.0;
        app.start();
        const double end = app.song().chart->length;
        for (const NoteEvent& ev : app.song().chart->events) {
            const bool meant = chance(rng) < 0.45 + 0.07 * k;
            const int right = ev.velocity < 64 ? 40 : ev.velocity > 110 ? 120 : 90;
            const int wrong = ev.velocity < 64 ? 96 : ev.velocity > 110 ? 88 : 120;
            app.evq().put(HitEvent{"hit", ev.note, *app.timing().clock_at(ev.t + 0.004),
                                   meant ? right : wrong});
        }
        clock.t = *app.timing().clock_at(end);
        timers.run();
        app.stop();
    }
    window.open_history_window();
    save(window.history_window(), out, "history_dynamics.png");
    window.history_window()->close();
    app.switch_show_dynamics(false);

    // The same groove as a four-lane chart, without cymbal markers: its yellow notes stand on
    // the hi-hat lane, labelled with the tom that meets them too, and the drummer plays the
    // first bar on the hi-hat and the second on Tom 1.
    write_chart_folder(dirs.mid_dir / "four lanes", false);
    app.refresh_songs();
    app.choose_song("four lanes");
    app.load_song();
    clock.t += 60.0;
    app.start();
    const double four_lane_view = 2.1;
    for (const NoteEvent& ev : app.song().chart->events) {
        if (ev.t > four_lane_view) {
            break;
        }
        const int note = ev.note == 42 && ev.t >= 1.0 ? 48 : ev.note;
        app.evq().put(HitEvent{"hit", note, *app.timing().clock_at(ev.t + 0.006), 100});
    }
    clock.t = *app.timing().clock_at(four_lane_view);
    timers.run();
    save(&window, out, "four_lane.png");
    app.stop();

    // The practice coach: the metronome in eighths and the gap click, two bars heard and two
    // silent; the drummer keeps time while the click is heard and drifts late through the
    // silence, 6 ms more with every silent bar.
    app.change_metronome({true, Subdivision::eighths, 100, false});
    GapSettings gap;
    gap.on = true;
    app.change_gap_click(gap);
    if (QMenu* menu = open_menu(window, "Practice")) {
        save(menu, out, "practice_menu.png");
        menu->close();
    }
    app.load_song();
    clock.t += 60.0;
    app.start();
    const std::vector<double>& bars = app.song().chart->bars;
    for (const NoteEvent& ev : app.song().chart->events) {
        const auto bar = static_cast<long>(std::upper_bound(bars.begin(), bars.end(), ev.t + 1e-6) -
                                           bars.begin()) - 1;
        const double late = bar % 4 < 2 ? 0.002 * (bar % 3) : 0.006 * (bar % 4 - 1);
        app.evq().put(HitEvent{"hit", ev.note, *app.timing().clock_at(ev.t + late), 100});
    }
    clock.t = *app.timing().clock_at(app.song().chart->length);
    timers.run();
    window.open_timing_window();
    window.timing_window()->resize(window.timing_window()->sizeHint());
    save(window.timing_window(), out, "timing_gap.png");
    window.timing_window()->close();
    app.stop();
    app.change_metronome({});
    app.change_gap_click({});
#ifdef TARVELO_HAVE_NOTATION
    // The notation view: a corpus song part-way through, its first bars played with the snare
    // late; then the song folder's rock beat with its ghost notes and accents.
    const std::string corpus_song = "nfroidure__midifile__PopPunk.mid";
    std::filesystem::copy_file(path_from_utf8(TARVELO_CORPUS_DIR) / corpus_song,
                               dirs.mid_dir / corpus_song);
    app.refresh_songs();
    app.choose_song(corpus_song);
    app.load_song();
    app.switch_notation_view(true);
    clock.t += 60.0;
    app.start();
    play(app, clock, timers, rng, {0.0, 0.045, 0.01, 9}, 0.0, 21.0, 21.0);
    save(&window, out, "notation.png");
    app.stop();
    write_notation_pdf(out / "notation.pdf", *app.song().chart, notation_title(corpus_song));
    app.choose_song("backbeat");
    app.load_song();
    clock.t += 60.0;
    app.start();
    play(app, clock, timers, rng, {0.0, 0.0, 0.006, 0}, 0.0, 3.3, 3.3);
    save(&window, out, "notation_folder.png");
    app.stop();
    app.switch_notation_view(false);
#endif
#ifdef TARVELO_HAVE_MUSICXML
    score_song_picture(window, clock, timers, dirs.mid_dir / path_from_utf8(song), out);
#endif

    // The song browser over a few song packs, the groove with the best accuracy of its
    // play-throughs; a search for a word of an artist.
    const std::pair<const char*, const char*> packs[] = {
        {"Pack One/Setlist A/Ride On", "name = Ride On\nartist = Gl\xC3\xA1ss Harbour\nalbum = Tides\n"
                                       "genre = Rock\nyear = 2019\ncharter = Mira\n"},
        {"Pack One/Setlist A/Backbeat", "name = Backbeat\nartist = The Ostinatos\nalbum = Grooves\n"
                                        "genre = Funk\nyear = 2021\ncharter = Jon\n"},
        {"Pack One/Setlist B/Night Drive", "name = Night Drive\nartist = Gl\xC3\xA1ss Harbour\n"
                                           "album = Tides\ngenre = Rock\nyear = 2019\n"
                                           "charter = Mira\npro_drums = True\n"},
        {"Pack Two/Slow Burn", "name = Slow Burn\nartist = Kettle & Snare\nalbum = Embers\n"
                               "genre = Blues\nyear = 2008\ncharter = Ade\n"},
    };
    for (const auto& [folder, ini] : packs) {
        write_chart_folder(dirs.mid_dir / path_from_utf8(folder));
        std::ofstream(dirs.mid_dir / path_from_utf8(folder) / "song.ini")
            << "[song]\n" << ini;
    }
    app.refresh_songs();
    window.open_song_browser();
    SongBrowser* browser = window.song_browser();
    browser->resize(1640, 300);
    QElapsedTimer waited;
    waited.start();
    while (browser->model()->table().total() < 7 && waited.elapsed() < 20'000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    save(browser, out, "songs.png");
    browser->search_field()->setText(QStringLiteral("glass"));
    save(browser, out, "songs_search.png");
    browser->close();
    std::filesystem::remove_all(home);
    return 0;
}

} // namespace
} // namespace tarvelo

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication qapp(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvelo-screens OUTPUT_FOLDER\n");
        return 2;
    }
    return tarvelo::run(tarvelo::path_from_utf8(argv[1]));
}
