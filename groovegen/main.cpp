#include <iostream>

#include <QApplication>
#include <QMessageBox>

#include "common/app_dirs.h"
#include "common/console.h"
#include "common/file_io.h"
#include "groovegen/generate_form.h"
#include "groovegen/message_boxes.h"
#include "groovegen/pattern_gui.h"
#include "groovegen/texts.h"

int main(int argc, char** argv) {
    tarvelo::attach_parent_console();
    QApplication app(argc, argv);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName("org.tarvelo.groovegen");
    const tarvelo::AppDirs dirs = tarvelo::app_dirs();
    if (dirs.user_folders) {
        // Away from the programs the song folder is not obvious; say once where it is.
        std::cout << "Songs: " << tarvelo::path_to_utf8(dirs.mid_dir) << std::endl;
    }
    try {
        tarvelo::groovegen::create_song_folder(dirs.mid_dir);
    } catch (const tarvelo::FileError& e) {
        // Without its song folder the generator has nowhere to write; say so and stop.
        std::cerr << e.what() << std::endl;
        QMessageBox::critical(nullptr, QString::fromStdString(tarvelo::groovegen::t("title")),
                              QString::fromStdString(e.what()));
        return 1;
    }
    tarvelo::groovegen::QtMessageBoxes boxes;
    tarvelo::groovegen::PatternGUI window(dirs, dirs.icon_dir / "pattern.ico", boxes);
    window.show();
    return QApplication::exec();
}
