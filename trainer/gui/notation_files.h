#pragma once

#include <filesystem>
#include <string>

#include "trainer/chart/chart.h"

class QMenu;
class QWidget;

namespace tarvelo {

class App;

// The whole song's notation as a PDF of A4 pages: the title and the tempo over the first
// page, the page number under each. Throws std::runtime_error with the text meant for the
// user where the song has no notation or the file cannot be written.
void write_notation_pdf(const std::filesystem::path& out, const MidiChart& chart,
                        const std::string& title);

// The same notation as a MusicXML file. Throws as above.
void write_notation_musicxml(const std::filesystem::path& out, const MidiChart& chart,
                             const std::string& title);

// The title a song's notation carries: a file's name without its extension, a song folder's
// whole name.
std::string notation_title(const std::string& song_key);

// "Notation", and beside each other "Print notation…" and "Export MusicXML…", in the menu.
void add_notation_entries(QMenu* menu, App& app, QWidget* parent);

} // namespace tarvelo
