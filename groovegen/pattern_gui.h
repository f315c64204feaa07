#pragma once

#include <filesystem>
#include <iosfwd>

#include <QWidget>

#include "common/app_dirs.h"
#include "groovegen/message_boxes.h"
#include "groovegen/random.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvelo::groovegen {

// The generator's one window: genre, mode, bars and tempo in, one groove file out per press of
// "Generate".
class PatternGUI : public QWidget {
    Q_OBJECT
  public:
    // icon_path is the window icon; grooves go to dirs.mid_dir, reported relative to dirs.app_dir.
    // Diagnostics (a failed icon) go to console.
    PatternGUI(AppDirs dirs, std::filesystem::path icon_path, MessageBoxes& boxes,
               Rng& rng = process_rng(), std::ostream* console = nullptr,
               QWidget* parent = nullptr);

    void _on_tempo_mode_change();
    void _on_generate();

    // The widgets that hold the window's values.
    QComboBox* genre_var() const { return genre_var_; }
    QComboBox* mode_var() const { return mode_var_; }
    QLineEdit* bars_var() const { return bars_var_; }
    QCheckBox* use_default_tempo() const { return use_default_tempo_; }
    QLineEdit* tempo_entry() const { return tempo_entry_; }
    QPushButton* generate_button() const { return generate_button_; }
    QLabel* status_var() const { return status_var_; }

  private:
    void _set_icon(const std::filesystem::path& icon_path, std::ostream& console);
    void _build_grid();

    AppDirs dirs_;
    MessageBoxes& boxes_;
    Rng& rng_;
    QComboBox* genre_var_ = nullptr;
    QComboBox* mode_var_ = nullptr;
    QLineEdit* bars_var_ = nullptr;
    QCheckBox* use_default_tempo_ = nullptr;
    QLineEdit* tempo_entry_ = nullptr;
    QPushButton* generate_button_ = nullptr;
    QLabel* status_var_ = nullptr;
};

} // namespace tarvelo::groovegen
