// The Kit window over an App whose MIDI In is a fake kit, offscreen: learning a pad, the pedal
// and a pad's dynamics from what the kit sends, the rules per lane, the kits of the book, and
// no judging while the window is open.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include "tests/support/harness.h"
#include "trainer/gui/kit_window.h"
#include "trainer/settings/kit_store.h"

namespace tarvelo::testing {
namespace {

constexpr int SNARE_LANE = 1;
constexpr int TOM1_LANE = 2;

struct KitHarness {
    KitHarness() {
        h.ports.inputs = {"Kit"};
        h.start();
    }
    void strike(int note, int velocity) {
        h.ports.deliver(
            {0x99, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)});
    }
    void pedal(int value) { h.ports.deliver({0xB9, 4, static_cast<std::uint8_t>(value)}); }
    KitBook saved() const {
        return load_kit_book(JsonStore(kit_file_path(h.dir.dirs().config_dir), {}));
    }
    Harness h;
};

TEST(KitWindow, LearnTakesTheNextNoteIntoTheLaneAndRemoveEmptiesIt) {
    KitHarness k;
    App& app = k.h.app();
    KitWindow window(app);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Kit");
    EXPECT_EQ(window.row(SNARE_LANE).name->text(), "Snare");
    EXPECT_EQ(window.row(SNARE_LANE).notes->text(), "37, 38, 39, 40");

    window.row(SNARE_LANE).learn->click();
    EXPECT_EQ(window.prompt_label()->text(), "Strike the pad for Snare.");
    k.strike(48, 77); // Tom 1's note: the snare takes it
    k.strike(38, 90); // after learning: shown, not learned
    window.refresh();
    EXPECT_EQ(window.row(SNARE_LANE).notes->text(), "37, 38, 39, 40, 48");
    EXPECT_EQ(window.row(TOM1_LANE).notes->text(), "50");
    EXPECT_EQ(window.live_label()->text(),
              "Last from the kit: note 38, velocity 90, controller 4: -");
    EXPECT_EQ(app.kit_map().lane_of_note(48), SNARE_LANE);
    EXPECT_EQ(k.saved().active().map.lane_of_note(48), SNARE_LANE);
    EXPECT_TRUE(app.evq().empty()) << "no stroke is queued while the window is open";

    window.row(TOM1_LANE).remove->click();
    EXPECT_EQ(window.row(TOM1_LANE).notes->text(), "none");
    EXPECT_EQ(app.kit_map().lane_of_note(50), NO_LANE);

    window.row(SNARE_LANE).floor->setValue(12);
    window.row(SNARE_LANE).guard->setValue(25);
    EXPECT_EQ(k.saved().active().map.rules(SNARE_LANE).velocity_floor, 12);
    EXPECT_EQ(k.saved().active().map.rules(SNARE_LANE).retrigger_ms, 25);

    window.reset_button()->click();
    EXPECT_EQ(app.kit_map(), KitMap());
    EXPECT_EQ(window.row(TOM1_LANE).notes->text(), "48, 50");
    EXPECT_EQ(window.row(SNARE_LANE).floor->value(), 0);

    window.hide();
    k.strike(38, 90);
    EXPECT_FALSE(app.evq().empty()) << "strokes are queued again once the window is closed";
}

TEST(KitWindow, LearnsThePedalAndAPadsDynamics) {
    KitHarness k;
    App& app = k.h.app();
    KitWindow window(app);
    window.show();
    k.pedal(10);
    window.learn_pedal_button()->click();
    for (int v : {10, 60, 118, 60, 12}) {
        k.pedal(v);
    }
    window.refresh();
    EXPECT_EQ(window.pedal_label()->text(), "Hi-hat pedal: closed at 118, open at 10");
    EXPECT_EQ(app.kit_map().pedal(), (PedalRange{118, 10}));

    window.row(SNARE_LANE).dynamics->click();
    EXPECT_EQ(window.prompt_label()->text(), "Strike Snare softly: 4 more.");
    for (int v : {20, 24, 22, 26, 60, 64, 62, 66, 100, 104, 102, 106}) {
        k.strike(36, 127); // another pad: not counted
        window.refresh();
        k.strike(38, v);
        window.refresh();
    }
    const DynamicsBands bands{43, 84}; // halfway between the medians 23/24, 63/64, 103/104
    EXPECT_EQ(app.kit_map().rules(SNARE_LANE).bands, bands);
    EXPECT_EQ(window.row(SNARE_LANE).bands->text(), "ghost below 43, accent from 84");
    EXPECT_EQ(window.row(TOM1_LANE).bands->text(), "ghost below 64, accent from 112 (usual)");
}

TEST(KitWindow, KitsAreChosenAddedRenamedAndRemoved) {
    KitHarness k;
    App& app = k.h.app();
    KitWindow window(app);
    window.show();
    EXPECT_FALSE(window.remove_kit_button()->isEnabled()) << "the last kit stays";
    window.kit_name_field()->setText("Rehearsal room");
    window.add_kit_button()->click();
    EXPECT_EQ(app.kit_book().active().name, "Rehearsal room");
    window.row(SNARE_LANE).floor->setValue(9);
    window.kit_box()->setCurrentIndex(0);
    EXPECT_EQ(app.kit_book().active().name, "My kit");
    EXPECT_EQ(window.row(SNARE_LANE).floor->value(), 0);
    window.kit_name_field()->setText("Home");
    window.rename_kit_button()->click();
    EXPECT_EQ(window.kit_box()->currentText(), "Home");
    window.remove_kit_button()->click();
    ASSERT_EQ(k.saved().kits().size(), 1u);
    EXPECT_EQ(k.saved().active().name, "Rehearsal room");
    EXPECT_EQ(k.saved().active().map.rules(SNARE_LANE).velocity_floor, 9);
}

} // namespace
} // namespace tarvelo::testing
