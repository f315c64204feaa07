#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tarvelo::groovegen {

// One entry of the window's text table: a key and its text per language.
struct TextEntry {
    std::string_view key;
    std::string_view en;
    std::string_view de;
};

extern const std::array<TextEntry, 19> TXT;

// The window always speaks English; the German column waits for a language switch.
inline constexpr std::string_view CURRENT_LANG = "en";

// The text of key in CURRENT_LANG, or the key itself where the table has none.
std::string t(std::string_view key);
// The same for a given language code.
std::string t(std::string_view key, std::string_view lang);

} // namespace tarvelo::groovegen
