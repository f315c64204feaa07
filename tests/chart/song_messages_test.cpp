#include "trainer/chart/song_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "trainer/chart/chart.h"

namespace tarvelo {
namespace {

using midi::Message;

// The bits of a time: a message must read back exactly the time it was given.
std::uint64_t bits(double t) {
    return std::bit_cast<std::uint64_t>(t);
}

void expect_same(const std::vector<TimedMessage>& want, const SongMessages& got,
                 bool in_time_order = true) {
    ASSERT_EQ(got.size(), want.size());
    std::size_t i = 0;
    for (const TimedMessage& m : got) { // the iterator's walk
        ASSERT_EQ(bits(m.t), bits(want[i].t)) << "message " << i;
        ASSERT_EQ(m.msg, want[i].msg) << "message " << i;
        ASSERT_EQ(m.track, want[i].track) << "message " << i;
        ++i;
    }
    for (std::size_t k = 0; k < want.size(); k += 7) { // a read on its own
        ASSERT_EQ(bits(got[k].t), bits(want[k].t)) << "message " << k;
    }
    // Jumps, both ways, land on the walk's time.
    for (std::size_t k = want.size(); k-- > 0;) {
        auto it = got.end() - static_cast<std::ptrdiff_t>(want.size() - k);
        ASSERT_EQ(bits(it->t), bits(want[k].t)) << "message " << k;
        if (k >= 3) {
            ASSERT_EQ(bits(it[-3].t), bits(want[k - 3].t)) << "message " << k - 3;
            ASSERT_EQ(bits((--it)->t), bits(want[k - 1].t)) << "message " << k - 1;
        }
        k -= std::min<std::size_t>(k, 4);
    }
    if (!in_time_order) {
        return;
    }
    // The search for the first message later than a time, as a search of the plain list finds it.
    const auto later = [&](double t) {
        return static_cast<std::size_t>(
            std::upper_bound(want.begin(), want.end(), t,
                             [](double v, const TimedMessage& m) { return v < m.t; }) -
            want.begin());
    };
    for (std::size_t k = 0; k < want.size(); k += 3) {
        for (const double t : {std::nextafter(want[k].t, -1e300), want[k].t}) {
            ASSERT_EQ(got.upper_bound(t), later(t)) << "at " << t;
        }
    }
    if (!want.empty()) {
        EXPECT_EQ(got.upper_bound(want.back().t + 1.0), want.size());
        EXPECT_EQ(got.upper_bound(-1e300), later(-1e300));
    }
}

// A song walked tick by tick as the chart conversion walks a file: messages at the same tick,
// ticks that only move time (meta events), tempo changes at a message and between messages,
// gaps wider than the held ticks, and tracks from the click track's -1 to the highest.
TEST(SongMessages, EveryMessageReadsBackTheTimeTheWalkGaveIt) {
    constexpr std::int64_t TPB = 480;
    std::mt19937 rng(7);
    std::vector<TimedMessage> want;
    SongMessages got;
    got.set_ticks_per_quarter(TPB);
    std::int64_t tick = 0;
    std::int64_t walked = 0;       // the last tick walked
    std::int64_t last_message = 0; // the last message's tick
    std::int64_t tempo = 500'000;
    double time = 0.0;
    const auto walk_to = [&](std::int64_t to) {
        time += MidiChart::_ticks_to_seconds(to - walked, tempo, TPB);
        walked = to;
    };
    for (int i = 0; i < 20'000; ++i) {
        const unsigned roll = rng() % 100;
        if (roll < 30) {
            // a chord: the same tick
        } else if (roll < 95) {
            tick += 1 + rng() % 240;
        } else if (roll < 97) {
            tick += 70'000 + rng() % 1000; // wider than the held ticks
        } else if (roll < 98) {
            tick += 17;
            walk_to(tick); // a meta event's tick between two messages
            tick += 13;
        } else {
            tempo = 300'000 + static_cast<std::int64_t>(rng() % 400'000); // at this message
        }
        walk_to(tick);
        const int track = i % 97 == 0 ? -1 : i % 89 == 0 ? SongMessages::MAX_TRACK : i % 5;
        const TimedMessage m{time, Message::note_on(i % 16, i % 128, 1 + i % 127), track};
        want.push_back(m);
        got.push_walked(m, tick - last_message, tempo);
        last_message = tick;
    }
    expect_same(want, got);
}

// Messages added with a time alone (the clicks, a test's song) keep it to the bit, in any order
// and at any value; a walk at one tempo is small, and a copy that takes its ticks along too.
TEST(SongMessages, MessagesWithoutTicksAndCopiesKeepTheirTimes) {
    const std::vector<TimedMessage> loose = {
        {0.0, Message::note_on(9, 36, 100), 0},   {0.0, Message::note_off(9, 36, 0), 0},
        {0.1, Message::control_change(0, 7, 90), 3}, {1e-300, Message::program_change(1, 5), 2},
        {-2.5, Message::pitchwheel(2, -8192), 1}, {3600.0, Message::note_on(9, 42, 1), -1},
        {3600.0, Message::aftertouch(4, 9), 65'534},
    };
    expect_same(loose, SongMessages(loose), false);
    SongMessages listed = {loose[0], loose[2]};
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed.back().msg, loose[2].msg);
    listed.clear();
    EXPECT_TRUE(listed.empty());

    SongMessages song;
    song.set_ticks_per_quarter(96);
    song.reserve(10'000);
    std::vector<TimedMessage> want;
    double t = 0.0;
    for (int i = 0; i < 10'000; ++i) {
        t += i == 0 ? 0.0 : MidiChart::_ticks_to_seconds(12, 500'000, 96);
        const TimedMessage m{t, Message::note_on(9, 36, 100), 0};
        song.push_walked(m, i == 0 ? 0 : 12, 500'000);
        want.push_back(m);
    }
    SongMessages copy;
    copy.set_ticks_per_quarter(song.ticks_per_quarter());
    copy.reserve(song.size());
    for (auto it = song.begin(); it != song.end(); ++it) {
        copy.push_from(it);
    }
    expect_same(want, copy);
    // A walk that keeps its tempo is held in a little over 8 bytes a message, and so is a copy.
    EXPECT_LT(song.memory_bytes(), want.size() * 9);
    EXPECT_LT(copy.memory_bytes(), want.size() * 9);
}

} // namespace
} // namespace tarvelo
