#pragma once

#include <map>
#include <string>

#include <QDialog>

#include "trainer/midi_io/port_roles.h"

class QComboBox;
class QPushButton;
class QWidget;

namespace tarvelo {

class App;

// The "MIDI-Ports" dialog: one read-only list per port role, filled with the names the MIDI
// system lists now. OK hands the choices to the App; closing the window discards them.
class PortsDialog final : public QDialog {
  public:
    PortsDialog(QWidget* parent, App& app);

    QComboBox* box(PortRole role) const { return boxes_.at(role); }
    QPushButton* ok_button() const { return ok_button_; }

    // What a row stands for: the name picked, or the initial value until one is picked.
    static std::string chosen(const QComboBox* box);

  private:
    void accept_choice();

    App& app_;
    std::map<PortRole, QComboBox*> boxes_;
    QPushButton* ok_button_ = nullptr;
};

// Shows the dialog modally over parent and returns when it is closed.
void run_ports_dialog(QWidget* parent, App& app);

} // namespace tarvelo
