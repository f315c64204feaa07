#pragma once

#include <string>

#include <QDialog>

class QComboBox;
class QPushButton;
class QWidget;

namespace tarvelo {

class App;

// The "MIDI-Ports" dialog: one read-only list per port role, filled with the names the MIDI
// system lists now. OK hands the three choices to the App; closing the window discards them.
class PortsDialog final : public QDialog {
  public:
    PortsDialog(QWidget* parent, App& app);

    QComboBox* in_box() const { return in_box_; }
    QComboBox* out_box() const { return out_box_; }
    QComboBox* led_box() const { return led_box_; }
    QPushButton* ok_button() const { return ok_button_; }

    // What a row stands for: the name picked, or the initial value until one is picked.
    static std::string chosen(const QComboBox* box);

  private:
    void accept_choice();

    App& app_;
    QComboBox* in_box_ = nullptr;
    QComboBox* out_box_ = nullptr;
    QComboBox* led_box_ = nullptr;
    QPushButton* ok_button_ = nullptr;
};

// Shows the dialog modally over parent and returns when it is closed.
void run_ports_dialog(QWidget* parent, App& app);

} // namespace tarvelo
