#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tarvelo {

class TrainerAudio;

// "Synthesizer": the SoundFont of the built-in synthesizer (empty: the system's General MIDI
// one) and the audio buffer, with what is in use now. OK keeps them and the synthesizer takes
// them at once; closing the window discards them.
class SynthDialog final : public QDialog {
  public:
    SynthDialog(QWidget* parent, TrainerAudio& audio, const QString& icon);

    QLineEdit* soundfont_edit() const { return soundfont_; }
    QPushButton* choose_button() const { return choose_; }
    QSpinBox* buffer_box() const { return buffer_; }
    QLabel* in_use_label() const { return in_use_; }
    QPushButton* ok_button() const { return ok_; }

  private:
    void show_in_use();

    TrainerAudio& audio_;
    QLineEdit* soundfont_ = nullptr;
    QPushButton* choose_ = nullptr;
    QSpinBox* buffer_ = nullptr;
    QLabel* in_use_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// "Audio": the recording beside the loaded song: on or off, its volume, its drum stem muted
// (where it has one) and the song's own audio offset. Every change takes effect at once and
// is kept.
class SongAudioDialog final : public QDialog {
  public:
    SongAudioDialog(QWidget* parent, TrainerAudio& audio, const QString& icon);

    QCheckBox* on_box() const { return on_; }
    QSpinBox* volume_box() const { return volume_; }
    QCheckBox* mute_drums_box() const { return mute_drums_; }
    QSpinBox* offset_box() const { return offset_; }
    QLabel* song_label() const { return song_; }

  private:
    void take_prefs();

    TrainerAudio& audio_;
    QLabel* song_ = nullptr;
    QCheckBox* on_ = nullptr;
    QSpinBox* volume_ = nullptr;
    QCheckBox* mute_drums_ = nullptr;
    QSpinBox* offset_ = nullptr;
};

} // namespace tarvelo
