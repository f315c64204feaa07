#include <iostream>

#include <QApplication>

#include "common/app_dirs.h"
#include "common/file_io.h"
#include "trainer/base/clock.h"
#include "trainer/gui/main_window.h"
#include "trainer/midi_io/midi_system.h"
#include "trainer/practice/history_db.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName("org.tarvelo.trainer");
    const tarvelo::AppDirs dirs = tarvelo::app_dirs();
    if (dirs.user_folders) {
        // Away from the programs the folders are not obvious; say once where they are.
        std::cout << "Songs: " << tarvelo::path_to_utf8(dirs.mid_dir)
                  << ", settings: " << tarvelo::path_to_utf8(dirs.config_dir) << std::endl;
    }
    tarvelo::SteadyClock clock;
    // Whether MIDI can be used is settled once, here.
    std::unique_ptr<tarvelo::MidiPorts> ports = tarvelo::open_midi_ports();
    // The practice history beside the settings; it never stops the trainer.
    tarvelo::HistoryDb history(tarvelo::history_path(dirs),
                               [](const std::string& line) { std::cout << line << std::endl; });
    tarvelo::MainWindow window(dirs, clock, *ports, &history);
    window.show();
    window.start();
    return qapp.exec();
}
