#include <QApplication>

#include "common/app_dirs.h"
#include "trainer/app/main_window.h"
#include "trainer/base/clock.h"
#include "trainer/midi_out/rtmidi_ports.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    tarvelo::SteadyClock clock;
    // Whether MIDI can be used is settled once, here.
    std::unique_ptr<tarvelo::MidiPorts> ports = tarvelo::RtMidiPorts::create();
    tarvelo::MainWindow window(tarvelo::app_dirs(), clock, *ports);
    window.show();
    window.start();
    return qapp.exec();
}
