#pragma once

#include <QDialog>

#include "trainer/practice/loop.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

namespace tarvelo {

class App;

// "Loop": the section to repeat (bars of the loaded song, or seconds where it has no bars),
// "Loop on", and the speed trainer's start tempo, step, target tempo and required accuracy.
// Every change takes effect at once and is kept for the song; a section dragged across the
// highway shows here too.
class LoopPanel final : public QDialog {
    Q_OBJECT
  public:
    explicit LoopPanel(App& app, QWidget* parent = nullptr);
    ~LoopPanel() override;

    QDoubleSpinBox* from_box() const { return from_; }
    QDoubleSpinBox* to_box() const { return to_; }
    QCheckBox* loop_box() const { return on_; }
    QCheckBox* trainer_box() const { return trainer_; }
    QSpinBox* start_tempo_box() const { return start_tempo_; }
    QSpinBox* step_box() const { return step_; }
    QSpinBox* target_tempo_box() const { return target_tempo_; }
    QSpinBox* accuracy_box() const { return accuracy_; }
    QLabel* from_label() const { return from_label_; }
    QLabel* to_label() const { return to_label_; }
    QLabel* state_label() const { return state_; }

  private:
    // The widgets show the settings (without echoing them back).
    void show_settings(const LoopSettings& settings);
    // The widgets' values become the settings.
    void take_settings();
    void show_state();

    App& app_;
    int listener_ = 0;
    QLabel* from_label_ = nullptr;
    QLabel* to_label_ = nullptr;
    QDoubleSpinBox* from_ = nullptr;
    QDoubleSpinBox* to_ = nullptr;
    QCheckBox* on_ = nullptr;
    QCheckBox* trainer_ = nullptr;
    QSpinBox* start_tempo_ = nullptr;
    QSpinBox* step_ = nullptr;
    QSpinBox* target_tempo_ = nullptr;
    QSpinBox* accuracy_ = nullptr;
    QLabel* state_ = nullptr;
};

} // namespace tarvelo
