#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "trainer/app/app.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tarvelo {

class TextSpinBox;

// Asks the user for a colour, starting from initial; "#rrggbb" in lower case, or nothing when
// the user cancels.
using ColorChooser =
    std::function<std::optional<std::string>(QWidget* parent, const std::string& initial)>;

// The toolkit's colour dialog.
std::optional<std::string> choose_color(QWidget* parent, const std::string& initial);

// "Tracks": drum and mute ticks per track of the loaded song, taken over on "OK" only.
class TrackMixerDialog final : public QDialog {
    Q_OBJECT
  public:
    TrackMixerDialog(QWidget* parent, App& app);

    // OK: the ticked tracks become the drum and muted tracks, then the dialog closes.
    void apply_and_close();

    QLabel* header() const { return header_; }
    int row_count() const { return static_cast<int>(rows_.size()); }
    QLabel* index_label(int row) const { return rows_.at(row).index; }
    QLabel* name_label(int row) const { return rows_.at(row).name; }
    QCheckBox* drums_box(int row) const { return rows_.at(row).drums; }
    QCheckBox* mute_box(int row) const { return rows_.at(row).mute; }
    QPushButton* ok_button() const { return ok_; }

  private:
    struct Row {
        int track = 0;
        QLabel* index = nullptr;
        QLabel* name = nullptr;
        QCheckBox* drums = nullptr;
        QCheckBox* mute = nullptr;
    };
    App& app_;
    QLabel* header_ = nullptr;
    std::vector<Row> rows_;
    QPushButton* ok_ = nullptr;
};

// "Further Settings": offset, sync, pre-roll and play mode, edited in the App's own values;
// every arrow step and Mode choice takes effect and saves.
class AdvancedDialog final : public QDialog {
    Q_OBJECT
  public:
    AdvancedDialog(QWidget* parent, App& app);
    ~AdvancedDialog() override;

    TextSpinBox* offset_box() const { return offset_; }
    TextSpinBox* sync_box() const { return sync_; }
    TextSpinBox* preroll_box() const { return preroll_; }
    QComboBox* mode_box() const { return mode_; }
    QPushButton* close_button() const { return close_; }

  private:
    void show_mode(const std::string& mode);

    App& app_;
    TextSpinBox* offset_ = nullptr;
    TextSpinBox* sync_ = nullptr;
    TextSpinBox* preroll_ = nullptr;
    QComboBox* mode_ = nullptr;
    QPushButton* close_ = nullptr;
    int mode_listener_ = 0;
};

// "Lane-colors": one swatch and one "Ändern…" button per lane; a chosen colour takes effect
// and is saved at once.
class LaneColorsDialog final : public QDialog {
    Q_OBJECT
  public:
    LaneColorsDialog(QWidget* parent, App& app, ColorChooser chooser);

    // The "Ändern…" command of one lane (index into LANE_ORDER).
    void _choose(int lane);

    QLabel* lane_label(int lane) const { return rows_.at(lane).label; }
    QLabel* swatch(int lane) const { return rows_.at(lane).swatch; }
    QPushButton* change_button(int lane) const { return rows_.at(lane).change; }
    QPushButton* close_button() const { return close_; }

  private:
    struct Row {
        QLabel* label = nullptr;
        QLabel* swatch = nullptr;
        QPushButton* change = nullptr;
    };
    App& app_;
    ColorChooser chooser_;
    std::vector<Row> rows_;
    QPushButton* close_ = nullptr;
};

// Each builds its dialog over the main window and runs it modally until it is closed.
void run_track_mixer(QWidget* parent, App& app);
void run_advanced_dialog(QWidget* parent, App& app);
void run_lane_colors_dialog(QWidget* parent, App& app, ColorChooser chooser = choose_color);

} // namespace tarvelo
