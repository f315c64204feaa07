#include "trainer/gui/ports_dialog.h"

#include <vector>

#include <QComboBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSizePolicy>
#include <QVBoxLayout>

#include "trainer/app/app.h"
#include "trainer/gui/app_icon.h"

namespace tarvelo {

namespace {

constexpr int LIST_WIDTH_CHARS = 40;

// A list offers only listed names. An initial value that is not among them stays visible as
// the placeholder (index -1) until the user picks a name; there is no way back to it.
QComboBox* make_list(QWidget* parent, const std::vector<std::string>& names,
                     const std::string& initial) {
    auto* box = new QComboBox(parent);
    box->setEditable(false);
    for (const std::string& name : names) {
        box->addItem(QString::fromStdString(name));
    }
    box->setMinimumContentsLength(LIST_WIDTH_CHARS);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QString value = QString::fromStdString(initial);
    box->setPlaceholderText(value);
    box->setCurrentIndex(box->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive));
    return box;
}

} // namespace

PortsDialog::PortsDialog(QWidget* parent, App& app) : QDialog(parent), app_(app) {
    setWindowTitle("MIDI-Ports");
    apply_icon(this, app.app_icon);
    setWindowModality(Qt::ApplicationModal);

    const std::vector<std::string> ins = app.ports().input_names();
    const std::vector<std::string> outs = app.ports().output_names();

    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);

    in_box_ = make_list(this, ins, app.in_port_name);
    out_box_ = make_list(this, outs, app.out_var.get());
    led_box_ = make_list(this, outs, app.led_out_var.get());
    const std::pair<const char*, QComboBox*> rows[] = {
        {"MIDI In:", in_box_}, {"Audio Out:", out_box_}, {"LED Out:", led_box_}};
    int row = 0;
    for (const auto& [label, box] : rows) {
        grid->addWidget(new QLabel(label, this), row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(box, row, 1);
        ++row;
    }

    ok_button_ = new QPushButton("OK", this);
    auto* ok_row = new QVBoxLayout();
    ok_row->setContentsMargins(0, 8, 0, 8);
    ok_row->addWidget(ok_button_);
    grid->addLayout(ok_row, row, 0, 1, 2);
    connect(ok_button_, &QPushButton::clicked, this, [this] { accept_choice(); });
}

std::string PortsDialog::chosen(const QComboBox* box) {
    const QString text = box->currentIndex() < 0 ? box->placeholderText() : box->currentText();
    return text.toStdString();
}

void PortsDialog::accept_choice() {
    app_.apply_port_choice(chosen(in_box_), chosen(out_box_), chosen(led_box_));
    accept();
}

void run_ports_dialog(QWidget* parent, App& app) {
    PortsDialog dialog(parent, app);
    dialog.exec();
}

} // namespace tarvelo
