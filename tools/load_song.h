#pragma once

#include <filesystem>

#include "tools/options.h"
#include "trainer/chart/chart.h"
#include "trainer/chart/chart_folder.h"

namespace tarvelo::cli {

// The --difficulty option (Expert without it) into `difficulty`; false, with the reason on
// stderr, for a name that is none.
bool read_difficulty(const Options& options, Difficulty& difficulty);

// A folder is read as a rhythm-game song folder, a file named notes.mid or ending in .chart as
// its chart (with the song.ini beside it), a MusicXML score (.musicxml, .xml, .mxl) as its
// percussion part's chart, anything else as a MIDI song. Throws as the loaders do.
MidiChart load_any(const std::filesystem::path& path, Difficulty difficulty);

} // namespace tarvelo::cli
