// The Tracks, Further Settings and lane colours dialogs, driven through their real widgets
// offscreen, over an App whose world is faked.

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

#include "common/midi/smf.h"
#include "tests/support/harness.h"
#include "trainer/gui/settings_dialogs.h"
#include "trainer/gui/text_spin_box.h"
#include "trainer/settings/dialog_logic.h"

namespace {

using tarvelo::App;
using tarvelo::midi::Message;

std::vector<std::uint8_t> song(std::vector<std::vector<Message>> tracks) {
    tarvelo::midi::MidiFile file;
    file.format = 1;
    file.division.ticks_per_quarter = 480; // at 120 bpm: 480 ticks = 0.5 s
    for (auto& track : tracks) {
        track.push_back(Message::end_of_track());
        file.tracks.push_back(std::move(track));
    }
    return tarvelo::midi::write_smf(file);
}

// Three tracks, lane notes only in track 1 (channel 9); track 2 plays bass note 28 on
// channel 0 at 0.5 s and 1.5 s.
std::vector<std::uint8_t> three_track_song() {
    return song({
        {Message::track_name("Tempo"), Message::set_tempo(500000)},
        {Message::track_name("Drums"), Message::note_on(9, 36, 100),
         Message::note_on(9, 36, 0, 240), Message::note_on(9, 38, 100, 240),
         Message::note_on(9, 38, 0, 240)},
        {Message::track_name("Bass"), Message::note_on(0, 28, 100, 480),
         Message::note_on(0, 28, 0, 240), Message::note_on(0, 28, 100, 720),
         Message::note_on(0, 28, 0, 240)},
    });
}

// Drum notes in two tracks: kicks in track 1 win the automatic choice over one crash at
// 0.25 s in track 2.
std::vector<std::uint8_t> two_drum_track_song() {
    return song({
        {Message::set_tempo(500000)},
        {Message::track_name("Kit"), Message::note_on(9, 36, 100), Message::note_on(9, 36, 0, 240),
         Message::note_on(9, 36, 100, 240), Message::note_on(9, 36, 0, 240),
         Message::note_on(9, 36, 100, 240), Message::note_on(9, 36, 0, 240)},
        {Message::track_name("Crash"), Message::note_on(9, 49, 100, 240),
         Message::note_on(9, 49, 0, 240)},
    });
}

class SettingsDialogs : public ::testing::Test {
  protected:
    App& start_with_song(const std::vector<std::uint8_t>& bytes) {
        h.put_song("song.mid", bytes);
        App& app = h.start();
        app.load_song();
        EXPECT_TRUE(app.song().chart.has_value()) << app.fields().status_var.get();
        return app;
    }
    nlohmann::json settings() const { return nlohmann::json::parse(h.read_settings()); }
    // Replaces the text of a spin box the way a user types it.
    static void type_into(tarvelo::TextSpinBox* box, const QString& text) {
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }
    std::size_t ovals_in(const std::string& color) const {
        const auto ovals = h.host.canvas_.of_kind("oval");
        return static_cast<std::size_t>(std::count_if(
            ovals.begin(), ovals.end(), [&](const auto& item) { return item.fill == color; }));
    }

    tarvelo::testing::Harness h;
};

TEST(TrackRowText, JoinsChannelsOrShowsDash) {
    const struct {
        std::vector<int> channels;
        const char* text;
    } cases[] = {{{}, "Bass (ch:-)"}, {{9}, "Bass (ch:9)"}, {{0, 9, 15}, "Bass (ch:0,9,15)"}};
    for (const auto& c : cases) {
        EXPECT_EQ(tarvelo::track_row_text({2, "Bass", c.channels}), c.text);
    }
}

TEST_F(SettingsDialogs, TracksWithoutSongShowsBoxAndNoDialog) {
    App& app = h.start();
    h.host.boxes.clear(); // the start-up's own LED Out warning
    app.open_track_mixer();
    ASSERT_EQ(h.host.boxes.size(), 1u);
    EXPECT_EQ(h.host.boxes[0].kind, "info");
    EXPECT_EQ(h.host.boxes[0].title, "Tracks");
    EXPECT_EQ(h.host.boxes[0].text, "No MIDI loaded.");
    EXPECT_TRUE(h.host.dialogs.empty());
}

TEST_F(SettingsDialogs, TracksDialogShowsOneRowPerTrackTickedFromTheSets) {
    App& app = start_with_song(three_track_song());
    ASSERT_EQ(app.song().drum_tracks, std::set<int>{1});
    app.open_track_mixer();
    EXPECT_EQ(h.host.dialogs, std::vector<std::string>{"tracks"});

    tarvelo::TrackMixerDialog dialog(nullptr, app);
    EXPECT_EQ(dialog.windowTitle(), "Tracks");
    EXPECT_EQ(dialog.header()->text(), "Drums = for visualization & 'Drums only'");
    ASSERT_EQ(dialog.row_count(), 3);
    const char* names[] = {"Tempo (ch:-)", "Drums (ch:9)", "Bass (ch:-)"};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(dialog.index_label(row)->text(), QString::number(row));
        EXPECT_EQ(dialog.name_label(row)->text(), names[row]);
        EXPECT_EQ(dialog.drums_box(row)->text(), "Drums");
        EXPECT_EQ(dialog.drums_box(row)->isChecked(), row == 1);
        EXPECT_EQ(dialog.mute_box(row)->text(), "Mute");
        EXPECT_FALSE(dialog.mute_box(row)->isChecked());
    }
    EXPECT_EQ(dialog.ok_button()->text(), "OK");
}

TEST_F(SettingsDialogs, OkReplacesBothSetsTitleBarCloseKeepsThem) {
    App& app = start_with_song(three_track_song());
    {
        tarvelo::TrackMixerDialog dialog(nullptr, app);
        dialog.show();
        dialog.drums_box(1)->click();
        dialog.mute_box(2)->click();
        dialog.close(); // the title bar's close
        EXPECT_EQ(app.song().drum_tracks, std::set<int>{1});
        EXPECT_TRUE(app.song().muted_tracks.empty());
    }
    tarvelo::TrackMixerDialog dialog(nullptr, app);
    dialog.show();
    dialog.drums_box(1)->click();
    dialog.mute_box(0)->click();
    dialog.mute_box(2)->click();
    const int clears = h.host.canvas_.clears;
    dialog.ok_button()->click();
    EXPECT_TRUE(app.song().drum_tracks.empty());
    EXPECT_EQ(app.song().muted_tracks, (std::set<int>{0, 2}));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_GT(h.host.canvas_.clears, clears) << "OK repaints";
}

TEST_F(SettingsDialogs, TickingASecondDrumTrackMakesItCountInJudgingAndDrawing) {
    App& app = start_with_song(two_drum_track_song());
    ASSERT_EQ(app.song().drum_tracks, std::set<int>{1});
    const std::string crash_color = *app.display().lane_colors.get(49);
    app.repaint();
    EXPECT_EQ(ovals_in(crash_color), 0u) << "the crash track is no drum track yet";

    tarvelo::TrackMixerDialog dialog(nullptr, app);
    dialog.drums_box(2)->click();
    dialog.ok_button()->click();
    EXPECT_EQ(app.song().drum_tracks, (std::set<int>{1, 2}));
    EXPECT_GT(ovals_in(crash_color), 0u) << "OK repaints with the crash notes";

    app.type_into(tarvelo::Field::preroll, "0.0");
    app.start();
    ASSERT_TRUE(app.timing().start_ts.has_value());
    h.strike(49, *app.timing().start_ts + 0.25);
    h.tick();
    EXPECT_EQ(app.counters().hits, 1);
    const auto crash =
        std::find_if(app.song().chart->events.begin(), app.song().chart->events.end(),
                     [](const auto& ev) { return ev.note == 49; });
    ASSERT_NE(crash, app.song().chart->events.end());
    EXPECT_EQ(crash->result, "Perfect");
}

// A song of thousands of tracks: the rows scroll inside a dialog no taller than the screen,
// and a tick can be set by keyboard or by a screen reader's action as well as by a click.
TEST(TracksDialog, ManyTracksScrollInsideTheScreen) {
    std::vector<tarvelo::TrackInfo> tracks;
    for (int i = 0; i < 3000; ++i) {
        tracks.push_back({i, "Track " + std::to_string(i), {i % 16}});
    }
    std::set<int> drums;
    std::set<int> mutes;
    tarvelo::TrackMixerDialog dialog(nullptr, tracks, {}, {2}, "",
                                     [&](const std::set<int>& d, const std::set<int>& m) {
                                         drums = d;
                                         mutes = m;
                                     });
    dialog.show();
    const int available = QGuiApplication::primaryScreen()->availableGeometry().height();
    EXPECT_LE(dialog.frameGeometry().height(), available);
    EXPECT_TRUE(dialog.ok_button()->isVisible()) << "OK stays below the rows";
    ASSERT_TRUE(dialog.scroll_bar()->isVisible());

    QCheckBox* last = dialog.drums_box(2999); // scrolled to the end
    EXPECT_EQ(dialog.index_label(2999)->text(), "2999");
    last->setFocus();
    QTest::keyClick(last, Qt::Key_Space);
    QCheckBox* first_mute = dialog.mute_box(0); // and back to the top
    EXPECT_FALSE(first_mute->isChecked());
    EXPECT_TRUE(dialog.mute_box(2)->isChecked()) << "ticks travel with their tracks";
    QAccessibleInterface* tick = QAccessible::queryAccessibleInterface(first_mute);
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick->text(QAccessible::Name), "Mute");
    tick->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    dialog.ok_button()->click();
    EXPECT_EQ(drums, std::set<int>{2999});
    EXPECT_EQ(mutes, (std::set<int>{0, 2}));
}

TEST_F(SettingsDialogs, FurtherSettingsRowsAndPreRollArrowsSaveEachStep) {
    App& app = h.start();
    tarvelo::AdvancedDialog dialog(nullptr, app);
    EXPECT_EQ(dialog.windowTitle(), "Further Settings");
    QStringList modes;
    for (int i = 0; i < dialog.mode_box()->count(); ++i) {
        modes << dialog.mode_box()->itemText(i);
    }
    EXPECT_EQ(modes, (QStringList{"Drums only", "All instruments", "All except drums"}));
    EXPECT_FALSE(dialog.mode_box()->isEditable());
    EXPECT_EQ(dialog.mode_box()->currentText(), "Drums only");
    EXPECT_EQ(dialog.close_button()->text(), "close");

    tarvelo::TextSpinBox* preroll = dialog.preroll_box();
    for (int i = 0; i < 5; ++i) { // from the default 2.0 down to the floor, and once against it
        QTest::keyClick(preroll, Qt::Key_Down);
    }
    EXPECT_EQ(app.fields().preroll_var.text(), "0.0");
    EXPECT_EQ(settings()["preroll_sec"], 0.0);
    for (int step = 1; step <= 21; ++step) {
        QTest::keyClick(preroll, Qt::Key_Up);
        const double expected = std::min(step * 0.5, 10.0);
        ASSERT_EQ(app.fields().preroll_var.get(), expected) << "step " << step;
        ASSERT_EQ(settings()["preroll_sec"], expected) << "step " << step;
    }
    EXPECT_EQ(app.fields().preroll_var.text(), "10.0");
}

// A screen reader names every spin box of Further Settings by the label beside it.
TEST_F(SettingsDialogs, FurtherSettingsFieldsAreNamedByTheirLabels) {
    App& app = h.start();
    tarvelo::AdvancedDialog dialog(nullptr, app);
    std::vector<std::string> names;
    for (QAbstractSpinBox* box : dialog.findChildren<QAbstractSpinBox*>()) {
        QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(seen, nullptr);
        names.push_back(seen->text(QAccessible::Name).toStdString());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Offset (ms):", "Pre-Roll (s):", "Sync (ms):"}));
    EXPECT_EQ(dialog.offset_box()->accessibleName(), "Offset (ms):");
    // The mode box is named too (a screen reader reads a closed box by its choice).
    EXPECT_EQ(dialog.mode_box()->accessibleName(), "Mode:");
}

TEST_F(SettingsDialogs, TypedOffsetIsHeldUntilStartAppliesAndSavesIt) {
    App& app = start_with_song(three_track_song());
    tarvelo::AdvancedDialog dialog(nullptr, app);
    dialog.show();
    type_into(dialog.offset_box(), "-500"); // beyond the arrows' range
    EXPECT_EQ(app.fields().offset_var.text(), "-500");
    EXPECT_EQ(app.timing().offset, 0.0) << "typing alone applies nothing";
    EXPECT_EQ(settings()["offset_ms"], 0) << "typing alone saves nothing";

    app.start();
    EXPECT_DOUBLE_EQ(app.timing().offset, -0.5);
    EXPECT_EQ(settings()["offset_ms"], -500);

    // Sync text that is no whole number counts as 0 when a Mode choice applies it.
    app.step(tarvelo::Field::sync, "250");
    ASSERT_EQ(app.display().audio_latency, 0.25);
    type_into(dialog.sync_box(), "abc");
    QTest::keyClick(dialog.mode_box(), Qt::Key_Down);
    EXPECT_EQ(app.display().audio_latency, 0.0);
    EXPECT_EQ(settings()["sync_ms"], 0);
}

TEST_F(SettingsDialogs, ModeChoiceDuringPlayGovernsTheOutputsFromTheNextTick) {
    App& app = start_with_song(three_track_song());
    h.ports.outputs = {"Synth"};
    app.choose_ports({{tarvelo::PortRole::audio_out, "Synth"}});
    app.switch_sound(true);
    app.type_into(tarvelo::Field::preroll, "0.0");
    app.start();
    const double t0 = *app.timing().start_ts;
    auto bass_notes = [&] {
        return std::count_if(h.ports.sent.begin(), h.ports.sent.end(), [](const auto& s) {
            return s.port == "Synth" && s.msg.is_note_on() && s.msg.channel() == 0;
        });
    };

    h.clock.t = t0 + 0.6;
    h.tick();
    h.pump();
    EXPECT_EQ(bass_notes(), 0) << "\"Drums only\" keeps the bass at 0.5 s back";

    tarvelo::AdvancedDialog dialog(nullptr, app);
    dialog.show();
    QTest::keyClick(dialog.mode_box(), Qt::Key_Down);
    EXPECT_EQ(dialog.mode_box()->currentText(), "All instruments");
    EXPECT_EQ(app.fields().play_mode.get(), "All instruments");
    EXPECT_EQ(settings()["play_mode"], "All instruments") << "saved at once";

    h.clock.t = t0 + 1.6;
    h.tick();
    h.pump();
    EXPECT_EQ(bass_notes(), 1) << "the bass at 1.5 s goes out";
}

TEST_F(SettingsDialogs, ColourChoiceChangesSwatchHighwayAndFileCancelChangesNothing) {
    App& app = h.start();
    std::optional<std::string> answer; // what the scripted chooser returns
    std::vector<std::string> presets;
    QWidget* chooser_parent = nullptr;
    tarvelo::LaneColorsDialog dialog(nullptr, app,
                                     [&](QWidget* parent, const std::string& initial) {
                                         chooser_parent = parent;
                                         presets.push_back(initial);
                                         return answer;
                                     });
    EXPECT_EQ(dialog.windowTitle(), "Lane-colors");
    EXPECT_EQ(dialog.lane_label(0)->text(), "Kick");
    EXPECT_EQ(dialog.lane_label(11)->text(), "HH Pedal");
    const int snare = 1;
    const auto swatch_color = [&] {
        return dialog.swatch(snare)->palette().color(QPalette::Window).name().toStdString();
    };
    EXPECT_EQ(swatch_color(), "#ef4444");
    EXPECT_EQ(dialog.change_button(snare)->text(), QStringLiteral("Ändern…"));

    const std::string file_before = h.read_settings();
    const int clears = h.host.canvas_.clears;
    dialog.change_button(snare)->click();
    EXPECT_EQ(presets, std::vector<std::string>{"#ef4444"});
    EXPECT_EQ(chooser_parent, &dialog);
    EXPECT_EQ(swatch_color(), "#ef4444");
    EXPECT_EQ(app.display().lane_colors.get(38), "#ef4444");
    EXPECT_EQ(h.host.canvas_.clears, clears);
    EXPECT_EQ(h.read_settings(), file_before);

    answer = "#123abc";
    dialog.change_button(snare)->click();
    EXPECT_EQ(swatch_color(), "#123abc");
    EXPECT_EQ(app.display().lane_colors.get(38), "#123abc");
    const auto texts = h.host.canvas_.of_kind("text");
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const auto& item) {
        return item.text == "Snare" && item.fill == "#123abc";
    })) << "the highway's snare label takes the colour";
    EXPECT_EQ(settings()["lane_colors"]["38"], "#123abc");
    EXPECT_EQ(settings()["lane_colors"]["36"], "#f97316");
}

// Renders the three dialogs; with TARVELO_SCREENS_DIR set, also writes them there as PNG.
TEST_F(SettingsDialogs, DialogsRender) {
    App& app = start_with_song(three_track_song());
    tarvelo::TrackMixerDialog tracks(nullptr, app);
    tarvelo::AdvancedDialog advanced(nullptr, app);
    tarvelo::LaneColorsDialog colors(nullptr, app, tarvelo::choose_color);
    const std::pair<QDialog*, const char*> shots[] = {
        {&tracks, "tracks"}, {&advanced, "further_settings"}, {&colors, "lane_colors"}};
    const QString dir = qEnvironmentVariable("TARVELO_SCREENS_DIR");
    for (const auto& [dialog, name] : shots) {
        dialog->show();
        const QPixmap shot = dialog->grab();
        EXPECT_FALSE(shot.isNull()) << name;
        if (!dir.isEmpty()) {
            shot.save(QDir(dir).filePath(QString::fromUtf8(name) + ".png"));
        }
    }
}

} // namespace
