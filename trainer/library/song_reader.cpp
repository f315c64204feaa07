/*
 * Turns one entry of the walk into the row the index keeps. read_song copies what the walk already
 * knows, then hands the entry to the reader for its kind, which fills in names, tempos, note
 * counts and dynamics through the shared take_ helpers. The readers report failure by throwing;
 * read_song turns that into the row's reason, so a song that cannot be read still gets a row.
 */
#include "trainer/library/song_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <string_view>
#include <utility>
#include <vector>

#include "common/file_io.h"
#include "common/midi/smf.h"
#include "common/text.h"
#include "common/text_decode.h"
#include "trainer/chart/chart.h"
#include "trainer/chart/notes_chart.h"
#include "trainer/chart/notes_mid.h"
#include "trainer/chart/song_ini.h"
#include "trainer/chart/vocabulary.h"
#ifdef TARVELO_HAVE_MUSICXML
#include "trainer/notation/musicxml_reader.h"
#endif

namespace tarvelo::library {

namespace fs = std::filesystem;

namespace {

constexpr double DEFAULT_BPM = 120.0;
constexpr Difficulty DIFFICULTIES[] = {Difficulty::expert, Difficulty::hard, Difficulty::medium,
                                       Difficulty::easy};

// A missing key and a blank value both come back as an empty string.
std::string value_of(const SongIni& ini, const char* key) {
    const auto it = ini.values.find(key);
    return it == ini.values.end() ? std::string() : std::string(trim(it->second));
}

std::optional<int> year_of(const std::string& text) {
    // "1999", "1999-05-01", ", 1999" (as some tools write it): the first run of digits.
    const auto first = std::find_if(text.begin(), text.end(),
                                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    // At most five digits are read, which keeps the number well within an int; the fifth only
    // shows that the run is too long. "1999-05-01" gives 1999, "19990501" gives no year.
    int year = 0;
    int digits = 0;
    for (auto it = first; it != text.end() && std::isdigit(static_cast<unsigned char>(*it)) &&
                          digits < 5;
         ++it, ++digits) {
        year = year * 10 + (*it - '0');
    }
    return digits == 0 || digits > 4 ? std::nullopt : std::optional<int>(year);
}

// The tempo map's first tempo and its range; a map without a tempo plays at 120.
void take_tempos(SongRecord& r, const std::vector<double>& bpms) {
    if (bpms.empty()) {
        r.tempo_first = r.tempo_min = r.tempo_max = DEFAULT_BPM;
        return;
    }
    // The first tempo is the one the song starts with, not the lowest: 140, 90, 180 gives first
    // 140, min 90, max 180.
    r.tempo_first = bpms.front();
    const auto [lo, hi] = std::minmax_element(bpms.begin(), bpms.end());
    r.tempo_min = *lo;
    r.tempo_max = *hi;
}

// The message holds microseconds per beat: 500000 gives 60000000 / 500000 = 120. Zero is answered
// with 0 rather than divided by.
double bpm_of(const midi::Message& m) {
    const std::uint32_t us = m.tempo();
    return us == 0 ? 0.0 : 60'000'000.0 / us;
}

void take_lanes(SongRecord& r, const std::array<int, std::size(LANE_ORDER)>& per_lane) {
    for (std::size_t lane = 0; lane < per_lane.size(); ++lane) {
        // Lanes without notes get no entry. The counts are added, not assigned, so lanes that
        // share a label are summed under it.
        if (per_lane[lane] > 0) {
            r.lane_notes[std::string(note_label(LANE_ORDER[lane]))] += per_lane[lane];
        }
    }
}

void take_notes(SongRecord& r, const MidiChart& chart) {
    r.length = chart.length;
    r.notes = static_cast<int>(chart.events.size());
    // Counted per lane first: a label looked up per note would cost a string and a map search.
    std::array<int, std::size(LANE_ORDER)> per_lane{};
    for (const NoteEvent& e : chart.events) {
        // The lane's number serves as its index here and as the position in LANE_ORDER in
        // take_lanes, so the two must stay in the same order.
        ++per_lane[static_cast<std::size_t>(e.lane)];
    }
    take_lanes(r, per_lane);
}

std::string layout_name(DrumLayout layout) {
    switch (layout) {
    case DrumLayout::pro:
        return "pro";
    case DrumLayout::five_lane:
        return "five-lane";
    case DrumLayout::four_lane:
        break;
    }
    return "four-lane";
}

// The song.ini's failures that leave the row without its names.
bool ini_unread(const SongIni& ini) {
    // The failures are known only by how their warning begins, so these texts must match the ones
    // read_song_ini writes.
    return std::any_of(ini.warnings.begin(), ini.warnings.end(), [](const std::string& w) {
        return w.starts_with("song.ini could not be read") || w.starts_with("song.ini is larger");
    });
}

// A notes.chart's own names stand in for those its song.ini lacks.
void take_chart_names(SongRecord& r, const ChartSongInfo& song) {
    // The pairs hold pointers, so the assignment reaches the row itself. A field once filled is
    // left alone, which makes it harmless to call this again for every difficulty read.
    for (auto [field, value] : {std::pair{&r.title, &song.name}, std::pair{&r.artist, &song.artist},
                                std::pair{&r.charter, &song.charter}}) {
        if (field->empty()) {
            *field = *value;
        }
    }
}

// Names come from song.ini first, then from the notes.chart, and the title at last from the
// folder's name. An unreadable song.ini sets the reason but does not end the reading: the row
// still gets its notes and tempos.
void read_chart_folder(SongRecord& r, const FoundSong& found) {
    SongIni ini;
    if (found.song_ini) {
        ini = read_song_ini(*found.song_ini);
        if (ini_unread(ini)) {
            r.reason = ini.warnings.front();
        }
    }
    r.title = ini.name;
    r.artist = ini.artist;
    r.charter = ini.charter;
    r.album = value_of(ini, "album");
    r.genre = value_of(ini, "genre");
    r.year = year_of(value_of(ini, "year"));

    // The walk finds the chart file in any case, so the ending is compared in lower case too.
    const bool text = ascii_lower(path_to_utf8(found.chart.extension())) == ".chart";
    const std::vector<std::uint8_t> bytes = text ? read_file_bytes(found.chart, midi::MAX_SMF_BYTES)
                                                 : midi::read_smf_bytes(found.chart);
    // Every difficulty is read, hardest first, and the hardest with notes kept; a difficulty the
    // chart lacks says at once which ones it has, and only those are read then. A notes.chart
    // tells them all in its first reading.
    std::array<bool, 4> has{};
    // Unset until a reading tells which difficulties exist; indexed like DIFFICULTIES. For a
    // notes.mid with only hard and easy, expert throws and sets it to {false, true, false, true};
    // hard is read and kept, medium is skipped, and easy is marked without another reading. A
    // notes.mid that has expert leaves it unset, so the next ones are read until one is missing.
    std::optional<std::array<bool, 4>> known;
    std::optional<DrumPart> part;
    for (std::size_t i = 0; i < std::size(DIFFICULTIES); ++i) {
        if (known && !(*known)[i]) {
            continue;
        }
        if (known && part) {
            has[i] = true; // the reading of the hardest said so: no need to read it again
            continue;
        }
        try {
            const DrumOptions options = ini.drum_options(DIFFICULTIES[i]);
            DrumPart read;
            if (text) {
                TextChart chart = read_notes_chart(bytes, options);
                take_chart_names(r, chart.song);
                known = chart.has_notes;
                read = std::move(chart.part);
            } else {
                read = drum_part_from_notes_mid(bytes, options);
            }
            // Reached only when the reading did not throw. The first part kept is the hardest, as
            // the loop runs from expert down.
            has[i] = true;
            if (!part) {
                part = std::move(read);
            }
        } catch (const MissingDifficulty& e) {
            // Only a missing difficulty is handled here; any other exception leaves the function
            // and ends up as the row's reason, with the difficulties still unset.
            known = e.has();
        }
    }
    // Has to follow the loop, where a notes.chart may still supply the title.
    if (r.title.empty()) {
        r.title = path_to_utf8(found.path.filename());
    }
    for (std::size_t i = 0; i < has.size(); ++i) {
        if (has[i]) {
            r.difficulties += (r.difficulties.empty() ? "" : ",") +
                              std::string(difficulty_name(DIFFICULTIES[i]));
        }
    }
    if (!part) {
        r.chart_type = "four-lane"; // a chart without a drum part: no notes
        return;
    }
    // Layout, dynamics and tempos are taken before the part is moved into count_drum_part; after
    // that its contents can no longer be relied on.
    r.chart_type = layout_name(part->layout);
    r.dynamics = std::any_of(part->hits.begin(), part->hits.end(),
                             [](const ChartHit& h) { return h.dynamic != Dynamic::normal; });
    std::vector<double> bpms;
    for (const auto& [tick, m] : part->tempo_map) {
        if (m.type() == "set_tempo") {
            bpms.push_back(bpm_of(m));
        }
    }
    take_tempos(r, bpms);
    // Counted from the part itself: the chart it would make is not needed for the row.
    const DrumPartCounts counts = count_drum_part(std::move(*part));
    r.length = counts.length;
    r.notes = counts.notes;
    take_lanes(r, counts.lane_notes);
}

// Title and type are set before the file is read, so the row has them even when read_smf throws.
// The tempos are gathered track by track, so the first one is that of the earliest track holding
// any.
void read_midi_file(SongRecord& r, const FoundSong& found) {
    r.title = path_to_utf8(found.path.stem());
    r.chart_type = "General MIDI";
    const midi::MidiFile file = midi::read_smf(found.path);
    std::vector<double> bpms;
    std::string track_name;
    for (const auto& track : file.tracks) {
        for (const midi::Message& m : track) {
            if (m.type() == "set_tempo") {
                bpms.push_back(bpm_of(m));
            } else if (track_name.empty() && m.type() == "track_name") {
                // A name of nothing but blanks is trimmed to an empty one, so the search goes on
                // to the next track name; without any, the file's name is used.
                track_name = std::string(trim(m.text()));
            }
        }
    }
    r.charter = track_name.empty() ? path_to_utf8(found.path.filename()) : track_name;
    take_tempos(r, bpms);
    const MidiChart chart = MidiChart::from_midi_file(file);
    take_notes(r, chart);
    // A General MIDI song carries its dynamics in the velocities: more than one among its notes.
    r.dynamics = std::adjacent_find(chart.events.begin(), chart.events.end(),
                                    [](const NoteEvent& a, const NoteEvent& b) {
                                        // Two neighbours differ exactly when the velocities are
                                        // not all the same: 80, 80, 100 has dynamics, while 80, 80
                                        // or a single note has none.
                                        return a.velocity != b.velocity;
                                    }) != chart.events.end();
}

#ifdef TARVELO_HAVE_MUSICXML
// The file's name is the title until the score gives one of its own, and stays if reading the
// score throws. The notes then go through the same MidiChart path as those of a MIDI file.
void read_score(SongRecord& r, const FoundSong& found) {
    r.title = path_to_utf8(found.path.stem());
    r.chart_type = "MusicXML";
    const std::vector<std::uint8_t> bytes = read_file_bytes(found.path, midi::MAX_SMF_BYTES);
    notation::ScoreSong score = notation::read_musicxml(bytes);
    if (!score.title.empty()) {
        r.title = score.title;
    }
    r.artist = score.composer;
    std::vector<double> bpms;
    for (const auto& track : score.file.tracks) {
        for (const midi::Message& m : track) {
            if (m.type() == "set_tempo") {
                bpms.push_back(bpm_of(m));
            }
        }
    }
    take_tempos(r, bpms);
    const MidiChart chart = MidiChart::from_midi_file(score.file);
    take_notes(r, chart);
    // Measured against the normal velocity, not between notes as for a MIDI file: a score whose
    // notes all share one other velocity counts as having dynamics.
    r.dynamics = std::any_of(chart.events.begin(), chart.events.end(),
                             [](const NoteEvent& e) { return e.velocity != NORMAL_VELOCITY; });
}
#endif

} // namespace

SongRecord read_song(const FoundSong& found) {
    SongRecord r;
    r.key = found.key;
    r.kind = found.kind;
    r.size = found.stamp.size;
    r.mtime = found.stamp.mtime;
    r.audio = found.audio;
    r.stems = found.stems;
    r.reason = found.reason;
    // There is no song behind such an entry: the walk's reason is the whole content of the row.
    if (found.kind == KIND_FOLDER) {
        return r;
    }
    try {
        if (found.kind == KIND_CHART_FOLDER) {
            read_chart_folder(r, found);
#ifdef TARVELO_HAVE_MUSICXML
        } else if (found.kind == KIND_SCORE) {
            read_score(r, found);
#endif
        } else {
            read_midi_file(r, found);
        }
    } catch (const std::exception& e) {
        // What the reader had filled in before it threw stays in the row. This replaces a reason
        // set earlier, such as that of an unreadable song.ini.
        r.reason = e.what();
    }
    // Checked last and only without another reason, so that a reading failure is not hidden by the
    // one about the name.
    if (r.reason.empty() && !is_valid_utf8(r.key)) {
        r.reason = "the file name is not valid UTF-8";
    }
    return r;
}

} // namespace tarvelo::library
