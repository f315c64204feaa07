#include "trainer/gui/own_audio_dialogs.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "common/file_io.h"
#include "trainer/audio/synth/synth_prefs.h"
#include "trainer/audio/trainer_audio.h"
#include "trainer/gui/app_icon.h"
#include "trainer/gui/field_label.h"

namespace tarvelo {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A spin box named by the label beside it.
QSpinBox* labelled_box(QGridLayout* grid, int row, const QString& label, int lo, int hi, int value,
                       QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(lo, hi);
    box->setValue(value);
    box->setKeyboardTracking(false); // a value typed digit by digit applies once, when done
    grid->addWidget(label_for(box, label, parent), row, 0);
    grid->addWidget(box, row, 1);
    return box;
}

} // namespace

SynthDialog::SynthDialog(QWidget* parent, TrainerAudio& audio, const QString& icon)
    : QDialog(parent), audio_(audio) {
    setWindowTitle("Synthesizer");
    apply_icon(this, icon.toStdString());
    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(1, 1);

    soundfont_ = new QLineEdit(qs(path_to_utf8(audio.synth_settings().soundfont)), this);
    soundfont_->setPlaceholderText("the system's General MIDI SoundFont");
    soundfont_->setMinimumWidth(360);
    choose_ = new QPushButton("Choose\u2026", this);
    grid->addWidget(label_for(soundfont_, "SoundFont:", this), 0, 0);
    auto* row = new QHBoxLayout();
    row->addWidget(soundfont_, 1);
    row->addWidget(choose_);
    grid->addLayout(row, 0, 1);
    connect(choose_, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, "SoundFont", soundfont_->text(), "SoundFonts (*.sf2 *.sf3);;All files (*)");
        if (!file.isEmpty()) {
            soundfont_->setText(file);
        }
    });

    buffer_ = labelled_box(grid, 1, "Buffer (frames):", MIN_AUDIO_PERIOD, MAX_AUDIO_PERIOD,
                           audio.synth_settings().period_frames, this);
    in_use_ = new QLabel(this);
    in_use_->setWordWrap(true);
    grid->addWidget(new QLabel("In use:", this), 2, 0, Qt::AlignTop);
    grid->addWidget(in_use_, 2, 1);
    show_in_use();

    ok_ = new QPushButton("OK", this);
    grid->addWidget(ok_, 3, 0, 1, 2);
    connect(ok_, &QPushButton::clicked, this, [this] {
        audio_.choose_synth(path_from_utf8(soundfont_->text().trimmed().toStdString()),
                            buffer_->value());
        accept();
    });
}

void SynthDialog::show_in_use() {
    const auto soundfont = audio_.soundfont_in_use();
    std::string text = soundfont ? path_to_utf8(*soundfont) : "no SoundFont loaded yet";
    if (const auto format = audio_.audio_format()) {
        text += "\n" + describe(*format);
    }
    in_use_->setText(qs(text));
}

SongAudioDialog::SongAudioDialog(QWidget* parent, TrainerAudio& audio, const QString& icon)
    : QDialog(parent), audio_(audio) {
    setWindowTitle("Audio");
    apply_icon(this, icon.toStdString());
    auto* grid = new QGridLayout(this);
    const SongAudioPrefs prefs = audio.song_prefs();
    const bool song = !audio.song_name().empty();

    song_ = new QLabel(this);
    song_->setText(!song                    ? QString("No song loaded.")
                   : audio.has_song_audio() ? qs(audio.song_name() + ": audio found")
                                            : qs(audio.song_name() + ": no audio beside it"));
    grid->addWidget(song_, 0, 0, 1, 2);
    on_ = new QCheckBox("Play the song's audio", this);
    on_->setChecked(prefs.on);
    grid->addWidget(on_, 1, 0, 1, 2);
    volume_ = labelled_box(grid, 2, "Volume (%):", 0, 100, prefs.volume, this);
    mute_drums_ = new QCheckBox("Mute drums", this);
    mute_drums_->setChecked(prefs.mute_drums);
    mute_drums_->setEnabled(audio.has_drum_stem());
    grid->addWidget(mute_drums_, 3, 0, 1, 2);
    offset_ = labelled_box(grid, 4, "Audio offset (ms):", -LARGEST_SONG_AUDIO_OFFSET_MS,
                           LARGEST_SONG_AUDIO_OFFSET_MS, song ? audio.song_offset_ms() : 0, this);
    offset_->setEnabled(song);
    offset_->setToolTip("Where the recording is at the chart's zero: positive skips its start");

    connect(on_, &QCheckBox::toggled, this, [this] { take_prefs(); });
    connect(mute_drums_, &QCheckBox::toggled, this, [this] { take_prefs(); });
    connect(volume_, &QSpinBox::valueChanged, this, [this] { take_prefs(); });
    connect(offset_, &QSpinBox::valueChanged, this,
            [this](int ms) { audio_.change_song_offset_ms(ms); });
}

void SongAudioDialog::take_prefs() {
    SongAudioPrefs prefs;
    prefs.on = on_->isChecked();
    prefs.volume = volume_->value();
    prefs.mute_drums = mute_drums_->isChecked();
    audio_.change_song_prefs(prefs);
}

} // namespace tarvelo
