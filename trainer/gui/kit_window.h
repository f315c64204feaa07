#pragma once

#include <array>
#include <optional>

#include <QDialog>

#include "trainer/chart/vocabulary.h"
#include "trainer/kit/kit_book.h"
#include "trainer/kit/kit_dynamics.h"
#include "trainer/midi_io/kit_processor.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tarvelo {

class App;

// "Kit": how the trainer reads the drummer's kit. A row per lane with its icon, name and notes,
// "Learn" (the next pad struck goes to the lane), "Remove" (the lane takes no note), the
// velocity floor, the retrigger guard and the "Dynamics" step (strike the pad softly, normally,
// hard); the live line of what the kit sends; "Learn pedal"; "Reset to General MIDI"; and the
// kits of the book, chosen, added, renamed and removed. Every change is kept at once. While
// the window is open the kit's strokes are watched and learned, not judged.
class KitWindow final : public QDialog {
    Q_OBJECT
  public:
    explicit KitWindow(App& app, QWidget* parent = nullptr);
    ~KitWindow() override;

    // Takes what the kit sent since the last look (a timer does it while the window shows).
    void refresh();

    struct LaneRow {
        QLabel* icon = nullptr;
        QLabel* name = nullptr;
        QLabel* notes = nullptr;
        QPushButton* learn = nullptr;
        QPushButton* remove = nullptr;
        QSpinBox* floor = nullptr;
        QSpinBox* guard = nullptr;
        QPushButton* dynamics = nullptr;
        QLabel* bands = nullptr;
    };
    const LaneRow& row(int lane) const { return rows_.at(static_cast<std::size_t>(lane)); }
    QLabel* live_label() const { return live_; }
    QLabel* prompt_label() const { return prompt_; }
    QLabel* pedal_label() const { return pedal_; }
    QPushButton* learn_pedal_button() const { return learn_pedal_; }
    QPushButton* reset_button() const { return reset_; }
    QComboBox* kit_box() const { return kit_box_; }
    QLineEdit* kit_name_field() const { return kit_name_; }
    QPushButton* add_kit_button() const { return add_kit_; }
    QPushButton* rename_kit_button() const { return rename_kit_; }
    QPushButton* remove_kit_button() const { return remove_kit_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QWidget* build_book_row();
    void build_lane_row(QGridLayout* grid, int lane);
    // The book as it now stands goes to the App (and into the kit file); the rows follow.
    void keep(const KitBook& book);
    void show_book();
    void learn(int lane);
    void calibrate(int lane);
    void take_calibration_strike(const KitLiveLine& line);
    void stop_learning();

    App& app_;
    KitBook book_;
    std::array<LaneRow, LANE_ORDER.size()> rows_;
    QLabel* live_ = nullptr;
    QLabel* prompt_ = nullptr;
    QLabel* pedal_ = nullptr;
    QPushButton* learn_pedal_ = nullptr;
    QPushButton* reset_ = nullptr;
    QComboBox* kit_box_ = nullptr;
    QLineEdit* kit_name_ = nullptr;
    QPushButton* add_kit_ = nullptr;
    QPushButton* rename_kit_ = nullptr;
    QPushButton* remove_kit_ = nullptr;

    bool showing_ = false;   // widgets being filled from the book: their signals change nothing
    std::uint32_t seen_ = 0; // the live line's strike count last looked at
    int learning_ = NO_LANE; // the lane waiting for its pad
    bool learning_pedal_ = false;
    int calibrating_ = NO_LANE; // the lane whose dynamics are being calibrated
    std::optional<DynamicsCalibration> calibration_;
};

} // namespace tarvelo
