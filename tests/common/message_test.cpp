#include <gtest/gtest.h>

#include "common/midi/message.h"

namespace tarvelo::midi {
namespace {

// Every channel kind, with its fields at their ends.
const Message CHANNEL_MESSAGES[] = {
    Message::note_on(9, 36, 100),       Message::note_off(0, 127, 0),
    Message::note_off(0, 1, 64),        Message::polytouch(15, 60, 1),
    Message::control_change(3, 7, 127), Message::program_change(4, 127),
    Message::aftertouch(5, 64),         Message::pitchwheel(6, -8192),
    Message::pitchwheel(6, 8191),       Message::pitchwheel(6, 0),
    Message::pitchwheel(6, -1),
};

TEST(Message, WireBytesRoundTripForEveryChannelKind) {
    for (const Message& m : CHANNEL_MESSAGES) {
        const auto back = Message::from_bytes(m.to_bytes());
        ASSERT_TRUE(back.has_value()) << m.type();
        EXPECT_EQ(*back, m) << m.type();
        EXPECT_EQ(m.channel(), m.status() & 0x0F);
    }
    EXPECT_EQ(Message::pitchwheel(0, 0).to_bytes(), (std::vector<std::uint8_t>{0xE0, 0x00, 0x40}));
    EXPECT_FALSE(Message::from_bytes(std::vector<std::uint8_t>{0x90, 0x3C}).has_value());
    EXPECT_FALSE(Message::from_bytes(std::vector<std::uint8_t>{0x90, 0x3C, 0x80}).has_value());
    EXPECT_FALSE(Message::from_bytes(std::vector<std::uint8_t>{0xF8}).has_value());
}

TEST(Message, KindsFieldsAndCopies) {
    const Message on = Message::note_on(9, 40, 90, 7);
    EXPECT_EQ(on.type(), "note_on");
    EXPECT_EQ(on.delta(), 7u);
    const Message copy = on.with_delta(0).with_note(38).with_velocity(0).with_channel(2);
    EXPECT_EQ(copy, Message::note_on(2, 38, 0));
    EXPECT_EQ(on.note(), 40); // the original is untouched

    EXPECT_EQ(Message::track_name("x").channel(), -1);
    EXPECT_EQ(Message::sysex(0xF0, {}).channel(), -1);
    EXPECT_EQ(Message::set_tempo(0xFFFFFF).tempo(), 0xFFFFFFu);
    EXPECT_EQ(Message::meta(0x4B, {}).type(), "unknown_meta");
    EXPECT_EQ(Message::end_of_track().type(), "end_of_track");

    const Message ts = Message::time_signature(7, 16);
    EXPECT_EQ(ts.numerator(), 7);
    EXPECT_EQ(ts.denominator(), 16);
    EXPECT_EQ(ts.bytes()[1], 4); // stored as an exponent
    EXPECT_EQ(Message::meta(META_TIME_SIGNATURE, {4, 255}).denominator(), std::int64_t{1} << 62);
}

TEST(CompactMessage, KeepsEveryFieldOfAChannelMessageAndTheKindOfOthers) {
    for (const Message& m : CHANNEL_MESSAGES) {
        const CompactMessage c = m;
        EXPECT_EQ(Message(c), m) << m.type();
        EXPECT_EQ(c.type(), m.type());
        EXPECT_EQ(c.channel(), m.channel());
        EXPECT_EQ(c.note(), m.note());
        EXPECT_EQ(c.velocity(), m.velocity());
        EXPECT_EQ(c.value(), m.value());
        EXPECT_EQ(c.pitch(), m.pitch()) << m.type();
        EXPECT_EQ(c.to_bytes(), m.to_bytes());
    }
    // The delta time and the payload are not kept.
    EXPECT_EQ(Message(CompactMessage(Message::note_on(1, 2, 3, 480))), Message::note_on(1, 2, 3));
    const CompactMessage tempo = Message::set_tempo(500'000, 10);
    EXPECT_EQ(tempo.type(), "set_tempo");
    EXPECT_EQ(tempo.channel(), -1);
    EXPECT_EQ(Message(tempo), Message::meta(META_SET_TEMPO, {}));
    const CompactMessage sensing = Message::system(0xFE, {});
    EXPECT_EQ(sensing.type(), "active_sensing");
    EXPECT_FALSE(sensing.is_channel());
    EXPECT_EQ(CompactMessage(Message::sysex(0xF7, {1, 2})).status(), 0xF7);
}

} // namespace
} // namespace tarvelo::midi
