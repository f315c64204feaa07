#include "trainer/chart/song_ini.h"

#include <exception>
#include <string_view>

#include "common/file_io.h"
#include "common/text.h"
#include "common/text_decode.h"

namespace tarvelo {

namespace {

// The text without rich-text tags ("<b>", "</color>", "<size=50%>"): a '<' up to the next '>'
// with no white space between goes.
std::string without_tags(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            const auto close = text.find('>', i + 1);
            if (close != std::string_view::npos && close > i + 1 &&
                text.substr(i + 1, close - i - 1).find_first_of(" \t") == std::string_view::npos) {
                i = close + 1;
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    return trim(out);
}

std::optional<bool> boolean(std::string_view text) {
    const std::string v = ascii_lower(trim(text));
    if (v == "true" || v == "1") {
        return true;
    }
    if (v == "false" || v == "0") {
        return false;
    }
    return std::nullopt;
}

class IniReader {
  public:
    explicit IniReader(SongIni& ini) : ini_(ini) {}

    void line(std::size_t line_no, std::string_view raw) {
        const std::string text = trim(raw);
        if (text.empty() || text.front() == ';' || text.front() == '#') {
            return;
        }
        if (text.front() == '[' && text.back() == ']') {
            in_song_ =
                ascii_lower(trim(std::string_view(text).substr(1, text.size() - 2))) == "song";
            seen_song_ = seen_song_ || in_song_;
            return;
        }
        const auto equals = text.find('=');
        if (equals == std::string::npos || trim(std::string_view(text).substr(0, equals)).empty()) {
            if (junk_lines_++ == 0) {
                first_junk_ = line_no;
            }
            return;
        }
        if (in_song_) {
            ini_.values[ascii_lower(trim(std::string_view(text).substr(0, equals)))] =
                trim(std::string_view(text).substr(equals + 1));
        }
    }

    void finish() {
        if (!seen_song_) {
            ini_.warnings.push_back("song.ini has no [song] section");
        }
        if (junk_lines_ > 0) {
            ini_.warnings.push_back("song.ini: " + std::to_string(junk_lines_) +
                                    (junk_lines_ == 1 ? " line" : " lines") +
                                    " without \"key = value\" skipped, the first at line " +
                                    std::to_string(first_junk_));
        }
    }

  private:
    SongIni& ini_;
    bool in_song_ = false;
    bool seen_song_ = false;
    std::size_t junk_lines_ = 0;
    std::size_t first_junk_ = 0;
};

void take_fields(SongIni& ini) {
    const auto text = [&](const char* key) -> const std::string* {
        const auto it = ini.values.find(key);
        return it == ini.values.end() ? nullptr : &it->second;
    };
    if (const auto* v = text("name")) {
        ini.name = without_tags(*v);
    }
    if (const auto* v = text("artist")) {
        ini.artist = without_tags(*v);
    }
    if (const auto* v = text("charter"); v != nullptr && !v->empty()) {
        ini.charter = without_tags(*v);
    } else if (const auto* f = text("frets")) {
        ini.charter = without_tags(*f);
    }
    if (const auto* v = text("delay"); v != nullptr && !v->empty()) {
        ini.delay_ms = parse_decimal(*v);
        if (!ini.delay_ms) {
            ini.warnings.push_back("song.ini: delay = " + *v +
                                   " is no number of milliseconds; no delay is used");
        }
    }
    for (const auto& [key, field] : {std::pair{"pro_drums", &SongIni::pro_drums},
                                     std::pair{"five_lane_drums", &SongIni::five_lane_drums}}) {
        if (const auto* v = text(key); v != nullptr && !v->empty()) {
            ini.*field = boolean(*v);
            if (!(ini.*field)) {
                ini.warnings.push_back("song.ini: " + std::string(key) + " = " + *v +
                                       " is neither True nor False; it is left out");
            }
        }
    }
}

} // namespace

DrumOptions SongIni::drum_options(Difficulty difficulty) const {
    DrumOptions options;
    options.difficulty = difficulty;
    options.pro_drums = pro_drums.value_or(false);
    options.five_lane_drums = five_lane_drums.value_or(false);
    return options;
}

SongIni parse_song_ini(std::span<const std::uint8_t> bytes) {
    SongIni ini;
    const DecodedText decoded = decode_text(bytes, LegacyText::shift_jis_or_windows1252);
    if (decoded.encoding == TextEncoding::windows1252) {
        ini.warnings.push_back("song.ini is not UTF-8; it is read as Windows-1252");
    }
    IniReader reader(ini);
    const std::string_view text = decoded.text;
    std::size_t line_no = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        reader.line(++line_no, text.substr(pos, end - pos));
        // "\r\n" is one line end.
        pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    reader.finish();
    take_fields(ini);
    return ini;
}

SongIni read_song_ini(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        return {};
    }
    try {
        return parse_song_ini(read_file_bytes(path, MAX_SONG_INI_BYTES));
    } catch (const FileTooLarge& e) {
        SongIni ini;
        ini.warnings.push_back("song.ini is larger than 1 MiB (" + std::to_string(e.size()) +
                               " bytes); it is not read");
        return ini;
    } catch (const std::exception& e) {
        SongIni ini;
        ini.warnings.push_back(std::string("song.ini could not be read: ") + e.what());
        return ini;
    }
}

} // namespace tarvelo
