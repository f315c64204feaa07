#pragma once

#include "trainer/library/library_walk.h"
#include "trainer/library/song_record.h"

namespace tarvelo::library {

// Reads what the index keeps of one song the walk found: a chart folder's song.ini and chart
// file, a MIDI file's notes and tempo map. Never throws: a song that cannot be read is a record
// with its reason (and what could be read of it, such as its song.ini's names).
SongRecord read_song(const FoundSong& found);

} // namespace tarvelo::library
