/*
 * Builds the fixed-size generator window and turns each press of its button into one call of
 * generate_from_form. The constructor sets the icon and lays out the widgets; after that, Qt
 * signals drive the two handlers. Entries are passed on as plain text without checks here, and the
 * outcome decides whether an error box or a new status line and a notice appear. The message boxes
 * and the random generator are held by reference, so both must outlive the window.
 */
#include "groovegen/pattern_gui.h"

#include <iostream>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/file_io.h"
#include "groovegen/generate_form.h"
#include "groovegen/styles.h"
#include "groovegen/texts.h"

namespace tarvelo::groovegen {

namespace {

// A key the text table lacks shows up as the key itself, since t falls back to it.
QString qtext(std::string_view key) {
    return QString::fromStdString(t(key));
}

QString qstr(const std::string& text) {
    return QString::fromStdString(text);
}

// A cell holding one widget with space around it; without an alignment the widget fills the
// cell's width.
QWidget* padded(QWidget* widget, QMargins space, Qt::Alignment align = {}) {
    // Made without a parent: adding the cell to a layout of the window hands it over, and the cell
    // in turn owns the widget inside.
    auto* cell = new QWidget;
    auto* box = new QHBoxLayout(cell);
    box->setContentsMargins(space);
    box->setSpacing(0);
    box->addWidget(widget, align ? 0 : 1, align);
    return cell;
}

// An entry as wide as eight digits.
QLineEdit* narrow_entry() {
    auto* entry = new QLineEdit;
    entry->setFixedWidth(entry->fontMetrics().horizontalAdvance(QString(8, QLatin1Char('0'))) + 12);
    return entry;
}

// The list can't be typed into, so currentText is one of the entries. If current is not among
// them, the first entry stays selected.
QComboBox* read_only_list(std::span<const std::string_view> entries, std::string_view current) {
    auto* list = new QComboBox;
    for (std::string_view entry : entries) {
        list->addItem(QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size())));
    }
    list->setCurrentText(QString::fromUtf8(current.data(), static_cast<qsizetype>(current.size())));
    return list;
}

} // namespace

// A null console means std::cout. An icon that fails to load is only reported there, and the
// window is built all the same.
PatternGUI::PatternGUI(AppDirs dirs, std::filesystem::path icon_path, MessageBoxes& boxes, Rng& rng,
                       std::ostream* console, QWidget* parent)
    : QWidget(parent), dirs_(std::move(dirs)), boxes_(boxes), rng_(rng) {
    setWindowTitle(qtext("title"));
    setFixedSize(420, 260);
    _set_icon(icon_path, console != nullptr ? *console : std::cout);
    _build_grid();
}

void PatternGUI::_set_icon(const std::filesystem::path& icon_path, std::ostream& console) {
    const QString file = qstr(path_to_utf8(icon_path));
    QImageReader reader(file);
    // The image is decoded once just to test it, because QIcon reports no error for a missing or
    // damaged file.
    if (reader.read().isNull()) {
        console << "Icon konnte nicht gesetzt werden: " << reader.errorString().toStdString()
                << ": " << path_to_utf8(icon_path) << std::endl;
        return;
    }
    setWindowIcon(QIcon(file));
}

// Runs once, from the constructor, as a widget takes only one layout. Rows 0 to 4 hold the inputs,
// 5 the button, 6 the status text, and the empty row 7 takes the spare height.
void PatternGUI::_build_grid() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame;
    outer->addWidget(frame);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setSpacing(0);
    // Spare width goes to the input column, so the labels keep their natural width.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(7, 1); // rows keep their natural height; spare height stays below

    const QMargins column1(5, 3, 5, 3);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    auto label = [&](std::string_view key, int row) {
        grid->addWidget(padded(new QLabel(qtext(key)), {}, left), row, 0);
    };

    genre_var_ = read_only_list(GENRES, "rock");
    label("genre", 0);
    grid->addWidget(padded(genre_var_, column1), 0, 1);

    mode_var_ = read_only_list(MODES, "full");
    label("mode", 1);
    grid->addWidget(padded(mode_var_, column1), 1, 1);

    bars_var_ = narrow_entry();
    bars_var_->setText("24");
    label("bars", 2);
    grid->addWidget(padded(bars_var_, column1, left), 2, 1);

    use_default_tempo_ = new QCheckBox(qtext("default_tempo"));
    use_default_tempo_->setChecked(true);
    grid->addWidget(padded(use_default_tempo_, {0, 5, 0, 2}, left), 3, 0, 1, 2);
    // Connected only after the box is ticked above: the handler uses tempo_entry_, which is still
    // null at this point.
    connect(use_default_tempo_, &QCheckBox::toggled, this, [this] { _on_tempo_mode_change(); });

    tempo_entry_ = narrow_entry();
    // Set by hand to match the ticked box, since no toggled signal has reached the handler yet.
    tempo_entry_->setEnabled(false);
    label("tempo", 4);
    grid->addWidget(padded(tempo_entry_, column1, left), 4, 1);

    generate_button_ = new QPushButton(qtext("generate"));
    grid->addWidget(padded(generate_button_, {0, 10, 0, 4}, Qt::AlignHCenter), 5, 0, 1, 2);
    // Passing this as the context ends the connection when the window is destroyed, so the lambda
    // can't run on a dead window.
    connect(generate_button_, &QPushButton::clicked, this, [this] { _on_generate(); });

    // The report of a long genre and mode name runs wider than the window: it wraps onto a
    // second line across the whole width instead of being cut off.
    status_var_ = new QLabel(qtext("status_ready"));
    status_var_->setStyleSheet("color: #555;");
    status_var_->setWordWrap(true);
    status_var_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(padded(status_var_, {0, 6, 0, 0}), 6, 0, 1, 2);
}

// Only the enabled state changes. A tempo typed earlier stays in the entry and counts again once
// the box is unticked.
void PatternGUI::_on_tempo_mode_change() {
    tempo_entry_->setEnabled(!use_default_tempo_->isChecked());
}

void PatternGUI::_on_generate() {
    GenerateForm form;
    form.genre = genre_var_->currentText().toStdString();
    form.mode = mode_var_->currentText().toStdString();
    form.bars = bars_var_->text().toStdString();
    // With the default ticked, form.tempo is left as GenerateForm sets it up, so old text in the
    // disabled entry has no effect.
    if (!use_default_tempo_->isChecked()) {
        form.tempo = tempo_entry_->text().toStdString();
    }
    const GenerateOutcome outcome = generate_from_form(form, dirs_, rng_);
    if (!outcome.ok) {
        boxes_.show_error(this, qtext("error"), qstr(outcome.error));
        // The status line keeps the report of the last groove that succeeded.
        return;
    }
    // Set before the box opens, because show_info may block until the user closes it.
    status_var_->setText(qstr(outcome.status));
    boxes_.show_info(this, qtext("done_title"), qstr(outcome.done));
}

} // namespace tarvelo::groovegen
