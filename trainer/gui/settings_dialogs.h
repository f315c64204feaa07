#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "trainer/app/app.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QWheelEvent;

namespace tarvelo {

class TextSpinBox;

// Asks the user for a colour, starting from initial; "#rrggbb" in lower case, or nothing when
// the user cancels.
using ColorChooser =
    std::function<std::optional<std::string>(QWidget* parent, const std::string& initial)>;

// The toolkit's colour dialog.
std::optional<std::string> choose_color(QWidget* parent, const std::string& initial);

// "Tracks": drum and mute ticks per track of the loaded song, taken over on "OK" only. The
// dialog shows as many rows as the screen has room for and scrolls through the rest, reusing
// its rows, so a song of thousands of tracks opens at once and the dialog never grows taller
// than the screen.
class TrackMixerDialog final : public QDialog {
    Q_OBJECT
  public:
    // OK hands over the ticked drum and muted tracks.
    using Apply = std::function<void(const std::set<int>& drums, const std::set<int>& mutes)>;

    TrackMixerDialog(QWidget* parent, const std::vector<TrackInfo>& tracks,
                     const std::set<int>& drums, const std::set<int>& mutes,
                     const std::string& icon, Apply apply);
    // Over the App's loaded song and sets; OK makes the ticks the App's choice.
    TrackMixerDialog(QWidget* parent, App& app);

    // OK: the ticked tracks become the drum and muted tracks, then the dialog closes.
    void apply_and_close();

    QLabel* header() const { return header_; }
    int row_count() const { return static_cast<int>(tracks_.size()); }
    // The widgets showing a row, scrolled into view first.
    QLabel* index_label(int row) { return shown(row).index; }
    QLabel* name_label(int row) { return shown(row).name; }
    QCheckBox* drums_box(int row) { return shown(row).drums; }
    QCheckBox* mute_box(int row) { return shown(row).mute; }
    QScrollBar* scroll_bar() const { return scroll_; }
    QPushButton* ok_button() const { return ok_; }

  protected:
    void wheelEvent(QWheelEvent* event) override;

  private:
    struct Row {
        QLabel* index = nullptr;
        QLabel* name = nullptr;
        QCheckBox* drums = nullptr;
        QCheckBox* mute = nullptr;
    };
    // Shows the tracks from the scroll bar's value on in the rows.
    void bind();
    const Row& shown(int row);

    Apply apply_;
    std::vector<TrackInfo> tracks_;
    std::vector<char> drums_; // the ticks, one per track
    std::vector<char> mutes_;
    QLabel* header_ = nullptr;
    std::vector<Row> rows_; // the rows on screen
    QScrollBar* scroll_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// "Further Settings": offset, sync, pre-roll and play mode, showing the App's own values; typing
// is held, every arrow step and Mode choice takes effect and saves.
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
