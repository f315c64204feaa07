#include "trainer/gui/kit_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "trainer/app/app.h"
#include "trainer/display/qt_image.h"
#include "trainer/gui/app_icon.h"
#include "trainer/gui/field_label.h"
#include "trainer/gui/live_refresh.h"

namespace tarvelo {

namespace {

constexpr int REFRESH_MS = 50;
constexpr int ICON_PX = 28;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

QString lane_name(int lane) {
    return qs(note_label(LANE_ORDER.at(static_cast<std::size_t>(lane))));
}

QString notes_text(const std::vector<int>& notes) {
    if (notes.empty()) {
        return QStringLiteral("none");
    }
    QStringList parts;
    for (int n : notes) {
        parts << QString::number(n);
    }
    return parts.join(QStringLiteral(", "));
}

QString bands_text(const LaneRules& rules) {
    const DynamicsBands b = rules.dynamics();
    QString text = QStringLiteral("ghost below %1").arg(b.normal_from);
    text += b.accent_from > 127 ? QStringLiteral(", no accent")
                                : QStringLiteral(", accent from %1").arg(b.accent_from);
    if (!rules.bands) {
        text += QStringLiteral(" (usual)");
    }
    return text;
}

QString pedal_text(const std::optional<PedalRange>& pedal) {
    if (!pedal) {
        return QStringLiteral("Hi-hat pedal: not learned (closed at 127, open at 0 assumed)");
    }
    return QStringLiteral("Hi-hat pedal: closed at %1, open at %2")
        .arg(pedal->closed)
        .arg(pedal->open);
}

QString live_text(const KitLiveLine& line) {
    const QString none = QStringLiteral("-");
    return QStringLiteral("Last from the kit: note %1, velocity %2, controller 4: %3")
        .arg(line.note ? QString::number(*line.note) : none)
        .arg(line.note ? QString::number(line.velocity) : none)
        .arg(line.pedal ? QString::number(*line.pedal) : none);
}

const char* group_text(DynamicsCalibration::Group group) {
    switch (group) {
    case DynamicsCalibration::Group::soft:
        return "softly";
    case DynamicsCalibration::Group::normal:
        return "normally";
    default:
        return "hard";
    }
}

// What the drummer strikes next while a lane's dynamics are calibrated.
QString calibration_prompt(const QString& lane, const DynamicsCalibration& calibration) {
    return QStringLiteral("Strike %1 %2: %3 more.")
        .arg(lane, QString::fromUtf8(group_text(calibration.group())))
        .arg(calibration.strikes_left());
}

QSpinBox* rule_box(QWidget* parent, int max, const QString& suffix) {
    auto* box = new QSpinBox(parent);
    box->setRange(0, max);
    box->setSuffix(suffix);
    return box;
}

} // namespace

KitWindow::KitWindow(App& app, QWidget* parent)
    : QDialog(parent), app_(app), book_(app.kit_book()) {
    setWindowTitle(QStringLiteral("Kit"));
    apply_icon(this, app.fields().app_icon);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(build_book_row());

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    const QStringList headings = {QString(),
                                  QStringLiteral("Lane"),
                                  QStringLiteral("Notes"),
                                  QString(),
                                  QString(),
                                  QStringLiteral("Velocity floor"),
                                  QStringLiteral("Retrigger guard"),
                                  QString(),
                                  QStringLiteral("Dynamics")};
    for (int c = 0; c < headings.size(); ++c) {
        grid->addWidget(new QLabel(headings[c], this), 0, c);
    }
    for (int lane = 0; lane < LANE_COUNT; ++lane) {
        build_lane_row(grid, lane);
    }
    layout->addLayout(grid);

    live_ = new QLabel(this);
    prompt_ = new QLabel(this);
    pedal_ = new QLabel(this);
    layout->addWidget(live_);
    layout->addWidget(prompt_);
    auto* pedal_row = new QHBoxLayout;
    pedal_row->addWidget(pedal_, 1);
    learn_pedal_ = new QPushButton(QStringLiteral("Learn pedal"), this);
    connect(learn_pedal_, &QPushButton::clicked, this, [this] {
        stop_learning();
        learning_pedal_ = true;
        app_.kit_reader().learn_pedal(true);
        prompt_->setText(QStringLiteral("Press the hi-hat pedal down fully and let it up again."));
    });
    pedal_row->addWidget(learn_pedal_);
    layout->addLayout(pedal_row);

    auto* bottom = new QHBoxLayout;
    reset_ = new QPushButton(QStringLiteral("Reset to General MIDI"), this);
    connect(reset_, &QPushButton::clicked, this, [this] {
        stop_learning();
        KitBook book = book_;
        book.active_map() = KitMap();
        keep(book);
    });
    bottom->addWidget(reset_);
    bottom->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    // Enter in the name field or a spin box must not strike a button.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
    }
    new LiveRefresh(this, REFRESH_MS, [this] { refresh(); });
    show_book();
    live_->setText(live_text(app_.kit_reader().live_line()));
}

KitWindow::~KitWindow() {
    // The main window deletes this one before its App, without hiding it first.
    if (isVisible()) {
        stop_learning();
        app_.show_kit_window(false);
    }
}

QWidget* KitWindow::build_book_row() {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    kit_box_ = new QComboBox(row);
    h->addWidget(label_for(kit_box_, QStringLiteral("Kit:"), row));
    h->addWidget(kit_box_, 1);
    connect(kit_box_, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        KitBook book = book_;
        if (!showing_ && book.select(name.toStdString())) {
            stop_learning();
            keep(book);
        }
    });
    kit_name_ = new QLineEdit(row);
    h->addWidget(label_for(kit_name_, QStringLiteral("Name:"), row));
    h->addWidget(kit_name_, 1);
    // A name that is empty or taken changes nothing.
    add_kit_ = new QPushButton(QStringLiteral("Add kit"), row);
    connect(add_kit_, &QPushButton::clicked, this, [this] {
        KitBook book = book_;
        const std::string name = kit_name_->text().trimmed().toStdString();
        if (book.add(name) && book.select(name)) {
            keep(book);
        }
    });
    rename_kit_ = new QPushButton(QStringLiteral("Rename kit"), row);
    connect(rename_kit_, &QPushButton::clicked, this, [this] {
        KitBook book = book_;
        if (book.rename(book.active().name, kit_name_->text().trimmed().toStdString())) {
            keep(book);
        }
    });
    remove_kit_ = new QPushButton(QStringLiteral("Remove kit"), row);
    connect(remove_kit_, &QPushButton::clicked, this, [this] {
        KitBook book = book_;
        if (book.remove(book.active().name)) {
            keep(book);
        }
    });
    h->addWidget(add_kit_);
    h->addWidget(rename_kit_);
    h->addWidget(remove_kit_);
    return row;
}

void KitWindow::build_lane_row(QGridLayout* grid, int lane) {
    LaneRow& r = rows_.at(static_cast<std::size_t>(lane));
    const int at = lane + 1;
    const QString name = lane_name(lane);
    r.icon = new QLabel(this);
    const auto& icons = app_.display().icons;
    const auto icon = icons.find(LANE_ORDER.at(static_cast<std::size_t>(lane)));
    if (icon != icons.end()) {
        if (const auto* image = dynamic_cast<const QtImage*>(icon->second.get())) {
            r.icon->setPixmap(QPixmap::fromImage(image->image().scaled(
                ICON_PX, ICON_PX, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        }
    }
    r.name = new QLabel(name, this);
    r.notes = new QLabel(this);
    r.learn = new QPushButton(QStringLiteral("Learn"), this);
    r.remove = new QPushButton(QStringLiteral("Remove"), this);
    r.floor = rule_box(this, 127, QString());
    r.guard = rule_box(this, MAX_RETRIGGER_MS, QStringLiteral(" ms"));
    r.dynamics = new QPushButton(QStringLiteral("Dynamics"), this);
    r.bands = new QLabel(this);
    // The rows' controls share their texts; the lane tells them apart.
    for (QWidget* w :
         std::initializer_list<QWidget*>{r.learn, r.remove, r.floor, r.guard, r.dynamics}) {
        w->setAccessibleDescription(name);
    }
    r.floor->setAccessibleName(QStringLiteral("Velocity floor"));
    r.guard->setAccessibleName(QStringLiteral("Retrigger guard"));
    connect(r.learn, &QPushButton::clicked, this, [this, lane] { learn(lane); });
    connect(r.remove, &QPushButton::clicked, this, [this, lane] {
        KitBook book = book_;
        book.active_map().clear_lane(lane);
        keep(book);
    });
    connect(r.floor, &QSpinBox::valueChanged, this, [this, lane](int v) {
        if (!showing_) {
            KitBook book = book_;
            book.active_map().rules(lane).velocity_floor = v;
            keep(book);
        }
    });
    connect(r.guard, &QSpinBox::valueChanged, this, [this, lane](int v) {
        if (!showing_) {
            KitBook book = book_;
            book.active_map().rules(lane).retrigger_ms = v;
            keep(book);
        }
    });
    connect(r.dynamics, &QPushButton::clicked, this, [this, lane] { calibrate(lane); });
    int c = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{r.icon, r.name, r.notes, r.learn, r.remove,
                                                      r.floor, r.guard, r.dynamics, r.bands}) {
        grid->addWidget(w, at, c++);
    }
}

void KitWindow::keep(const KitBook& book) {
    book_ = book;
    app_.change_kits(book_);
    show_book();
}

void KitWindow::show_book() {
    const bool was = showing_;
    showing_ = true;
    {
        const QSignalBlocker block(kit_box_);
        kit_box_->clear();
        for (const NamedKit& kit : book_.kits()) {
            kit_box_->addItem(qs(kit.name));
        }
        kit_box_->setCurrentIndex(static_cast<int>(book_.active_index()));
    }
    const KitMap& map = book_.active().map;
    for (int lane = 0; lane < LANE_COUNT; ++lane) {
        LaneRow& r = rows_.at(static_cast<std::size_t>(lane));
        r.notes->setText(notes_text(map.notes_of(lane)));
        r.floor->setValue(map.rules(lane).velocity_floor);
        r.guard->setValue(map.rules(lane).retrigger_ms);
        r.bands->setText(bands_text(map.rules(lane)));
    }
    pedal_->setText(pedal_text(map.pedal()));
    remove_kit_->setEnabled(book_.kits().size() > 1);
    showing_ = was;
}

void KitWindow::learn(int lane) {
    stop_learning();
    learning_ = lane;
    app_.kit_reader().learn_lane(lane);
    prompt_->setText(QStringLiteral("Strike the pad for %1.").arg(lane_name(lane)));
}

void KitWindow::calibrate(int lane) {
    stop_learning();
    calibrating_ = lane;
    calibration_.emplace();
    prompt_->setText(calibration_prompt(lane_name(lane), *calibration_));
}

void KitWindow::stop_learning() {
    if (learning_ != NO_LANE) {
        app_.kit_reader().learn_lane(NO_LANE);
    }
    if (learning_pedal_) {
        app_.kit_reader().learn_pedal(false);
    }
    learning_ = NO_LANE;
    learning_pedal_ = false;
    calibrating_ = NO_LANE;
    calibration_.reset();
    prompt_->clear();
}

void KitWindow::refresh() {
    KitProcessor& reader = app_.kit_reader();
    const KitLiveLine line = reader.live_line();
    live_->setText(live_text(line));
    if (const auto learned = reader.take_learned_note()) {
        learning_ = NO_LANE;
        prompt_->setText(QStringLiteral("Note %1 now plays %2.")
                             .arg(learned->note)
                             .arg(lane_name(learned->lane)));
        KitBook book = book_;
        book.active_map().assign(learned->note, learned->lane);
        keep(book);
    }
    if (const auto pedal = reader.take_learned_pedal()) {
        learning_pedal_ = false;
        prompt_->setText(QStringLiteral("The hi-hat pedal is learned."));
        KitBook book = book_;
        book.active_map().set_pedal(*pedal);
        keep(book);
    }
    take_calibration_strike(line);
}

void KitWindow::take_calibration_strike(const KitLiveLine& line) {
    const bool struck = line.count != seen_;
    seen_ = line.count;
    if (!struck || !calibration_ || !line.note ||
        book_.active().map.lane_of_note(*line.note) != calibrating_) {
        return;
    }
    calibration_->strike(line.velocity);
    const QString name = lane_name(calibrating_);
    if (calibration_->group() != DynamicsCalibration::Group::complete) {
        prompt_->setText(calibration_prompt(name, *calibration_));
        return;
    }
    const std::optional<DynamicsBands> bands = calibration_->bands();
    const int lane = calibrating_;
    stop_learning();
    if (!bands) {
        prompt_->setText(QStringLiteral("The strikes on %1 did not get louder from soft to hard; "
                                        "press \"Dynamics\" to try again.")
                             .arg(name));
        return;
    }
    KitBook book = book_;
    book.active_map().rules(lane).bands = *bands;
    keep(book);
    prompt_->setText(
        QStringLiteral("%1: %2.").arg(name, bands_text(book_.active().map.rules(lane))));
}

void KitWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    book_ = app_.kit_book();
    show_book();
    seen_ = app_.kit_reader().live_line().count;
    app_.show_kit_window(true);
}

void KitWindow::hideEvent(QHideEvent* event) {
    stop_learning();
    app_.show_kit_window(false);
    QDialog::hideEvent(event);
}

} // namespace tarvelo
