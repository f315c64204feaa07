#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "tests/support/harness.h"
#include "trainer/gui/ports_dialog.h"

namespace tarvelo::testing {
namespace {

using ::testing::HasSubstr;

QStringList items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) {
        out << box->itemText(i);
    }
    return out;
}

struct DialogRig {
    DialogRig() {
        h.ports.inputs = {"Kit A", "Roland TD-17"};
        h.ports.outputs = {"Synth A", "Microsoft GS Wavetable Synth", "Teensy LEDOut"};
        h.put_settings(R"({"led_enabled": false})");
        h.start();
        // Names the lists do not hold: one unplugged since it was chosen, one never chosen.
        h.app().choose_ports({{PortRole::audio_out, "Unplugged Synth"}, {PortRole::led_out, ""}});
    }
    Harness h;
};

TEST(PortsDialog, RowsTextsAndInitialValues) {
    DialogRig rig;
    PortsDialog dialog(nullptr, rig.h.app());
    EXPECT_EQ(dialog.windowTitle(), "MIDI-Ports");
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);

    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->horizontalSpacing(), 6);
    EXPECT_EQ(grid->verticalSpacing(), 4);
    const char* labels[] = {"MIDI In:", "Audio Out:", "LED Out:"};
    QComboBox* boxes[] = {dialog.box(PortRole::midi_in), dialog.box(PortRole::audio_out),
                          dialog.box(PortRole::led_out)};
    for (int row = 0; row < 3; ++row) {
        auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), labels[row]);
        EXPECT_EQ(grid->itemAtPosition(row, 1)->widget(), boxes[row]);
        EXPECT_FALSE(boxes[row]->isEditable());
        EXPECT_EQ(boxes[row]->minimumContentsLength(), 40);
    }
    // OK sits in its own row across both columns, 8 pixels above and below.
    EXPECT_EQ(dialog.ok_button()->text(), "OK");
    bool found = false;
    for (int i = 0; i < grid->count(); ++i) {
        QLayout* inner = grid->itemAt(i)->layout();
        if (inner == nullptr || inner->indexOf(dialog.ok_button()) < 0) {
            continue;
        }
        found = true;
        int row = 0, col = 0, row_span = 0, col_span = 0;
        grid->getItemPosition(i, &row, &col, &row_span, &col_span);
        EXPECT_EQ(row, 3);
        EXPECT_EQ(col, 0);
        EXPECT_EQ(col_span, 2);
        EXPECT_EQ(inner->contentsMargins().top(), 8);
        EXPECT_EQ(inner->contentsMargins().bottom(), 8);
    }
    EXPECT_TRUE(found);

    // Only listed names are offered; no empty choice.
    EXPECT_EQ(items(dialog.box(PortRole::midi_in)), (QStringList{"Kit A", "Roland TD-17"}));
    EXPECT_EQ(items(dialog.box(PortRole::audio_out)),
              (QStringList{"Synth A", "Microsoft GS Wavetable Synth", "Teensy LEDOut"}));
    EXPECT_EQ(items(dialog.box(PortRole::led_out)), items(dialog.box(PortRole::audio_out)));

    EXPECT_EQ(dialog.box(PortRole::midi_in)->currentText(), "Roland TD-17");
    EXPECT_EQ(PortsDialog::chosen(dialog.box(PortRole::audio_out)), "Unplugged Synth");
    EXPECT_EQ(PortsDialog::chosen(dialog.box(PortRole::led_out)), "");
}

TEST(PortsDialog, OkAppliesTheChoicesSavesAndReopensMidiIn) {
    DialogRig rig;
    App& app = rig.h.app();
    PortsDialog dialog(nullptr, app);
    dialog.show();
    dialog.box(PortRole::midi_in)->setCurrentIndex(0);
    dialog.box(PortRole::led_out)->setCurrentText("Teensy LEDOut");
    dialog.ok_button()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(app.rig().kit.in_port_name, "Kit A");
    EXPECT_EQ(app.rig().output(PortRole::audio_out).name.get(),
              "Unplugged Synth"); // untouched row keeps its value
    EXPECT_EQ(app.rig().output(PortRole::led_out).name.get(), "Teensy LEDOut");
    EXPECT_EQ(rig.h.ports.opened.back(), "in:Kit A");
    EXPECT_THAT(rig.h.read_settings(), HasSubstr("\"led_port\": \"Teensy LEDOut\""));
}

TEST(PortsDialog, ClosingTheWindowDiscards) {
    DialogRig rig;
    App& app = rig.h.app();
    const std::size_t opened = rig.h.ports.opened.size();
    // The real modal run, closed by its frame as soon as the event loop turns.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = dynamic_cast<PortsDialog*>(w); d != nullptr && d->isVisible()) {
                d->box(PortRole::midi_in)->setCurrentIndex(0);
                d->close();
            }
        }
    });
    run_ports_dialog(nullptr, app);
    EXPECT_EQ(app.rig().kit.in_port_name, "Roland TD-17");
    EXPECT_EQ(rig.h.ports.opened.size(), opened) << "MIDI In stays as it was";
}

// The system's ports with the trainer's own synthesizer beside them, as the program has them.
class WithOwnSynth final : public MidiPorts {
  public:
    explicit WithOwnSynth(FakePorts& system) : system_(system) {}
    bool available() const override { return system_.available(); }
    std::vector<std::string> input_names() override { return system_.input_names(); }
    std::vector<std::string> output_names() override {
        std::vector<std::string> names = system_.output_names();
        names.push_back(BUILT_IN_SYNTH_NAME);
        return names;
    }
    std::unique_ptr<InputPort> open_input(const std::string& name, InputCallback cb) override {
        return system_.open_input(name, std::move(cb));
    }
    std::unique_ptr<OutputPort> open_output(const std::string& name) override {
        return system_.open_output(name);
    }
    std::vector<std::string> own_output_names() override { return {BUILT_IN_SYNTH_NAME}; }

  private:
    FakePorts& system_;
};

TEST(PortsDialog, WithoutAMidiSystemOnlyAudioOutOffersTheOwnSynthesizer) {
    Harness h;
    WithOwnSynth ports(h.ports);
    h.port_system = &ports;
    h.ports.midi_available = false;
    h.ports.inputs = {"Kit A"};
    h.ports.outputs = {"Synth A", "Teensy LEDOut"};
    h.put_settings(R"({"led_enabled": false})");
    App& app = h.start();
    PortsDialog dialog(nullptr, app);
    EXPECT_EQ(items(dialog.box(PortRole::midi_in)), QStringList{});
    EXPECT_EQ(items(dialog.box(PortRole::audio_out)), QStringList{"Tarvelo Synth"});
    EXPECT_EQ(dialog.box(PortRole::audio_out)->currentText(), "Tarvelo Synth");
    EXPECT_EQ(items(dialog.box(PortRole::led_out)), QStringList{});
}

} // namespace
} // namespace tarvelo::testing
