#include "trainer/gui/settings_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <initializer_list>
#include <set>

#include "trainer/chart/vocabulary.h"
#include "trainer/gui/app_icon.h"
#include "trainer/gui/field_label.h"
#include "trainer/gui/text_spin_box.h"
#include "trainer/midi_io/play_mode.h"
#include "trainer/settings/dialog_logic.h"

namespace tarvelo {

namespace {

// Title, icon and modality shared by the settings dialogs. An icon that cannot be read just
// leaves the dialog without one.
void set_up(QDialog* dialog, const std::string& icon, const char* title) {
    dialog->setWindowTitle(QString::fromUtf8(title));
    apply_icon(dialog, icon);
    dialog->setModal(true);
}

// A grid without gaps of its own: every cell brings its own padding (see place()).
QGridLayout* new_grid(QWidget* owner) {
    auto* grid = new QGridLayout(owner);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}

// Puts a widget into a grid cell surrounded by its own padding in pixels, so neighbouring
// cells add their paddings up the way the layout of these dialogs was drawn.
void place(QGridLayout* grid, QWidget* widget, int row, int col, int col_span, QMargins pad,
           Qt::Alignment align) {
    auto* cell = new QWidget;
    auto* box = new QHBoxLayout(cell);
    box->setContentsMargins(pad);
    box->setSpacing(0);
    box->addWidget(widget, 0, align | Qt::AlignVCenter);
    grid->addWidget(cell, row, col, 1, col_span);
}

// Texts from song files are shown as they are, never as markup.
QLabel* plain_label(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* plain_label(const std::string& text) {
    return plain_label(QString::fromStdString(text));
}

// Enter in a field must not press a button, as nothing here has a default action.
QPushButton* button(const QString& text) {
    auto* b = new QPushButton(text);
    b->setAutoDefault(false);
    return b;
}

// A colour field four characters wide with a raised two-pixel rim.
QLabel* make_swatch() {
    auto* swatch = new QLabel;
    swatch->setFrameStyle(QFrame::Box | QFrame::Raised);
    swatch->setLineWidth(1);
    swatch->setMidLineWidth(0);
    swatch->setAutoFillBackground(true);
    const QFontMetrics fm(swatch->font());
    const int rim = 2 * swatch->frameWidth() + 2;
    swatch->setFixedSize(fm.horizontalAdvance(QLatin1Char('0')) * 4 + rim, fm.height() + rim);
    return swatch;
}

// A colour the toolkit cannot read leaves the swatch as it was.
void paint_swatch(QLabel* swatch, const std::string& color) {
    const QColor c(QString::fromStdString(color));
    if (!c.isValid()) {
        return;
    }
    QPalette pal = swatch->palette();
    pal.setColor(QPalette::Window, c);
    swatch->setPalette(pal);
}

} // namespace

std::optional<std::string> choose_color(QWidget* parent, const std::string& initial) {
    const QColor chosen = QColorDialog::getColor(QColor(QString::fromStdString(initial)), parent);
    if (!chosen.isValid()) {
        return std::nullopt;
    }
    return chosen.name(QColor::HexRgb).toLower().toStdString();
}

// ---- Tracks --------------------------------------------------------------------------------

TrackMixerDialog::TrackMixerDialog(QWidget* parent, App& app)
    : TrackMixerDialog(parent,
                       app.song().chart ? app.song().chart->track_info : std::vector<TrackInfo>{},
                       app.song().drum_tracks, app.song().muted_tracks, app.fields().app_icon,
                       [&app](const std::set<int>& drums, const std::set<int>& mutes) {
                           app.choose_tracks(drums, mutes);
                       }) {}

TrackMixerDialog::TrackMixerDialog(QWidget* parent, const std::vector<TrackInfo>& tracks,
                                   const std::set<int>& drums, const std::set<int>& mutes,
                                   const std::string& icon, Apply apply)
    : QDialog(parent), apply_(std::move(apply)), tracks_(tracks) {
    set_up(this, icon, "Tracks");
    for (const TrackInfo& track : tracks_) {
        drums_.push_back(drums.contains(track.index) ? 1 : 0);
        mutes_.push_back(mutes.contains(track.index) ? 1 : 0);
    }

    auto* grid = new_grid(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    header_ = plain_label(QStringLiteral("Drums = for visualization & 'Drums only'"));
    place(grid, header_, 0, 0, 4, {4, 4, 4, 4}, Qt::AlignLeft);

    // As many rows as the screen leaves room for; the scroll bar moves the tracks through them.
    const int row_height = QCheckBox(QStringLiteral("Mute")).sizeHint().height();
    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    const int available = screen != nullptr ? screen->availableGeometry().height() : 768;
    // Header, OK button, title bar and frame.
    constexpr int AROUND = 120;
    const int fit = std::max(1, (available - AROUND) / std::max(1, row_height));
    const int shown_rows = std::min(static_cast<int>(tracks_.size()), fit);
    // The name column is as wide as the widest name of all tracks, not only of those shown.
    const QFontMetrics fm(font());
    int name_width = 0;
    for (const TrackInfo& track : tracks_) {
        name_width = std::max(name_width,
                              fm.horizontalAdvance(QString::fromStdString(track_row_text(track))));
    }
    for (int i = 0; i < shown_rows; ++i) {
        Row r;
        r.index = plain_label(QString());
        r.name = plain_label(QString());
        r.name->setMinimumWidth(name_width);
        r.drums = new QCheckBox(QStringLiteral("Drums"));
        r.mute = new QCheckBox(QStringLiteral("Mute"));
        // A tick counts however it comes: mouse, keyboard or a screen reader's action.
        connect(r.drums, &QCheckBox::toggled, this, [this, i](bool on) {
            drums_[static_cast<std::size_t>(scroll_->value() + i)] = on ? 1 : 0;
        });
        connect(r.mute, &QCheckBox::toggled, this, [this, i](bool on) {
            mutes_[static_cast<std::size_t>(scroll_->value() + i)] = on ? 1 : 0;
        });
        place(grid, r.index, i + 1, 0, 1, {4, 0, 4, 0}, Qt::AlignLeft);
        place(grid, r.name, i + 1, 1, 1, {4, 0, 4, 0}, Qt::AlignLeft);
        place(grid, r.drums, i + 1, 2, 1, {4, 0, 4, 0}, Qt::AlignHCenter);
        place(grid, r.mute, i + 1, 3, 1, {4, 0, 8, 0}, Qt::AlignHCenter);
        rows_.push_back(r);
    }
    scroll_ = new QScrollBar(Qt::Vertical);
    scroll_->setRange(0, static_cast<int>(tracks_.size()) - shown_rows);
    scroll_->setPageStep(shown_rows);
    scroll_->setVisible(shown_rows < static_cast<int>(tracks_.size()));
    grid->addWidget(scroll_, 1, 4, std::max(1, shown_rows), 1);
    connect(scroll_, &QScrollBar::valueChanged, this, [this] { bind(); });

    ok_ = button(QStringLiteral("OK"));
    place(grid, ok_, shown_rows + 1, 0, 4, {0, 8, 0, 8}, Qt::AlignHCenter);
    connect(ok_, &QPushButton::clicked, this, [this] { apply_and_close(); });
    bind();
}

void TrackMixerDialog::bind() {
    const int first = scroll_->value();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const auto k = static_cast<std::size_t>(first) + i;
        const Row& r = rows_[i];
        r.index->setText(QString::number(tracks_[k].index));
        r.name->setText(QString::fromStdString(track_row_text(tracks_[k])));
        const QSignalBlocker b1(r.drums);
        const QSignalBlocker b2(r.mute);
        r.drums->setChecked(drums_[k] != 0);
        r.mute->setChecked(mutes_[k] != 0);
    }
}

const TrackMixerDialog::Row& TrackMixerDialog::shown(int row) {
    const int first = scroll_->value();
    const int n = static_cast<int>(rows_.size());
    if (row < first) {
        scroll_->setValue(row);
    } else if (row >= first + n) {
        scroll_->setValue(row - n + 1);
    }
    return rows_.at(static_cast<std::size_t>(row - scroll_->value()));
}

void TrackMixerDialog::wheelEvent(QWheelEvent* event) {
    // The wheel scrolls the tracks wherever the pointer is over the dialog.
    QCoreApplication::sendEvent(scroll_, event);
}

void TrackMixerDialog::apply_and_close() {
    std::set<int> drums;
    std::set<int> mutes;
    for (std::size_t k = 0; k < tracks_.size(); ++k) {
        if (drums_[k] != 0) {
            drums.insert(tracks_[k].index);
        }
        if (mutes_[k] != 0) {
            mutes.insert(tracks_[k].index);
        }
    }
    apply_(drums, mutes);
    accept();
}

// ---- Further Settings ----------------------------------------------------------------------

AdvancedDialog::AdvancedDialog(QWidget* parent, App& app) : QDialog(parent), app_(app) {
    const WindowFields& fields = app.fields();
    set_up(this, fields.app_icon, "Further Settings");
    auto* grid = new_grid(this);

    offset_ = new TextSpinBox(fields.offset_var.bound_text(), -300, 300, 1, 0);
    sync_ = new TextSpinBox(fields.audio_lag_var.bound_text(), -300, 300, 1, 0);
    preroll_ = new TextSpinBox(fields.preroll_var.bound_text(), 0.0, 10.0, 0.5, 1);
    // Start and every save need the pre-roll as a number, so letters are refused there.
    preroll_->set_numeric_only(true);
    const std::pair<TextSpinBox*, Field> boxes[] = {
        {offset_, Field::offset}, {sync_, Field::sync}, {preroll_, Field::preroll}};
    for (const auto& [box, field] : boxes) {
        box->set_width_chars(8);
        box->on_text = [this, f = field](const std::string& t) { app_.type_into(f, t); };
        box->on_step = [this, f = field](const std::string& t) { app_.step(f, t); };
    }

    mode_ = new QComboBox;
    mode_->setEditable(false);
    for (const std::string_view mode : PLAY_MODE_TEXTS) {
        mode_->addItem(QString::fromUtf8(mode.data(), static_cast<qsizetype>(mode.size())));
    }
    mode_->setMinimumContentsLength(20);
    mode_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    show_mode(fields.mode_var.get());
    connect(mode_, &QComboBox::activated, this,
            [this](int index) { app_.choose_play_mode(mode_->itemText(index).toStdString()); });
    mode_listener_ =
        fields.mode_var.on_change([this](const std::string& mode) { show_mode(mode); });

    const QMargins pad{6, 4, 6, 4};
    const std::pair<const char*, QWidget*> rows[] = {{"Offset (ms):", offset_},
                                                     {"Sync (ms):", sync_},
                                                     {"Pre-Roll (s):", preroll_},
                                                     {"Mode:", mode_}};
    int row = 0;
    for (const auto& [label, field] : rows) {
        QLabel* name = label_for(field, QString::fromUtf8(label), this);
        name->setTextFormat(Qt::PlainText);
        place(grid, name, row, 0, 1, pad, Qt::AlignLeft);
        place(grid, field, row, 1, 1, pad, Qt::AlignLeft);
        ++row;
    }
    close_ = button(QStringLiteral("close"));
    place(grid, close_, row, 0, 2, {0, 8, 0, 8}, Qt::AlignHCenter);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
}

AdvancedDialog::~AdvancedDialog() {
    app_.fields().mode_var.off(mode_listener_);
}

void AdvancedDialog::show_mode(const std::string& mode) {
    const QString text = QString::fromStdString(mode);
    const int index = mode_->findText(text);
    // A mode from a hand-edited file that is none of the three is shown, not replaced.
    mode_->setPlaceholderText(index < 0 ? text : QString());
    mode_->setCurrentIndex(index);
}

// ---- Lane colours --------------------------------------------------------------------------

LaneColorsDialog::LaneColorsDialog(QWidget* parent, App& app, ColorChooser chooser)
    : QDialog(parent), app_(app), chooser_(std::move(chooser)) {
    set_up(this, app.fields().app_icon, "Lane-colors");
    auto* grid = new_grid(this);
    place(grid, plain_label(QStringLiteral("Color per instrument/lane")), 0, 0, 3, {6, 6, 6, 4},
          Qt::AlignLeft);

    for (std::size_t lane = 0; lane < LANE_ORDER.size(); ++lane) {
        const int note = LANE_ORDER[lane];
        const int row = static_cast<int>(lane) + 1;
        Row r;
        r.label = plain_label(note_label(note));
        r.swatch = make_swatch();
        paint_swatch(r.swatch, lane_color_or_fallback(app.display().lane_colors, note));
        r.change = button(QStringLiteral("Ändern…"));
        place(grid, r.label, row, 0, 1, {6, 2, 6, 2}, Qt::AlignLeft);
        place(grid, r.swatch, row, 1, 1, {6, 2, 6, 2}, Qt::AlignHCenter);
        place(grid, r.change, row, 2, 1, {2, 2, 8, 2}, Qt::AlignHCenter);
        connect(r.change, &QPushButton::clicked, this,
                [this, lane] { _choose(static_cast<int>(lane)); });
        rows_.push_back(r);
    }
    close_ = button(QStringLiteral("close"));
    place(grid, close_, 13, 0, 3, {0, 8, 0, 8}, Qt::AlignHCenter);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
}

void LaneColorsDialog::_choose(int lane) {
    const int note = LANE_ORDER.at(static_cast<std::size_t>(lane));
    const std::optional<std::string> chosen =
        chooser_(this, lane_color_or_fallback(app_.display().lane_colors, note));
    if (!chosen) {
        return;
    }
    app_.choose_lane_color(note, *chosen);
    paint_swatch(rows_.at(static_cast<std::size_t>(lane)).swatch, *chosen);
}

// ---- running them --------------------------------------------------------------------------

void run_track_mixer(QWidget* parent, App& app) {
    TrackMixerDialog dialog(parent, app);
    dialog.exec();
}

void run_advanced_dialog(QWidget* parent, App& app) {
    AdvancedDialog dialog(parent, app);
    dialog.exec();
}

void run_lane_colors_dialog(QWidget* parent, App& app, ColorChooser chooser) {
    LaneColorsDialog dialog(parent, app, std::move(chooser));
    dialog.exec();
}

} // namespace tarvelo
