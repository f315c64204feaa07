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
    apply_icon(this, app.fields().app_icon);
    setWindowModality(Qt::ApplicationModal);

    // Each direction is listed once, afresh.
    PortLists offered = app.offered_port_names();
    const PortChoice names = app.rig().port_names();

    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);

    int row = 0;
    for (const PortRoleInfo& role : PORT_ROLES) {
        QComboBox* list = make_list(this, offered[role.role], names.at(role.role));
        const QString label =
            QString::fromUtf8(role.name.data(), static_cast<qsizetype>(role.name.size())) +
            QLatin1Char(':');
        grid->addWidget(new QLabel(label, this), row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(list, row, 1);
        boxes_[role.role] = list;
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
    PortChoice choice;
    for (const auto& [role, list] : boxes_) {
        choice[role] = chosen(list);
    }
    app_.choose_ports(choice);
    accept();
}

void run_ports_dialog(QWidget* parent, App& app) {
    PortsDialog dialog(parent, app);
    dialog.exec();
}

} // namespace tarvelo
