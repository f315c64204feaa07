#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/midi/smf.h"

namespace tarvelo::midi {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

Bytes header(int tracks, std::uint8_t div_hi = 0x00, std::uint8_t div_lo = 0x60, int format = 1) {
    const auto fmt = static_cast<std::uint8_t>(format);
    const auto n = static_cast<std::uint8_t>(tracks);
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, fmt, 0, n, div_hi, div_lo};
}

Bytes chunk(const char* id, const Bytes& body) {
    Bytes out(id, id + 4);
    const auto n = static_cast<std::uint32_t>(body.size());
    out.insert(out.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                           static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// A one-track file; the track's events start at byte 22.
Bytes one_track(const Bytes& events) {
    return cat({header(1), chunk("MTrk", events)});
}

const Bytes EOT = {0x00, 0xFF, 0x2F, 0x00};

struct BadCase {
    const char* name;
    Bytes bytes;
    const char* error;
};

TEST(SmfReader, MalformedFilesSayWhatIsWrongAndWhere) {
    Bytes short_header = header(1);
    short_header[7] = 4;
    Bytes long_length = one_track(EOT);
    const Bytes cut_header(long_length.begin(), long_length.begin() + 11);
    long_length[21] = 100;
    const BadCase cases[] = {
        {"empty", {}, "not a MIDI file (no MThd header)"},
        {"other format",
         {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'R', 'M', 'I', 'D'},
         "not a MIDI file (no MThd header)"},
        {"short header", short_header, "invalid MIDI header: 4 bytes long, at least 6 needed"},
        {"cut header", cut_header, "the file ends inside its MIDI header (11 bytes in the file)"},
        {"division 0", cat({header(1, 0, 0), chunk("MTrk", EOT)}),
         "invalid MIDI header: 0 ticks per quarter note"},
        {"SMPTE 0 ticks", cat({header(1, 0xE7, 0), chunk("MTrk", EOT)}), "0 ticks per frame"},
        {"missing track", cat({header(2), chunk("MTrk", EOT)}),
         "the file ends after 1 of the 2 tracks its header announces"},
        {"chunk past end", long_length,
         "track 0 is cut off: its chunk at byte 14 announces 100 bytes, but the file ends 4 "
         "bytes later"},
        {"unknown chunk past end", cat({header(1), Bytes{'J', 'u', 'n', 'k', 0, 0, 1, 0, 1}}),
         "a chunk of unknown type is cut off"},
        {"event cut off", one_track({0x00, 0x90, 0x3C}),
         "track 0 ends in the middle of an event at byte 22"},
        {"delta cut off", one_track({0x00, 0x90, 0x3C, 0x40, 0x81}),
         "track 0 ends in the middle of an event at byte 26"},
        {"meta cut off", one_track({0x00, 0xFF, 0x01, 0x05, 'a'}),
         "track 0 ends in the middle of an event at byte 22"},
        {"sysex cut off", one_track({0x00, 0xF0, 0x7F, 0x01}),
         "track 0 ends in the middle of an event at byte 22"},
        {"no running status", one_track({0x00, 0x3C, 0x40}),
         "track 0: data byte 0x3C at byte 23 where a status byte is needed (no status byte "
         "came before it in this track)"},
        {"running status after SysEx",
         one_track({0x00, 0x90, 0x3C, 0x40, 0x00, 0xF0, 0x01, 0xF7, 0x00, 0x3E, 0x40}),
         "track 0: data byte 0x3E at byte 31 where a status byte is needed (a SysEx event "
         "cancels running status)"},
        {"running status after system common",
         one_track({0x00, 0x90, 0x3C, 0x40, 0x00, 0xF3, 0x01, 0x00, 0x3E, 0x40}),
         "(a system common message cancels running status)"},
        {"F4", one_track({0x00, 0xF4, 0x00}), "track 0: undefined status byte 0xF4 at byte 23"},
        {"F5", one_track({0x00, 0xF5}), "undefined status byte 0xF5"},
        {"F9", one_track({0x00, 0xF9}), "undefined status byte 0xF9"},
        {"FD", one_track({0x00, 0xFD}), "undefined status byte 0xFD"},
        {"status as data", one_track({0x00, 0x90, 0x3C, 0x90, 0x40}),
         "track 0: status byte 0x90 at byte 25 where a data byte (0-127) is expected"},
        {"long delta", one_track({0x81, 0x80, 0x80, 0x80, 0x00, 0xFF, 0x2F, 0x00}),
         "track 0: variable-length number at byte 22 is longer than 4 bytes"},
        {"short tempo", one_track({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}),
         "track 0: set_tempo event at byte 23 has 2 data bytes instead of 3"},
        {"short time signature", one_track({0x00, 0xFF, 0x58, 0x01, 0x04}),
         "track 0: time_signature event at byte 23 has 1 data bytes instead of 4"},
        {"second track", cat({header(2), chunk("MTrk", EOT), chunk("MTrk", {0x00, 0xC0})}),
         "track 1 ends in the middle of an event at byte 34"},
    };
    for (const BadCase& c : cases) {
        try {
            parse_smf(c.bytes);
            ADD_FAILURE() << c.name << ": parsed";
        } catch (const MidiFileError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.error)) << c.name;
        }
    }
}

TEST(SmfReader, ReadsEveryKindOfEvent) {
    const MidiFile f = parse_smf(one_track({
        0x00, 0xFF, 0x03, 0x04, 'K',  'i',  't',  0xE4,       // track name, Latin-1
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,             // tempo 500,000
        0x00, 0xFF, 0x58, 0x04, 0x06, 0x03, 0x18, 0x08,       // 6/8
        0x00, 0x99, 0x24, 0x64,                               // note on
        0x10, 0x26, 0x00,                                     // running status, velocity 0
        0x00, 0xFF, 0x01, 0x00,                               // meta keeps running status
        0x00, 0x28, 0x50,                                     // still note on
        0x00, 0xFE,                                           // active sensing keeps it too
        0x00, 0x2A, 0x50,                                     //
        0x00, 0x89, 0x24, 0x40,                               // note off
        0x00, 0xA1, 0x3C, 0x11, 0x00, 0xB2, 0x07, 0x64,       // polytouch, control change
        0x00, 0xC3, 0x05, 0x00, 0xD4, 0x33,                   // program, aftertouch
        0x00, 0xE5, 0x00, 0x00, 0x00, 0xE5, 0x7F, 0x7F,       // pitch -8192, 8191
        0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7,                   // SysEx
        0x00, 0xF7, 0x01, 0x01,                               // escape
        0x00, 0xF2, 0x01, 0x02, 0x00, 0xF1, 0x03, 0x00, 0xF8, // song position, quarter frame, clock
        0x83, 0x60, 0xFF, 0x2F, 0x00,                         // end of track after 480 ticks
    }));
    ASSERT_EQ(f.tracks.size(), 1u);
    const auto& t = f.tracks[0];
    ASSERT_EQ(t.size(), 22u);
    EXPECT_EQ(t[0].type(), "track_name");
    EXPECT_EQ(t[0].text(), "Kit\xC3\xA4");
    EXPECT_EQ(t[1].tempo(), 500000u);
    EXPECT_EQ(t[2].numerator(), 6);
    EXPECT_EQ(t[2].denominator(), 8);
    EXPECT_EQ(t[3], Message::note_on(9, 36, 100));
    EXPECT_EQ(t[4], Message::note_on(9, 38, 0, 16));
    EXPECT_EQ(t[6], Message::note_on(9, 40, 80));
    EXPECT_EQ(t[7].type(), "active_sensing");
    EXPECT_EQ(t[8], Message::note_on(9, 42, 80));
    EXPECT_EQ(t[9], Message::note_off(9, 36, 64));
    EXPECT_EQ(t[10], Message::polytouch(1, 60, 17));
    EXPECT_EQ(t[11], Message::control_change(2, 7, 100));
    EXPECT_EQ(t[12], Message::program_change(3, 5));
    EXPECT_EQ(t[13], Message::aftertouch(4, 51));
    EXPECT_EQ(t[14].pitch(), -8192);
    EXPECT_EQ(t[15].pitch(), 8191);
    EXPECT_EQ(t[16], Message::sysex(0xF0, {0x7E, 0x7F, 0xF7}));
    EXPECT_EQ(t[17], Message::sysex(0xF7, {0x01}));
    EXPECT_EQ(t[18], Message::system(0xF2, {0x01, 0x02}));
    EXPECT_EQ(t[19], Message::system(0xF1, {0x03}));
    EXPECT_EQ(t[20].type(), "clock");
    EXPECT_EQ(t[21], Message::end_of_track(480));
}

// The chunk's length bounds a track, not its first end-of-track.
TEST(SmfReader, ReadsTheEventsAfterAnEarlyEndOfTrack) {
    const Bytes first = {
        0x00, 0x99, 0x24, 0x64,       // kick
        0x60, 0xFF, 0x2F, 0x00,       // early end of track
        0x60, 0x99, 0x26, 0x64,       // snare
        0x00, 0x27, 0x64,             // running status again after a new status byte
        0x83, 0x60, 0xFF, 0x2F, 0x00, // end of track
    };
    const Bytes second = {0x00, 0xC0, 0x05, 0x00, 0xFF, 0x2F, 0x00};
    const MidiFile f = parse_smf(cat({header(2), chunk("MTrk", first), chunk("MTrk", second)}));
    EXPECT_THAT(f.tracks[0], ElementsAre(Message::note_on(9, 36, 100), Message::end_of_track(96),
                                         Message::note_on(9, 38, 100, 96),
                                         Message::note_on(9, 39, 100), Message::end_of_track(480)));
    EXPECT_THAT(f.tracks[1], ElementsAre(Message::program_change(0, 5), Message::end_of_track(0)));

    // Padding after an end-of-track holds no event and is no error either; nor is a note in
    // running status from before it.
    for (const Bytes& tail : {Bytes{0x00, 0x00, 0x00, 0x00}, Bytes{0x00, 0x26, 0x64}}) {
        Bytes track = {0x00, 0x99, 0x24, 0x64, 0x00, 0xFF, 0x2F, 0x00};
        track.insert(track.end(), tail.begin(), tail.end());
        EXPECT_THAT(parse_smf(cat({header(1), chunk("MTrk", track)})).tracks[0],
                    ElementsAre(Message::note_on(9, 36, 100), Message::end_of_track(0)));
    }
}

TEST(SmfReader, AcceptsWhatTheFormatAllows) {
    // Unknown chunks are skipped; a track may end between events without end-of-track; chunks
    // after the announced tracks and a short tail are ignored; deltas may use padded VLQs.
    const MidiFile f = parse_smf(cat({
        header(2, 0xE3, 0x50, 3),
        chunk("Junk", {1, 2, 3}),
        chunk("MTrk", {0x80, 0x80, 0x80, 0x60, 0xC0, 0x01}),
        chunk("MTrk", {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x2F, 0x00}),
        chunk("MTrk", {0x00, 0xF4}),
        Bytes{0x2A, 0x2A},
    }));
    EXPECT_EQ(f.format, 3);
    EXPECT_EQ(f.division, (Division{true, 0, 29, 80}));
    ASSERT_EQ(f.tracks.size(), 2u);
    EXPECT_THAT(f.tracks[0], ElementsAre(Message::program_change(0, 1, 96)));
    EXPECT_THAT(f.tracks[1], ElementsAre(Message::end_of_track(0x0FFFFFFF)));

    EXPECT_TRUE(parse_smf(header(0)).tracks.empty());
}

TEST(SmfReader, ScanningHandsOverWhatParsingKeepsAndFailsAlike) {
    // A note in running status, a chunk of another type, an empty track, a program change.
    const Bytes file =
        cat({header(3),
             chunk("MTrk", {0x00, 0x90, 0x24, 0x64, 0x10, 0x24, 0x00, 0x00, 0xFF, 0x2F, 0x00}),
             chunk("XFIH", {1, 2}), chunk("MTrk", {}),
             chunk("MTrk", {0x00, 0xC0, 0x05, 0x00, 0xFF, 0x2F, 0x00})});
    const MidiFile parsed = parse_smf(file);
    std::vector<std::vector<Message>> scanned(3);
    const SmfHeader head = scan_smf(
        file, [&](std::size_t track, const Message& msg) { scanned.at(track).push_back(msg); });
    EXPECT_EQ(head.tracks, 3u);
    EXPECT_EQ(head.format, parsed.format);
    EXPECT_EQ(head.division, parsed.division);
    EXPECT_EQ(scanned, parsed.tracks);

    // Cut off in its last track: the same error, after the tracks before it were handed over.
    const Bytes cut(file.begin(), file.end() - 1);
    std::string parse_error;
    try {
        parse_smf(cut);
    } catch (const MidiFileError& e) {
        parse_error = e.what();
    }
    std::size_t handed = 0;
    try {
        scan_smf(cut, [&](std::size_t, const Message&) { ++handed; });
        ADD_FAILURE() << "a cut-off file was scanned";
    } catch (const MidiFileError& e) {
        EXPECT_EQ(e.what(), parse_error);
        EXPECT_THAT(parse_error, HasSubstr("track 2 is cut off"));
    }
    EXPECT_EQ(handed, 3u);
}

} // namespace
} // namespace tarvelo::midi
