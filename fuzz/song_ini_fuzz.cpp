// Feeds arbitrary bytes to the song.ini reader: it never throws, and every text it gives is
// UTF-8 without white space at its ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "common/text.h"
#include "common/text_decode.h"
#include "trainer/chart/song_ini.h"

namespace {

void require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

void check_text(const std::string& text) {
    require(tarvelo::is_valid_utf8(text) && tarvelo::trim(text) == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tarvelo::SongIni ini = tarvelo::parse_song_ini(std::span<const std::uint8_t>(data, size));
    check_text(ini.name);
    check_text(ini.artist);
    check_text(ini.charter);
    for (const auto& [key, value] : ini.values) {
        check_text(key);
        check_text(value);
    }
    for (const std::string& warning : ini.warnings) {
        require(tarvelo::is_valid_utf8(warning));
    }
    return 0;
}
