#include "trainer/gui/main_window.h"

namespace tarvelo {

// A trainer built without its own audio plays its songs over MIDI only: the Config menu has no
// entries for the synthesizer or the song's recording, and there is no audio for the App.

OwnAudio* MainWindow::own_audio() const {
    return nullptr;
}

void MainWindow::build_own_audio_menu(const App&) {}

void MainWindow::open_synth_dialog() {}

void MainWindow::open_song_audio_dialog() {}

} // namespace tarvelo
