#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include "common/file_io.h"
#include "tests/support/harness.h"
#include "trainer/settings/config.h"

namespace tarvelo {
namespace {

using Json = nlohmann::ordered_json;
using testing::Harness;

const std::vector<std::string> KNOWN_KEYS = {"tempo",
                                             "offset_ms",
                                             "sync_ms",
                                             "play_mode",
                                             "view_mode",
                                             "sound_on",
                                             "last_mid",
                                             "in_port",
                                             "out_port",
                                             "led_port",
                                             "led_enabled",
                                             "lane_colors",
                                             "lane_mute_affects_led",
                                             "preroll_sec"};

std::vector<std::string> keys_of(const Json& obj) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : obj.items()) {
        keys.push_back(key);
    }
    return keys;
}

std::vector<std::string> with_known_keys(const std::vector<std::string>& extra) {
    std::vector<std::string> keys = KNOWN_KEYS;
    keys.insert(keys.end(), extra.begin(), extra.end());
    return keys;
}

Json saved(const Harness& h) {
    return Json::parse(h.read_settings());
}

// A save through the door, changing nothing: the view chosen again.
void save(App& app) {
    app.choose_view(app.fields().view_mode.get());
}

// The reference of a first save, as a start-up without any LED Out port leaves it: the switch
// "LED active" turned itself off.
std::string first_save_without_lights();

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The types the program writes, whatever the file held before.
void expect_proper_types(const Json& cfg) {
    for (const char* key : {"tempo", "offset_ms", "sync_ms"}) {
        EXPECT_TRUE(cfg.at(key).is_number_integer()) << key;
    }
    for (const char* key :
         {"play_mode", "view_mode", "last_mid", "in_port", "out_port", "led_port"}) {
        EXPECT_TRUE(cfg.at(key).is_string()) << key;
    }
    for (const char* key : {"sound_on", "led_enabled", "lane_mute_affects_led"}) {
        EXPECT_TRUE(cfg.at(key).is_boolean()) << key;
    }
    EXPECT_TRUE(cfg.at("lane_colors").is_object());
    EXPECT_TRUE(cfg.at("preroll_sec").is_number_float());
}

std::string first_save_without_lights() {
    std::string text =
        read_text(std::filesystem::path(TARVELO_FIXTURES_DIR) / "settings/first_save.json");
    const std::string on = "\"led_enabled\": true";
    const auto at = text.find(on);
    EXPECT_NE(at, std::string::npos);
    return text.replace(at, on.size(), "\"led_enabled\": false");
}

TEST(SettingsFile, FirstSaveMatchesReferenceByteForByte) {
    Harness h;
    App& app = h.start();
    save(app);
    EXPECT_EQ(h.read_settings(), first_save_without_lights());
}

// Read at start-up and written by a save in a folder whose name the ANSI code page of a
// Windows system cannot hold.
TEST(SettingsFile, ReadAndWrittenInAFolderWithANonAsciiName) {
    Harness h("\xC3\x9C"
              "bungen \xE7\xB7\xB4\xE7\xBF\x92"); // "Übungen 練習"
    h.put_settings(R"({"tempo": 120})");
    App& app = h.start();
    EXPECT_EQ(app.fields().tempo_var.get(), 120);
    app.step(Field::tempo, "100");
    EXPECT_EQ(h.read_settings(), first_save_without_lights());
    EXPECT_EQ(testing::names_in(h.dir.path()), (std::vector<std::string>{"Tarvelo.json", "mid"}));
}

TEST(SettingsFile, FileWithOnlyTempoLeavesTheRestAtDefaults) {
    Harness h;
    h.put_settings(R"({"tempo": 120})");
    App& app = h.start();
    const WindowFields& fields = app.fields();
    EXPECT_EQ(fields.tempo_var.get(), 120);
    EXPECT_DOUBLE_EQ(app.timing().speed, 1.2);
    EXPECT_EQ(fields.offset_var.get(), 0);
    EXPECT_EQ(fields.audio_lag_var.get(), 0);
    EXPECT_EQ(fields.preroll_var.get(), 2.0);
    EXPECT_EQ(fields.view_mode.get(), "Horizontal");
    EXPECT_EQ(fields.mode_var.get(), "Drums only");
    EXPECT_FALSE(fields.lane_mute_affects_led.get());
    EXPECT_EQ(app.display().lane_colors.entries(), LaneColors().entries());

    save(app);
    const Json file = saved(h);
    EXPECT_EQ(keys_of(file), KNOWN_KEYS);
    EXPECT_EQ(file["tempo"], 120);
}

TEST(SettingsFile, UnknownKeysFollowTheKnownOnesAtEverySave) {
    Harness h;
    h.put_settings(R"({"zz_user": [1, {"a": null}], "tempo": 90, "aa": "x"})");
    App& app = h.start();
    const std::string tail = "  \"preroll_sec\": 2.0,\n"
                             "  \"zz_user\": [\n"
                             "    1,\n"
                             "    {\n"
                             "      \"a\": null\n"
                             "    }\n"
                             "  ],\n"
                             "  \"aa\": \"x\"\n"
                             "}";
    for (long long tempo : {90, 95}) {
        app.step(Field::tempo, std::to_string(tempo));
        const std::string text = h.read_settings();
        EXPECT_EQ(keys_of(Json::parse(text)), with_known_keys({"zz_user", "aa"}));
        EXPECT_EQ(Json::parse(text)["tempo"], tempo);
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    }
}

TEST(SettingsFile, LaneColorsWithFourMembers) {
    Harness h;
    h.put_settings(
        R"({"lane_colors": {"36": "#abc", "x": "#123456", "38": "red", "60": "#0a0b0c"}})");
    App& app = h.start();
    EXPECT_EQ(app.display().lane_colors.get(36), "#abc");
    EXPECT_EQ(app.display().lane_colors.get(38), "#ef4444");
    ASSERT_EQ(app.display().lane_colors.entries().size(), 16u);
    EXPECT_EQ(app.display().lane_colors.entries().back(),
              (std::pair<int, std::string>{60, "#0a0b0c"}));

    save(app);
    const Json colors = saved(h)["lane_colors"];
    std::vector<std::string> expected_names;
    for (const auto& [note, color] : LANE_COLORS) {
        expected_names.push_back(std::to_string(note));
    }
    expected_names.push_back("60");
    EXPECT_EQ(keys_of(colors), expected_names);
    EXPECT_EQ(colors["36"], "#abc");
    EXPECT_EQ(colors["38"], "#ef4444");
    EXPECT_EQ(colors["60"], "#0a0b0c");
}

TEST(SettingsFile, LaneColorOverlayRules) {
    struct Case {
        const char* lane_colors;
        std::vector<std::pair<int, std::string>> changed; // note -> colour, appended if new
    };
    const std::vector<Case> cases = {
        {R"({"+45": "#111"})", {{45, "#111"}}},
        {R"({"99999999999": "#222222"})", {}},
        {R"({"41": 5})", {}},
        {R"({"49": "#12345"})", {}},
        {"{\"43\": \"#\xC3\xA4"
         "1\"}",
         {}}, // three characters in four bytes
        {"{\"48\": \"#\xC3\xA4\xC3\xB6\xC3\xBC\"}", {{48, "#\xC3\xA4\xC3\xB6\xC3\xBC"}}},
        {R"({"-1": "#fff", "36": "#000"})", {{-1, "#fff"}, {36, "#000"}}},
        {R"(["#fff"])", {}},
        {R"("#fff")", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lane_colors);
        Json cfg = default_config();
        cfg["lane_colors"] = Json::parse(c.lane_colors);
        LaneColors colors;
        overlay_lane_colors(cfg, colors);
        LaneColors expected;
        for (const auto& [note, color] : c.changed) {
            expected.set(note, color);
        }
        EXPECT_EQ(colors.entries(), expected.entries());
    }
}

TEST(SettingsFile, NonAsciiPortNamesAreEscapedAndReadBack) {
    const std::string in_name = "E-Drums \xC3\x84\xC3\xB6 \xF0\x9F\xA5\x81"; // "Äö" and U+1F941
    const std::string out_name = "Synth \xE2\x82\xAC";                       // U+20AC
    Harness h;
    App& app = h.start();
    app.choose_ports({{PortRole::midi_in, in_name}, {PortRole::audio_out, "  " + out_name + " "}});

    const std::string text = h.read_settings();
    EXPECT_NE(text.find(R"("in_port": "E-Drums \u00c4\u00f6 \ud83e\udd41",)"), std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("out_port": "Synth \u20ac",)"), std::string::npos) << text;
    for (unsigned char c : text) {
        ASSERT_LT(c, 0x80);
    }

    h.app_ptr.reset();
    App& again = h.start();
    EXPECT_EQ(config_string(again.config(), "in_port", ""), in_name);
    EXPECT_EQ(config_string(again.config(), "out_port", ""), out_name);
}

TEST(SettingsFile, UnreadableTextGivesTheDefaults) {
    const std::vector<std::string> texts = {
        "",
        "{",
        R"({"tempo": 120,)",
        "[1, 2]",
        R"("text")",
        "{\"tempo\": 120, \"in_port\": \"\xFF\"}", // not UTF-8
        "{\"tempo\": 120, \"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_EQ(parse_config_text(text), default_config());
    }
    testing::TempAppDir dir;
    EXPECT_EQ(load_config_file(dir.path() / "missing.json"), default_config());
    EXPECT_EQ(load_config_file(dir.path()), default_config());
}

// A damaged file gives the defaults, but what the user had set is kept: the first save moves
// it aside as Tarvelo.json.bad, or as Tarvelo.json.bad-2 beside an older one, and says so on
// the console.
TEST(SettingsFile, DamagedFileIsKeptAsBadBeforeTheFirstSaveReplacesIt) {
    for (const std::string& damaged : {std::string(R"({"tempo": 120, "zz": 1,)"),
                                       std::string("[1, 2]"), std::string("{\"x\": \"\xFF\"}")}) {
        SCOPED_TRACE(damaged);
        Harness h;
        h.put_settings(damaged);
        std::ofstream(h.dir.path() / "Tarvelo.json.bad") << "an older one";
        App& app = h.start();
        EXPECT_EQ(app.fields().tempo_var.get(), 100);
        EXPECT_EQ(h.read_settings(), damaged) << "nothing is written before the first save";
        save(app);
        const auto text_of = [&h](const char* name) {
            std::ifstream in(h.dir.path() / name, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        EXPECT_EQ(text_of("Tarvelo.json.bad"), "an older one");
        EXPECT_EQ(text_of("Tarvelo.json.bad-2"), damaged);
        const Json file = saved(h);
        EXPECT_EQ(keys_of(file), KNOWN_KEYS);
        EXPECT_EQ(file["tempo"], 100);
        const std::string bad = path_to_utf8(h.dir.path() / "Tarvelo.json.bad-2");
        EXPECT_EQ(std::count(h.host.console_lines.begin(), h.host.console_lines.end(),
                             "The settings file could not be read; it is kept as " + bad),
                  1);
        // Later saves leave the kept file alone.
        app.step(Field::tempo, "90");
        EXPECT_EQ(saved(h)["tempo"], 90);
        EXPECT_EQ(text_of("Tarvelo.json.bad-2"), damaged);
        EXPECT_FALSE(std::filesystem::exists(h.dir.path() / "Tarvelo.json.bad-3"));
    }
}

// A file that is merely missing is nothing to keep.
TEST(SettingsFile, AMissingFileLeavesNoBadFile) {
    Harness h;
    App& app = h.start();
    save(app);
    EXPECT_FALSE(std::filesystem::exists(h.dir.path() / "Tarvelo.json.bad"));
    EXPECT_EQ(saved(h)["tempo"], 100);
}

// A save cut short leaves its temporary file beside the settings; the next start removes it.
TEST(SettingsFile, StartUpRemovesWhatKilledSavesLeft) {
    Harness h;
    h.put_settings(R"({"tempo": 120})");
    std::ofstream(h.dir.path() / "Tarvelo.json.tmp") << R"({"tempo": 1)";
    std::ofstream(h.dir.path() / "Tarvelo.json.tmp-123-4") << "";
    std::ofstream(h.dir.path() / "other.tmp") << "not ours";
    h.start();
    EXPECT_FALSE(std::filesystem::exists(h.dir.path() / "Tarvelo.json.tmp"));
    EXPECT_FALSE(std::filesystem::exists(h.dir.path() / "Tarvelo.json.tmp-123-4"));
    EXPECT_TRUE(std::filesystem::exists(h.dir.path() / "other.tmp"));
    EXPECT_EQ(h.app().fields().tempo_var.get(), 120);
}

TEST(SettingsFile, WrongJsonTypesFallBackAndTheNextSaveWritesProperTypes) {
    struct Case {
        const char* file;
        std::function<void(const App&)> check;
    };
    const auto tempo_is = [](long long v) {
        return [v](const App& app) { EXPECT_EQ(app.fields().tempo_var.get(), v); };
    };
    const auto preroll_is = [](double v) {
        return [v](const App& app) { EXPECT_EQ(app.fields().preroll_var.get(), v); };
    };
    const std::vector<Case> cases = {
        {R"({"tempo": "120"})", tempo_is(100)},
        {R"({"tempo": true})", tempo_is(100)},
        {R"({"tempo": null})", tempo_is(100)},
        {R"({"tempo": 120.9})", tempo_is(120)},
        {R"({"tempo": -80.9})", tempo_is(-80)},
        {R"({"tempo": 1e300})", tempo_is(100)},
        {R"({"tempo": 18446744073709551615})", tempo_is(100)},
        {R"({"offset_ms": "5"})",
         [](const App& app) {
             EXPECT_EQ(app.fields().offset_var.get(), 0);
             EXPECT_EQ(app.timing().offset, 0.0);
         }},
        {R"({"sync_ms": [40]})",
         [](const App& app) {
             EXPECT_EQ(app.fields().audio_lag_var.get(), 0);
             EXPECT_EQ(app.display().audio_latency, 0.0);
         }},
        {R"({"view_mode": 2})",
         [](const App& app) { EXPECT_EQ(app.fields().view_mode.get(), "Horizontal"); }},
        {R"({"play_mode": false})",
         [](const App& app) {
             EXPECT_EQ(app.fields().play_mode.get(), "Drums only");
             EXPECT_EQ(app.fields().mode_var.get(), "Drums only");
         }},
        {R"({"sound_on": 1})",
         [](const App& app) { EXPECT_FALSE(app.rig().output(PortRole::audio_out).on.get()); }},
        {R"({"lane_mute_affects_led": "true"})",
         [](const App& app) { EXPECT_FALSE(app.fields().lane_mute_affects_led.get()); }},
        {R"({"preroll_sec": "3"})", preroll_is(2.0)},
        {R"({"preroll_sec": true})", preroll_is(2.0)},
        {R"({"preroll_sec": 3})", preroll_is(3.0)},
        {R"({"last_mid": 7})", [](const App& app) { EXPECT_EQ(app.fields().mid_var.get(), ""); }},
        {R"({"in_port": {"a": 1}})",
         [](const App& app) { EXPECT_EQ(app.rig().kit.in_port_name, ""); }},
        {R"({"lane_colors": "red"})",
         [](const App& app) {
             EXPECT_EQ(app.display().lane_colors.entries(), LaneColors().entries());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Harness h;
        h.put_settings(c.file);
        App& app = h.start();
        c.check(app);
        save(app);
        expect_proper_types(saved(h));
    }
}

TEST(SettingsFile, SaveTakesEachKeyFromItsField) {
    Harness h;
    // Port names with blanks around them, as the MIDI system lists them beside the plain ones:
    // MIDI In is kept as listed, the outputs trimmed (and opened by their trimmed names).
    h.ports.inputs = {" In "};
    h.ports.outputs = {"  Synth \t", " LED\n", "Synth", "LED"};
    h.put_settings(R"({"in_port": " In ", "out_port": "  Synth \t", "led_port": " LED\n"})");
    App& app = h.start();
    app.type_into(Field::tempo, "250");
    app.type_into(Field::offset, "-30");
    app.type_into(Field::sync, "45");
    app.choose_play_mode("All instruments");
    app.choose_view("Perspective");
    app.switch_sound(true);
    app.choose_song("song.mid");
    app.switch_led(false);
    app.type_into(Field::preroll, "0.5");
    app.switch_lane_mute_affects_led(true);
    app.choose_lane_color(38, "#000000");

    Json expected = default_config();
    expected["tempo"] = 250;
    expected["offset_ms"] = -30;
    expected["sync_ms"] = 45;
    expected["play_mode"] = "All instruments";
    expected["view_mode"] = "Perspective";
    expected["sound_on"] = true;
    expected["last_mid"] = "song.mid";
    expected["in_port"] = " In ";
    expected["out_port"] = "Synth";
    expected["led_port"] = "LED";
    expected["led_enabled"] = false;
    for (const auto& [note, color] : LANE_COLORS) {
        expected["lane_colors"][std::to_string(note)] = note == 38 ? "#000000" : color;
    }
    expected["lane_mute_affects_led"] = true;
    expected["preroll_sec"] = 0.5;
    EXPECT_EQ(saved(h), expected);
    EXPECT_EQ(app.config(), expected);

    // Fields holding no number: the named fallbacks, and the pre-roll keeps its last value.
    app.type_into(Field::tempo, "abc");
    app.type_into(Field::offset, "");
    app.type_into(Field::sync, "1.5");
    app.type_into(Field::preroll, "zwei");
    save(app);
    const Json file = saved(h);
    EXPECT_EQ(file["tempo"], 100);
    EXPECT_EQ(file["offset_ms"], 0);
    EXPECT_EQ(file["sync_ms"], 0);
    EXPECT_EQ(file["preroll_sec"], 0.5);
}

TEST(SettingsFile, WrittenForm) {
    struct Case {
        Json cfg;
        std::string text;
    };
    const auto one = [](const char* key, Json value) {
        Json cfg = Json::object();
        cfg[key] = std::move(value);
        return cfg;
    };
    const std::vector<Case> cases = {
        {Json::object(), "{}"},
        {one("preroll_sec", 2.0), "{\n  \"preroll_sec\": 2.0\n}"},
        {one("preroll_sec", 0.1), "{\n  \"preroll_sec\": 0.1\n}"},
        {one("preroll_sec", 3), "{\n  \"preroll_sec\": 3.0\n}"},
        {one("preroll_sec", 1e-7), "{\n  \"preroll_sec\": 1e-07\n}"},
        {one("lane_colors", Json::object()), "{\n  \"lane_colors\": {}\n}"},
        {one("k", "q\"b\\s\n\xC3\xA9\xF0\x9F\xA5\x81\x01\x7F"),
         "{\n  \"k\": \"q\\\"b\\\\s\\n\\u00e9\\ud83e\\udd41\\u0001\\u007f\"\n}"},
        {one("\xC3\xBC", 1), "{\n  \"\\u00fc\": 1\n}"},
        {one("last_mid", "a\xFF"), "{\n  \"last_mid\": \"a\\ufffd\"\n}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dump_config(c.cfg), c.text);
    }
}

#if !defined(_WIN32)
// Lets every write of this process beyond a few bytes fail, the way a full disk does; root
// ignores file permissions but not this limit.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

TEST(SettingsFile, FailedSaveLeavesTheOldFileWhole) {
    Harness h;
    const std::string old_text = R"({"tempo": 90, "zz": "kept"})";
    h.put_settings(old_text);
    App& app = h.start();
    app.type_into(Field::tempo, "130");
    {
        FileSizeLimit limit(16);
        EXPECT_NO_THROW(save(app));
    }
    EXPECT_EQ(h.read_settings(), old_text);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(h.dir.path())) {
        if (entry.is_regular_file()) {
            names.push_back(path_to_utf8(entry.path().filename()));
        }
    }
    EXPECT_EQ(names, std::vector<std::string>{"Tarvelo.json"});
    EXPECT_EQ(app.config().at("tempo"), 130);
    ASSERT_FALSE(h.host.console_lines.empty());
    EXPECT_EQ(h.host.console_lines.back().rfind("Settings could not be saved: ", 0), 0U)
        << "one console line says so";

    save(app);
    EXPECT_EQ(saved(h)["tempo"], 130);
    EXPECT_EQ(saved(h)["zz"], "kept");
}
#endif

TEST(SettingsFile, WriteIntoAFolderThatCannotExistThrows) {
    testing::TempAppDir dir;
    const std::filesystem::path blocker = dir.path() / "plain-file";
    std::ofstream(blocker) << "x";
    EXPECT_THROW(write_config_file(blocker / "Tarvelo.json", default_config()), FileError);
    EXPECT_EQ(read_text(blocker), "x");
}

} // namespace
} // namespace tarvelo
