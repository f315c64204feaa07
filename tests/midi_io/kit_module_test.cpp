// A real module's layout played through the kit processor with the kit made for it: every
// stroke lands on the lane the drummer meant, and bleed, double triggers and the pedal's
// stomp artefacts give none.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "trainer/kit/kit_file.h"
#include "trainer/midi_io/kit_processor.h"

namespace tarvelo::testing {
namespace {

nlohmann::json read_fixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(TARVELO_FIXTURES_DIR) / "kit" / name);
    return nlohmann::json::parse(in);
}

struct Played {
    double ts;
    std::vector<std::uint8_t> bytes;
    int lands; // 0: no stroke meant
    std::string what;
};

// "on NOTE VELOCITY", "off NOTE" or "cc NUMBER VALUE" on the given channel (1-16).
std::vector<std::uint8_t> bytes_of(const std::string& msg, int channel) {
    std::istringstream in(msg);
    std::string kind;
    int a = 0;
    int b = 64;
    in >> kind >> a >> b;
    const int status = kind == "on" ? 0x90 : kind == "off" ? 0x80 : 0xB0;
    return {static_cast<std::uint8_t>(status | (channel - 1)), static_cast<std::uint8_t>(a),
            static_cast<std::uint8_t>(b)};
}

std::vector<Played> module_groove() {
    const nlohmann::json doc = read_fixture("module_groove.json");
    std::vector<Played> out;
    for (const auto& m : doc.at("messages")) {
        out.push_back({50.0 + m.at("ms").get<double>() / 1000.0,
                       bytes_of(m.at("msg").get<std::string>(), doc.at("channel").get<int>()),
                       m.at("lands").is_null() ? 0 : m.at("lands").get<int>(),
                       m.at("what").get<std::string>()});
    }
    return out;
}

TEST(KitModule, EveryStrokeLandsWhereTheDrummerMeantIt) {
    const KitBook book = kit_book_from_json(read_fixture("module_kit.json"));
    ASSERT_EQ(book.active().name, "Rehearsal room");
    KitProcessor kit(book.active().map);
    int strokes = 0;
    for (const Played& p : module_groove()) {
        SCOPED_TRACE(p.what + " at " + std::to_string(p.ts));
        const auto stroke = kit.process(p.bytes, p.ts);
        EXPECT_EQ(stroke ? stroke->note : 0, p.lands);
        if (stroke) {
            EXPECT_EQ(stroke->ts, p.ts);
            EXPECT_EQ(stroke->velocity, p.bytes[2]);
            ++strokes;
        }
    }
    EXPECT_EQ(strokes, 33);
}

// The same groove through the General MIDI map: the module's layout is what needs the kit.
TEST(KitModule, WithoutTheKitBleedDoubleTriggersAndRimsLandAstray) {
    KitProcessor kit;
    int astray = 0;
    for (const Played& p : module_groove()) {
        const auto stroke = kit.process(p.bytes, p.ts);
        if ((stroke ? stroke->note : 0) != p.lands) {
            ++astray;
            EXPECT_TRUE(p.what.find("bleed") == 0 ||
                        p.what.find("double trigger") != std::string::npos ||
                        p.what.find("rim") != std::string::npos || p.what == "ride edge")
                << p.what;
        }
    }
    // 7 bleeds, 5 double triggers, 2 tom rims and the ride edge.
    EXPECT_EQ(astray, 15);
}

} // namespace
} // namespace tarvelo::testing
