#pragma once

#include <filesystem>
#include <optional>

namespace tarvelo {

// The SoundFont the built-in synthesizer loads. The user's own choice wins, whether or not the
// file is there (a missing one is then reported, not silently replaced); otherwise the
// system's General MIDI default (the "default-GM" alternative that Debian's SoundFont packages
// set up under /usr/share/sounds, .sf2 before .sf3), then any other .sf2 or .sf3 below
// /usr/share/sounds and /usr/share/soundfonts, in name order. `root` stands for the root
// folder, so that tests can lay out a tree of their own.
std::optional<std::filesystem::path> find_soundfont(const std::filesystem::path& root,
                                                    const std::filesystem::path& user_choice);

} // namespace tarvelo
