/*
 * Supplies the window's wording from a table with an English and a German column, searched from
 * the top by key. A key or language it doesn't know yields the key itself, so a gap shows on
 * screen instead of raising an error.
 */
#include "groovegen/texts.h"

namespace tarvelo::groovegen {

// The count is also part of the declaration in the header, so adding an entry means raising both.
// Keys should be unique, as the first match wins.
const std::array<TextEntry, 19> TXT = {{
    {"title", "Drum Pattern Generator 0.1", "Drum-Pattern-Generator 0.1"},
    {"genre", "Genre:", "Genre:"},
    {"mode", "Mode:", "Modus:"},
    {"bars", "Bars:", "Takte:"},
    {"default_tempo", "Use genre default tempo", "Genre-Standardtempo nutzen"},
    {"tempo", "Tempo (BPM):", "Tempo (BPM):"},
    {"generate", "Generate", "Erzeugen"},
    {"status_ready", "", ""},
    {"error", "Error", "Fehler"},
    {"unknown_genre", "Unknown genre:", "Unbekanntes Genre:"},
    {"unknown_mode", "Unknown mode:", "Unbekannter Modus:"},
    {"bars_invalid", "Bars must be a positive number.",
     "Takte (Bars) muss eine positive Zahl sein."},
    {"tempo_invalid", "Tempo (BPM) must be a positive number.",
     "Tempo (BPM) muss eine positive Zahl sein."},
    {"generate_error",
     "An error occurred while generating:", "Beim Erzeugen ist ein Fehler aufgetreten:"},
    {"done_title", "Done", "Fertig"},
    {"saved_as", "Pattern saved as:", "Pattern gespeichert als:"},
    {"tempo_used", "Tempo:", "Tempo:"},
    {"icon_warn", "Warning: icon not found:", "Warnung: Icon nicht gefunden:"},
    {"icon_fail", "Could not set app icon:", "Konnte App-Icon nicht setzen:"},
}};

std::string t(std::string_view key, std::string_view lang) {
    for (const TextEntry& entry : TXT) {
        if (entry.key != key) {
            continue;
        }
        if (lang == "en") {
            return std::string(entry.en);
        }
        if (lang == "de") {
            return std::string(entry.de);
        }
        // The key was found but the language is neither "en" nor "de", so "genre" with "fr"
        // returns "genre".
        break;
    }
    return std::string(key);
}

std::string t(std::string_view key) {
    return t(key, CURRENT_LANG);
}

} // namespace tarvelo::groovegen
