#include <QAction>
#include <QMenu>

#include "trainer/audio/trainer_audio.h"
#include "trainer/gui/main_window.h"
#include "trainer/gui/own_audio_dialogs.h"

namespace tarvelo {

OwnAudio* MainWindow::own_audio() const {
    return own_.audio;
}

void MainWindow::build_own_audio_menu(const App& app) {
    if (own_.audio == nullptr) {
        return;
    }
    config_menu_->addSeparator();
    QAction* hear = config_menu_->addAction(QStringLiteral("Hear the kit"));
    bind_flag(app.fields().hear_the_kit, hear);
    connect(hear, &QAction::toggled, this, [this](bool on) { ui_app_->switch_hear_the_kit(on); });
    config_menu_->addAction(QStringLiteral("Synthesizer\u2026"), this,
                            [this] { open_synth_dialog(); });
    config_menu_->addAction(QStringLiteral("Audio\u2026"), this,
                            [this] { open_song_audio_dialog(); });
}

void MainWindow::open_synth_dialog() {
    if (own_.audio != nullptr) {
        SynthDialog dialog(this, *own_.audio, QString::fromStdString(app_->fields().app_icon));
        dialog.exec();
    }
}

void MainWindow::open_song_audio_dialog() {
    if (own_.audio != nullptr) {
        SongAudioDialog dialog(this, *own_.audio, QString::fromStdString(app_->fields().app_icon));
        dialog.exec();
    }
}

} // namespace tarvelo
