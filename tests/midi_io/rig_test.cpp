// The rig: a slot per output role, in the order the song visits them; only the usable ones
// receive the song; All Notes Off in the same order; the port names by role.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/fakes.h"
#include "trainer/midi_io/rig.h"

namespace tarvelo::testing {
namespace {

using ::testing::ElementsAre;

struct RigOverFakes {
    RigOverFakes() { ports.outputs = {"Synth", "Lights"}; }
    FakeClock clock;
    FakePorts ports;
    OutputPump pump;
    Rig rig{clock, &pump};
};

TEST(Rig, TheSongReachesTheUsableSlotsInTheirOrder) {
    RigOverFakes r;
    Rig& rig = r.rig;
    ASSERT_EQ(rig.outputs.size(), OUTPUT_ROLES.size());
    for (std::size_t i = 0; i < OUTPUT_ROLES.size(); ++i) {
        EXPECT_EQ(rig.outputs[i].role->role, OUTPUT_ROLES[i].role);
    }
    OutputSlot& audio = rig.output(PortRole::audio_out);
    OutputSlot& led = rig.output(PortRole::led_out);
    EXPECT_FALSE(audio.on.get()) << "Sound is off where nothing says otherwise";
    EXPECT_TRUE(led.on.get()) << "LED active is on where nothing says otherwise";
    EXPECT_TRUE(rig.destinations().empty()) << "no port open";

    led.open(r.ports, "Lights");
    audio.open(r.ports, "Synth"); // open, but switched off
    auto to = rig.destinations();
    ASSERT_EQ(to.size(), 1u);
    EXPECT_EQ(to[0].port, led.port.get());
    EXPECT_EQ(to[0].route, &led_message);
    EXPECT_FALSE(to[0].clicks);

    audio.on.set(true);
    to = rig.destinations();
    ASSERT_EQ(to.size(), 2u);
    EXPECT_EQ(to[0].port, audio.port.get());
    EXPECT_EQ(to[0].route, &audio_message);
    EXPECT_TRUE(to[0].clicks) << "the count-in sounds on the synthesizer";
    EXPECT_EQ(to[1].port, led.port.get());

    rig.all_notes_off();
    ASSERT_EQ(r.ports.sent.size(), 32u);
    EXPECT_EQ(r.ports.sent[0].port, "Synth");
    EXPECT_EQ(r.ports.sent[15].msg, midi::Message::control_change(15, 123, 0));
    EXPECT_EQ(r.ports.sent[16].port, "Lights");
}

TEST(Rig, PortNamesByRoleAndNoneWhereTheChoiceLeavesARoleOut) {
    RigOverFakes r;
    Rig& rig = r.rig;
    rig.set_port_names({{PortRole::midi_in, "Kit"}, {PortRole::led_out, "Lights"}});
    EXPECT_EQ(rig.kit.in_port_name, "Kit");
    EXPECT_EQ(rig.output(PortRole::led_out).name.get(), "Lights");
    EXPECT_EQ(rig.port_names(), (PortChoice{{PortRole::midi_in, "Kit"},
                                            {PortRole::audio_out, ""},
                                            {PortRole::led_out, "Lights"}}));
    rig.set_port_names({});
    for (const auto& [role, name] : rig.port_names()) {
        EXPECT_EQ(name, "") << port_role(role).name;
    }
}

} // namespace
} // namespace tarvelo::testing
