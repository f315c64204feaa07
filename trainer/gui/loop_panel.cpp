#include "trainer/gui/loop_panel.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "trainer/app/app.h"
#include "trainer/gui/app_icon.h"
#include "trainer/gui/field_label.h"
#include "trainer/gui/live_refresh.h"

namespace tarvelo {

namespace {

constexpr int REFRESH_MS = 200;

QSpinBox* percent_box(int low, int high, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(low, high);
    return box;
}

} // namespace

LoopPanel::LoopPanel(App& app, QWidget* parent) : QDialog(parent), app_(app) {
    setWindowTitle(QStringLiteral("Loop"));
    apply_icon(this, app.fields().app_icon);

    from_ = new QDoubleSpinBox(this);
    to_ = new QDoubleSpinBox(this);
    from_label_ = label_for(from_, QStringLiteral("From bar:"), this);
    to_label_ = label_for(to_, QStringLiteral("To bar:"), this);
    on_ = new QCheckBox(QStringLiteral("Loop on"), this);
    trainer_ = new QCheckBox(QStringLiteral("Speed trainer"), this);
    start_tempo_ = percent_box(50, 200, this);
    step_ = percent_box(1, 50, this);
    target_tempo_ = percent_box(50, 200, this);
    accuracy_ = percent_box(0, 100, this);
    auto* hint =
        new QLabel(QStringLiteral("Or drag across the highway with the right mouse button."), this);
    hint->setWordWrap(true);
    state_ = new QLabel(this);

    auto* grid = new QGridLayout;
    grid->addWidget(from_label_, 0, 0);
    grid->addWidget(from_, 0, 1);
    grid->addWidget(to_label_, 1, 0);
    grid->addWidget(to_, 1, 1);
    grid->addWidget(on_, 2, 0, 1, 2);
    grid->addWidget(hint, 3, 0, 1, 2);
    grid->addWidget(trainer_, 4, 0, 1, 2);
    const std::pair<const char*, QSpinBox*> trainer_rows[] = {{"Start tempo %:", start_tempo_},
                                                              {"Step %:", step_},
                                                              {"Target tempo %:", target_tempo_},
                                                              {"Required accuracy %:", accuracy_}};
    int row = 5;
    for (const auto& [text, box] : trainer_rows) {
        grid->addWidget(label_for(box, QString::fromUtf8(text), this), row, 0);
        grid->addWidget(box, row, 1);
        ++row;
    }
    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addWidget(state_);

    show_settings(app_.fields().loop.get());
    listener_ = app_.fields().loop.on_change([this](const LoopSettings& s) { show_settings(s); });

    // Every change of a field or switch, however it comes, takes effect at once.
    for (QDoubleSpinBox* box : {from_, to_}) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { take_settings(); });
    }
    for (QSpinBox* box : {start_tempo_, step_, target_tempo_, accuracy_}) {
        connect(box, &QSpinBox::valueChanged, this, [this] { take_settings(); });
    }
    for (QCheckBox* box : {on_, trainer_}) {
        connect(box, &QCheckBox::toggled, this, [this] { take_settings(); });
    }
    new LiveRefresh(this, REFRESH_MS, [this] { show_state(); });
    show_state();
}

LoopPanel::~LoopPanel() {
    app_.fields().loop.off(listener_);
}

void LoopPanel::show_settings(const LoopSettings& s) {
    const QSignalBlocker b1(from_);
    const QSignalBlocker b2(to_);
    const QSignalBlocker b3(on_);
    const QSignalBlocker b4(trainer_);
    const QSignalBlocker b5(start_tempo_);
    const QSignalBlocker b6(step_);
    const QSignalBlocker b7(target_tempo_);
    const QSignalBlocker b8(accuracy_);
    // Bars where the song has a bar grid, else seconds of the song.
    const MidiChart* chart = app_.song().chart ? &*app_.song().chart : nullptr;
    const double most = chart == nullptr ? 999.0
                        : s.in_bars
                            ? static_cast<double>(std::max<std::size_t>(1, chart->bars.size()))
                            : std::max(0.1, chart->length);
    from_label_->setText(s.in_bars ? QStringLiteral("From bar:") : QStringLiteral("From (s):"));
    to_label_->setText(s.in_bars ? QStringLiteral("To bar:") : QStringLiteral("To (s):"));
    from_->setAccessibleName(from_label_->text());
    to_->setAccessibleName(to_label_->text());
    for (QDoubleSpinBox* box : {from_, to_}) {
        box->setDecimals(s.in_bars ? 0 : 1);
        box->setSingleStep(s.in_bars ? 1.0 : 0.5);
        box->setRange(s.in_bars ? 1.0 : 0.0, most);
    }
    from_->setValue(s.from);
    to_->setValue(s.to);
    on_->setChecked(s.on);
    trainer_->setChecked(s.trainer);
    start_tempo_->setValue(s.start_tempo);
    step_->setValue(s.step);
    target_tempo_->setValue(s.target_tempo);
    accuracy_->setValue(s.required_accuracy);
}

void LoopPanel::take_settings() {
    LoopSettings s = app_.fields().loop.get();
    s.from = from_->value();
    s.to = to_->value();
    s.on = on_->isChecked();
    s.trainer = trainer_->isChecked();
    s.start_tempo = start_tempo_->value();
    s.step = step_->value();
    s.target_tempo = target_tempo_->value();
    s.required_accuracy = accuracy_->value();
    app_.change_loop(s);
}

void LoopPanel::show_state() {
    QString text;
    const std::optional<MidiChart>& chart = app_.song().chart;
    const LoopSettings& loop = app_.fields().loop.get();
    if (!chart) {
        text = QStringLiteral("No song loaded.");
    } else if (app_.loop_run().active) {
        text = QStringLiteral("Pass %1 at %2 %")
                   .arg(app_.loop_run().pass)
                   .arg(std::lround(app_.timing().speed * 100.0));
    } else if (loop.on && !section_span(*chart, loop)) {
        text = QStringLiteral("The section holds none of the song.");
    } else {
        text = loop.on ? QStringLiteral("Start plays the section again and again.")
                       : QStringLiteral("Loop off: Start plays the whole song.");
    }
    state_->setText(text);
}

} // namespace tarvelo
