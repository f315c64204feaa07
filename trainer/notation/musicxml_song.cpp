#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>

#include "common/file_io.h"
#include "common/midi/gm_drums.h"
#include "trainer/chart/drum_part.h"
#include "trainer/notation/musicxml_parts.h"
#include "trainer/notation/musicxml_reader.h"
#include "trainer/notation/zip_archive.h"

namespace tarvelo::notation {

using namespace score_in;

namespace {

constexpr std::size_t MAX_SCORE_BYTES = midi::MAX_SMF_BYTES;
// Notes played out past this many are damage too: repeats must not multiply a large score
// into more than memory holds (a five-minute song has a few thousand).
constexpr std::size_t MAX_PLAYED_NOTES = 4'000'000;
// The largest delta time a MIDI file can hold: the song must stay writable as one.
constexpr std::int64_t MAX_SONG_TICKS = 0x0FFFFFFF;

// The time signature a measure of this length is written in: its own where the length fits,
// else one of the same beat value (or a finer one) that spans exactly the measure.
std::pair<int, int> signature_of(std::int64_t length, std::pair<int, int> written) {
    const auto [beats, type] = written;
    const bool power_of_two = (type & (type - 1)) == 0;
    if (power_of_two && length == std::int64_t{beats} * TPB * 4 / type) {
        return written;
    }
    for (const int den : {type, 4, 8, 16, 32, 64}) {
        if ((den & (den - 1)) != 0) {
            continue;
        }
        const std::int64_t unit = std::int64_t{TPB} * 4 / den;
        if (length > 0 && length % unit == 0 && length / unit <= 255) {
            return {static_cast<int>(length / unit), den};
        }
    }
    return power_of_two ? written : std::pair{4, 4};
}

struct Timed {
    std::int64_t tick = 0;
    int rank = 0; // at the same tick: meta events, program, note-offs, note-ons
    midi::Message msg;
};

struct PlayedNote {
    std::int64_t at = 0;
    std::int64_t end = 0;
    int key = 0;
    int velocity = 0;
    bool tie_start = false;
    bool tie_stop = false;
};

// Tied notes become one: a note that continues a tie lengthens the note it continues.
std::vector<PlayedNote> join_ties(std::vector<PlayedNote> notes) {
    std::stable_sort(notes.begin(), notes.end(),
                     [](const PlayedNote& a, const PlayedNote& b) { return a.at < b.at; });
    std::vector<PlayedNote> out;
    out.reserve(notes.size());
    std::map<int, std::size_t> held; // key -> the note in `out` a tie carries on
    for (const PlayedNote& n : notes) {
        const auto it = held.find(n.key);
        if (n.tie_stop && it != held.end()) {
            PlayedNote& first = out[it->second];
            first.end = std::max(first.end, n.end);
            if (!n.tie_start) {
                held.erase(it);
            }
            continue;
        }
        out.push_back(n);
        if (n.tie_start) {
            held[n.key] = out.size() - 1;
        } else if (it != held.end()) {
            held.erase(it);
        }
    }
    return out;
}

std::vector<midi::Message> as_track(std::vector<Timed> events, std::int64_t end) {
    std::stable_sort(events.begin(), events.end(), [](const Timed& a, const Timed& b) {
        return std::tie(a.tick, a.rank) < std::tie(b.tick, b.rank);
    });
    std::vector<midi::Message> track;
    track.reserve(events.size() + 1);
    std::int64_t last = 0;
    for (const Timed& e : events) {
        track.push_back(e.msg.with_delta(static_cast<std::uint32_t>(e.tick - last)));
        last = e.tick;
    }
    track.push_back(midi::Message::end_of_track(static_cast<std::uint32_t>(std::max(end, last) - last)));
    return track;
}

midi::MidiFile play_out(const Score& score) {
    const auto drums = std::find_if(score.parts.begin(), score.parts.end(),
                                    [](const Part& p) { return p.percussion; });
    if (drums == score.parts.end()) {
        throw ChartFileError("this score has no percussion part: the trainer plays a MusicXML "
                             "score whose drums are written in a part of their own, on a "
                             "percussion staff (percussion clef or unpitched notes)");
    }
    std::size_t count = 0;
    for (const Part& p : score.parts) {
        count = std::max(count, p.measures.size());
    }
    // A measure lasts as long as the longest part makes it; an empty one as its signature says.
    // Its signature is the first part's that gives one, its repeats the first part's that has it.
    std::vector<std::int64_t> lengths(count, 0);
    std::vector<std::pair<int, int>> written(count, {4, 4});
    std::vector<Playback> marks(count);
    std::pair<int, int> time{4, 4};
    for (std::size_t i = 0; i < count; ++i) {
        bool timed = false;
        bool marked = false;
        for (const Part& p : score.parts) {
            if (i >= p.measures.size()) {
                continue;
            }
            const Measure& m = p.measures[i];
            if (m.time && !timed) {
                time = *m.time;
                timed = true;
            }
            if (!marked) {
                marks[i] = m.play;
                marked = true;
            }
            lengths[i] = std::max(lengths[i], m.length);
        }
        written[i] = time;
        if (lengths[i] == 0) {
            lengths[i] = std::int64_t{time.first} * TPB * 4 / time.second;
        }
    }

    const std::vector<std::size_t> order = play_order(marks);
    std::vector<std::int64_t> starts;
    starts.reserve(order.size());
    std::int64_t song_end = 0;
    for (const std::size_t i : order) {
        starts.push_back(song_end);
        song_end += lengths[i];
        if (song_end > MAX_SONG_TICKS) {
            throw ChartFileError("the score is too long to be played");
        }
    }

    std::vector<Timed> conductor;
    std::map<std::int64_t, double> tempos; // the first part's mark wins at one point
    std::pair<int, int> shown{0, 0};
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t i = order[k];
        const auto sig = signature_of(lengths[i], written[i]);
        if (sig != shown) {
            conductor.push_back({starts[k], 0, midi::Message::time_signature(sig.first, sig.second)});
            shown = sig;
        }
        for (const Part& p : score.parts) {
            if (i < p.measures.size()) {
                for (const auto& [at, qpm] : p.measures[i].tempos) {
                    tempos.emplace(starts[k] + std::min(at, lengths[i]), qpm);
                }
            }
        }
    }
    for (const auto& [tick, qpm] : tempos) {
        const double us = std::clamp(60'000'000.0 / qpm, 1.0, double{0xFFFFFF});
        conductor.push_back(
            {tick, 0, midi::Message::set_tempo(static_cast<std::uint32_t>(std::lround(us)))});
    }

    // One track per part, except that every percussion part plays in the first one's track:
    // the drum kit is one instrument, and the trainer judges one drum track.
    std::vector<std::vector<Timed>> tracks;
    std::vector<std::string> names;
    std::optional<std::size_t> drum_track;
    int next_channel = 0;
    std::size_t played = 0;
    for (const Part& p : score.parts) {
        std::size_t track = tracks.size();
        if (p.percussion && drum_track) {
            track = *drum_track;
            if (!p.name.empty()) {
                names[track] += (names[track].empty() ? "" : " + ") + p.name;
            }
        } else {
            tracks.emplace_back();
            names.push_back(p.name);
            if (p.percussion) {
                drum_track = track;
            }
        }
        if (!p.sounding) {
            continue;
        }
        std::vector<Timed>& events = tracks[track];
        int channel = gm::DRUM_CHANNEL;
        if (!p.percussion) {
            channel = p.channel >= 0 && p.channel != gm::DRUM_CHANNEL ? p.channel : next_channel;
            next_channel = std::max(next_channel, channel + 1);
            if (next_channel == gm::DRUM_CHANNEL) {
                ++next_channel;
            }
            next_channel %= 16;
            if (p.program >= 0) {
                events.push_back({0, 1, midi::Message::program_change(channel, p.program)});
            }
        }
        std::vector<PlayedNote> notes;
        for (std::size_t k = 0; k < order.size(); ++k) {
            if (order[k] >= p.measures.size()) {
                continue;
            }
            const std::vector<Note>& written_notes = p.measures[order[k]].notes;
            played += written_notes.size();
            if (played > MAX_PLAYED_NOTES) {
                throw ChartFileError("the score's repeats play more than " +
                                     std::to_string(MAX_PLAYED_NOTES) + " notes");
            }
            for (const Note& n : written_notes) {
                const std::int64_t at = starts[k] + n.at;
                notes.push_back({at, at + n.length, n.key, n.velocity, n.tie_start, n.tie_stop});
            }
        }
        // Ties are joined within their part: another part's note of the same drum is its own.
        for (const PlayedNote& n : join_ties(std::move(notes))) {
            const std::int64_t off = std::min(n.end, MAX_SONG_TICKS);
            events.push_back({n.at, 3, midi::Message::note_on(channel, n.key, n.velocity)});
            events.push_back({off, 2, midi::Message::note_off(channel, n.key, 0)});
            song_end = std::max(song_end, off);
        }
    }
    tracks.front().insert(tracks.front().end(), conductor.begin(), conductor.end());

    midi::MidiFile file;
    file.format = 1;
    file.division.ticks_per_quarter = TPB;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        if (!names[t].empty()) {
            tracks[t].push_back({0, 0, midi::Message::track_name(names[t])});
        }
        file.tracks.push_back(as_track(std::move(tracks[t]), song_end));
    }
    return file;
}

std::vector<std::uint8_t> unpack_mxl(std::span<const std::uint8_t> bytes) {
    try {
        const ZipArchive zip(bytes);
        std::string root;
        if (zip.contains("META-INF/container.xml")) {
            const std::vector<std::uint8_t> text = zip.read("META-INF/container.xml", MAX_SCORE_BYTES);
            pugi::xml_document container;
            if (container.load_buffer(text.data(), text.size())) {
                root = container.child("container")
                           .child("rootfiles")
                           .child("rootfile")
                           .attribute("full-path")
                           .value();
            }
        }
        if (root.empty()) {
            // Without a container, the one score at the archive's top.
            for (const std::string& name : zip.names()) {
                if (name.find('/') == std::string::npos &&
                    (name.ends_with(".xml") || name.ends_with(".musicxml"))) {
                    root = name;
                    break;
                }
            }
        }
        if (root.empty()) {
            throw ChartFileError("the compressed score names no score file in its "
                                 "META-INF/container.xml");
        }
        return zip.read(root, MAX_SCORE_BYTES);
    } catch (const ZipError& e) {
        throw ChartFileError(std::string("the compressed MusicXML score cannot be read: ") + e.what());
    }
}

} // namespace

ScoreSong read_musicxml(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> unpacked;
    if (looks_like_zip(bytes)) {
        unpacked = unpack_mxl(bytes);
        bytes = unpacked;
    }
    pugi::xml_document doc;
    // No entities beyond XML's own are expanded: a document cannot reach outside itself.
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size());
    if (!parsed) {
        throw ChartFileError(std::string("not a readable MusicXML score: ") + parsed.description() +
                             " at byte " + std::to_string(parsed.offset));
    }
    std::vector<std::uint8_t>().swap(unpacked);
    const Score score = parse_score(doc);
    ScoreSong song;
    song.file = play_out(score);
    song.title = score.title;
    song.composer = score.composer;
    return song;
}

MidiChart load_musicxml(std::span<const std::uint8_t> bytes) {
    return MidiChart::from_midi_file(read_musicxml(bytes).file);
}

MidiChart load_musicxml_file(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = read_file_bytes(path, MAX_SCORE_BYTES);
    } catch (const FileTooLarge&) {
        throw ChartFileError(path_to_utf8(path) + " is too large for a score");
    }
    return load_musicxml(bytes);
}

} // namespace tarvelo::notation
