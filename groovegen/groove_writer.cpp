/*
 * Turns a genre, a mode, a tempo and a bar count into a one-track MIDI drum file on disk.
 * make_random_groove settles the tempo and checks the limits first, then has build_groove make the
 * whole song in memory, and picks a path and writes only once the bytes are complete. Times in the
 * track are deltas: each message stores the ticks since the message before it. The generator
 * passed in is shared by the draws made here, so changing their order changes what a given seed
 * produces.
 */
#include "groovegen/groove_writer.h"

#include <cstdio>
#include <system_error>

#include "common/file_io.h"
#include "common/midi/tempo.h"
#include "common/text.h"
#include "groovegen/groove_rules.h"
#include "groovegen/styles.h"

namespace tarvelo::groovegen {

namespace {

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Zero or negative bar counts pass: the bar loop in build_groove then simply never runs.
void check_range(long long bpm, long long bars) {
    if (bpm < MIN_BPM || bpm > MAX_BPM) {
        throw GrooveError("Tempo " + std::to_string(bpm) +
                          " BPM can't be written: a MIDI file holds " + std::to_string(MIN_BPM) +
                          " to " + std::to_string(MAX_BPM) + " BPM.");
    }
    if (bars > MAX_BARS) {
        throw GrooveError("Too many bars: " + std::to_string(bars) + " (at most " +
                          std::to_string(MAX_BARS) + ").");
    }
}

} // namespace

void add_note(std::vector<midi::Message>& track, int note, int velocity, std::uint32_t time_ticks) {
    track.push_back(midi::Message::note_on(DRUM_CH, note, velocity, time_ticks));
}

std::string title_case(std::string_view text) {
    std::string out(text);
    bool after_letter = false;
    for (char& c : out) {
        // Bytes of a multi-byte UTF-8 character land here too, so a letter right after one is
        // raised as if a word began.
        if (!is_ascii_letter(c)) {
            after_letter = false;
            continue;
        }
        // For a letter this test is enough, because the ASCII capitals all lie below the small
        // letters.
        const bool upper = c <= 'Z';
        if (!after_letter && !upper) {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (after_letter && upper) {
            c = static_cast<char>(c - 'A' + 'a');
        }
        after_letter = true;
    }
    return out;
}

midi::MidiFile build_groove(std::string_view genre, std::string_view mode, long long bpm,
                            long long bars, Rng& rng) {
    std::vector<midi::Message> track;
    track.push_back(
        midi::Message::track_name(title_case(genre) + " (" + std::string(mode) + ") Drum Groove"));
    track.push_back(midi::Message::set_tempo(
        static_cast<std::uint32_t>(midi::bpm2tempo(static_cast<double>(bpm)))));
    track.push_back(midi::Message::time_signature(4, 4, 24, 8));

    const bool blast = is_blast_family(genre);
    // The opening crash leaves current_time at 0, so hits on the first step sound together with
    // it.
    if (!blast && genre != "jazz" && genre != "reggae") {
        add_note(track, CRASH, 115, 0);
    }
    // Ticks since the last note written, not since the start. With hits on steps 0 and 2 only, the
    // second gets 2 * 120 = 240; further hits on one step get 0.
    std::uint32_t current_time = 0;
    PhraseDraw phrase;
    for (long long bar = 0; bar < bars; ++bar) {
        // Bar 0 counts, so phrase is filled before standard_step first reads it; bars 1 to 3 then
        // reuse it.
        if (!blast && bar % 4 == 0) {
            phrase.kick_pattern = choose_kick_pattern(genre, rng);
            phrase.hat = choose_hihat_mode(genre, rng);
        }
        for (int step = 0; step < STEPS; ++step) {
            const std::vector<Hit> hits = blast
                                              ? blast_step(genre, mode, bar, step, rng)
                                              : standard_step(genre, mode, phrase, bar, step, rng);
            for (const Hit& hit : hits) {
                add_note(track, hit.note, hit.velocity, current_time);
                current_time = 0;
            }
            current_time += STEP_TICKS;
        }
    }
    // Carries the silence after the last hit, so the track keeps its full length: a last hit on
    // step 14 leaves 240 ticks.
    track.push_back(midi::Message::end_of_track(current_time));

    midi::MidiFile file;
    file.format = 1;
    // Must be the TPB that STEP_TICKS is derived from: 16 steps of 120 ticks fill the 1920 ticks
    // of a 4/4 bar.
    file.division.ticks_per_quarter = TPB;
    file.tracks.push_back(std::move(track));
    return file;
}

std::filesystem::path next_groove_path(const std::filesystem::path& mid_dir, std::string_view genre,
                                       std::string_view mode) {
    const std::string base = std::string(genre) + "_" + std::string(mode) + "_groove_";
    // Counting restarts at 1 on every call, so gaps are filled: with 01 and 03 taken, the result
    // is 02.
    for (long long i = 1;; ++i) {
        char number[24];
        std::snprintf(number, sizeof number, "%02lld", i);
        const std::filesystem::path candidate = mid_dir / path_from_utf8(base + number + ".mid");
        // With an error code the lookup doesn't throw; a name whose status can't be read counts as
        // free.
        std::error_code ec;
        // A dangling link counts as taken: writing through it would land somewhere else.
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) {
            return candidate;
        }
    }
}

GrooveResult make_random_groove(const std::filesystem::path& mid_dir, const GrooveParams& params,
                                Rng& rng) {
    const std::string genre = ascii_lower(params.genre);
    const std::string mode = ascii_lower(params.mode);
    // A drawn tempo uses up random output before the groove does, so the same seed with an
    // explicit tempo gives a different groove.
    const long long bpm =
        params.tempo_bpm ? *params.tempo_bpm : default_tempo_for_genre(genre, rng);
    check_range(bpm, params.bars);

    const std::vector<std::uint8_t> bytes =
        midi::write_smf(build_groove(genre, mode, bpm, params.bars, rng));
    // A given filename is used as it stands, without mid_dir in front.
    const std::filesystem::path path =
        params.filename ? *params.filename : next_groove_path(mid_dir, genre, mode);
    try {
        write_file_bytes(path, bytes);
    } catch (const FileError& e) {
        // Callers get GrooveError for a failed write as well as for bad limits, with the text
        // unchanged.
        throw GrooveError(e.what());
    }
    return {path, bpm};
}

} // namespace tarvelo::groovegen
