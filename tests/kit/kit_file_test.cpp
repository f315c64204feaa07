// Tarvelo-kit.json: several named kits with one in use, a forgiving reader, the written form
// and the damaged-file rule.
#include "trainer/kit/kit_file.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/file_test_helpers.h"
#include "tests/midi_io/kit_messages.h"
#include "tests/support/temp_dir.h"
#include "trainer/settings/kit_store.h"

namespace tarvelo::testing {
namespace {

// Checks how kits get from Tarvelo-kit.json into a KitBook and back. The fixture gives a test its
// own temp folder, the kit file's path in it, and lines, which collects what a store reports. The
// fixture tests put a file or a book in place, load it through a store made by open(), and compare
// books, file text and reported lines. The reader's table test leaves out the disk and hands
// parsed JSON straight to kit_book_from_json.
struct KitFileTest : ::testing::Test {
    TempDir dir;
    // Built from dir, so dir has to stay declared above it: members are initialised in the order
    // of their declaration.
    std::filesystem::path file = kit_file_path(dir.path());
    std::vector<std::string> lines;
    JsonStore open() {
        // The callback holds this, so a store must not outlive the fixture.
        return JsonStore(file, [this](const std::string& l) { lines.push_back(l); });
    }
};

TEST_F(KitFileTest, WithoutAFileTheOneKitIsGeneralMidi) {
    EXPECT_EQ(file.filename(), "Tarvelo-kit.json");
    const KitBook book = load_kit_book(open());
    ASSERT_EQ(book.kits().size(), 1u);
    EXPECT_EQ(book.active().name, FIRST_KIT_NAME);
    EXPECT_EQ(book.active().map, KitMap());
    // Loading must not create the file; the default book exists in memory until something saves
    // it.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(lines.empty());
}

TEST_F(KitFileTest, ADamagedFileIsKeptAsBadAndTheDefaultsAreUsed) {
    // Cut off after a key, so the JSON parser itself fails. The name Home, though still legible,
    // is not rescued: the whole book falls back to the default.
    const std::string text = "{\"active\": \"Home\", \"kits\": [{\"name\": ";
    put_text(file, text);
    const KitBook book = load_kit_book(open());
    EXPECT_EQ(book, KitBook());
    EXPECT_EQ(read_text(file.string() + ".bad"), text);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Tarvelo-kit.json.bad"), std::string::npos);
}

TEST_F(KitFileTest, SeveralKitsAndTheOneInUseComeBack) {
    KitBook book;
    ASSERT_TRUE(book.rename(FIRST_KIT_NAME, "Home"));
    // Gives the first kit a rule of its own, so that swapping or merging the two kits on the way
    // through the file would break the comparison below.
    book.active_map().rules(KICK).retrigger_ms = 25;
    KitMap room;
    room.assign(59, RIDE);
    // Note 40 is one of the snare's default notes. Its absence has to survive the file, or the
    // reader's filling in of defaults would bring it back.
    room.assign(40, NO_LANE);
    room.rules(TOM_1).velocity_floor = 12;
    room.rules(SNARE).bands = DynamicsBands{40, 100};
    room.set_pedal(PedalRange{118, 6});
    ASSERT_TRUE(book.add("Rehearsal room", room));
    // A name already taken and an empty name are both refused, which keeps names usable as keys
    // for select, rename and remove.
    EXPECT_FALSE(book.add("Home"));
    EXPECT_FALSE(book.add(""));
    ASSERT_TRUE(book.select("Rehearsal room"));
    {
        // The scope ends this store before open() makes another on the same path, so the load
        // cannot lean on anything the saving store held.
        JsonStore store = open();
        save_kit_book(store, book);
    }
    KitBook again = load_kit_book(open());
    EXPECT_EQ(again, book);
    EXPECT_EQ(again.active().name, "Rehearsal room");

    ASSERT_TRUE(again.select("Home"));
    {
        JsonStore store = open();
        save_kit_book(store, again);
    }
    EXPECT_EQ(load_kit_book(open()).active().name, "Home");

    // Removing the kit in use puts the first in use; the last kit stays.
    EXPECT_TRUE(book.remove("Rehearsal room"));
    EXPECT_EQ(book.active().name, "Home");
    // Refusing to remove the last kit means that active() has a kit to return.
    EXPECT_FALSE(book.remove("Home"));
    EXPECT_FALSE(book.rename("Nowhere", "X"));
    EXPECT_TRUE(lines.empty());
}

// What the reader keeps of a file that is JSON but not all of it usable.
TEST(KitFileReader, SkipsWhatItCannotUseAndKeepsTheRest) {
    struct Case {
        std::string name;
        std::string text;
        std::function<void(const KitBook&)> check;
    };
    // The return type is written out because a deduced one would copy the map. EXPECT_EQ is used
    // since ASSERT_EQ returns without a value and would not compile in here.
    const auto only_kit = [](const KitBook& b) -> const KitMap& {
        EXPECT_EQ(b.kits().size(), 1u);
        return b.active().map;
    };
    const Case cases[] = {
        {"notes out of range or of another type",
         R"({"kits": [{"name": "A", "lanes": [{"lane": 38, "notes": [128, -1, 38.0, "40", 40]}]}]})",
         [&](const KitBook& b) { EXPECT_EQ(only_kit(b).notes_of(SNARE), std::vector<int>{40}); }},
        {"a note in two lanes stays in the first",
         R"({"kits": [{"name": "A", "lanes": [{"lane": 48, "notes": [38, 48]},
                                              {"lane": 38, "notes": [38, 40]}]}]})",
         [&](const KitBook& b) {
             // The order of entries in the file decides: lane 48 comes first and takes note 38, so
             // lane 38 is left with 40.
             EXPECT_EQ(only_kit(b).notes_of(TOM_1), (std::vector<int>{38, 48}));
             EXPECT_EQ(only_kit(b).notes_of(SNARE), std::vector<int>{40});
         }},
        {"a lane without an entry gets its free General MIDI notes",
         R"({"kits": [{"name": "A", "lanes": [{"lane": 48, "notes": [38]}]}]})",
         [&](const KitBook& b) {
             // The snare's defaults are 37 to 40; 38 is already taken by lane 48, which leaves
             // three.
             EXPECT_EQ(only_kit(b).notes_of(SNARE), (std::vector<int>{37, 39, 40}));
             EXPECT_EQ(only_kit(b).notes_of(KICK), (std::vector<int>{35, 36}));
             EXPECT_EQ(only_kit(b).lane_of_note(48), NO_LANE); // Tom 1's list is its own
         }},
        {"an empty notes list is a lane without notes",
         R"({"kits": [{"name": "A", "lanes": [{"lane": 36, "notes": []},
                                              {"lane": 38, "notes": "38"}]}]})",
         [&](const KitBook& b) {
             // An empty array counts as a given list and stays empty, while the string "38" is no
             // list at all, so the snare gets its defaults.
             EXPECT_TRUE(only_kit(b).notes_of(KICK).empty());
             EXPECT_EQ(only_kit(b).notes_of(SNARE), (std::vector<int>{37, 38, 39, 40}));
         }},
        {"rules of the wrong type or out of range",
         R"({"kits": [{"name": "A", "lanes": [
              {"lane": 36, "velocity_floor": "10", "retrigger_ms": 1001,
               "dynamics": {"normal_from": 90, "accent_from": 80}},
              {"lane": 38, "velocity_floor": 127, "retrigger_ms": 18446744073709551615,
               "dynamics": {"normal_from": 30, "accent_from": 128}},
              {"lane": 38, "velocity_floor": 5},
              {"lane": 57, "notes": [57]}, {"lane": true}, 7],
            "hh_pedal": {"closed": 127, "open": 110}}]})",
         [&](const KitBook& b) {
             const KitMap& k = only_kit(b);
             // A string as floor, a retrigger time of 1001 and an accent bound (80) below the
             // normal bound (90) are each dropped, leaving the default rules.
             EXPECT_EQ(k.rules(KICK), LaneRules{});
             // The floor of 127 and the accent bound of 128 are accepted. The retrigger value is
             // 2^64 - 1, which would turn into -1 in a signed 64-bit integer; it falls back to 0.
             // The second entry for lane 38 does not replace the first, so its floor of 5 is
             // ignored.
             EXPECT_EQ(k.rules(SNARE), (LaneRules{127, 0, DynamicsBands{30, 128}}));
             EXPECT_EQ(k.lane_of_note(57), NO_LANE);
             // 127 and 110 are 17 steps apart, less than the 24 that valid_pedal asks for in the
             // pedal tests.
             EXPECT_FALSE(k.pedal());
         }},
        {"kits without a usable name",
         R"({"active": "B", "kits": [{"name": ""}, {"lanes": []}, {"name": 3}, 5,
                                     {"name": "A", "hh_pedal": {"closed": 0, "open": 100}},
                                     {"name": "A"}]})",
         [&](const KitBook& b) {
             // The second kit named A has no pedal, so finding one shows that the first of two
             // equal names is kept.
             EXPECT_EQ(only_kit(b).pedal(), (PedalRange{0, 100}));
             // The file names B as active, but no such kit was read, so the first kit is in use.
             EXPECT_EQ(b.active().name, "A");
         }},
        {"no usable kit", R"({"kits": {"name": "A"}})",
         [](const KitBook& b) { EXPECT_EQ(b, KitBook()); }},
        {"not an object", R"([{"name": "A"}])", [](const KitBook& b) { EXPECT_EQ(b, KitBook()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // parse throws on broken JSON, so a case's text must be well formed; broken files are the
        // store's business. The book is a temporary that lives until check returns, which keeps
        // only_kit's reference valid.
        c.check(kit_book_from_json(nlohmann::json::parse(c.text)));
    }
}

// The written form, byte for byte, of a kit file read and saved again.
TEST_F(KitFileTest, TheWrittenFormIsTheDocumentedOne) {
    const std::filesystem::path fixture =
        std::filesystem::path(TARVELO_FIXTURES_DIR) / "kit" / "module_kit.json";
    std::filesystem::copy_file(fixture, file);
    const KitBook book = load_kit_book(open());
    ASSERT_EQ(book.kits().size(), 2u);
    EXPECT_EQ(book.active().name, "Rehearsal room");
    // With the fixture's copy gone, the bytes compared below can come from nothing but the save.
    std::filesystem::remove(file);
    JsonStore store = open();
    save_kit_book(store, book);
    // Compares raw text, so key order, spacing and line ends count too. A change to the written
    // form needs the same change in module_kit.json.
    EXPECT_EQ(read_text(file), read_text(fixture));
}

} // namespace
} // namespace tarvelo::testing
