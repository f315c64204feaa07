#pragma once

#include "trainer/audio/synth/synth_engine.h"
#include "trainer/settings/json_store.h"

namespace tarvelo {

// The built-in synthesizer's preferences, kept beside the settings (never in Tarvelo.json).
inline constexpr const char* SOUNDFONT_KEY = "synth_soundfont";        // path; "" = found
inline constexpr const char* AUDIO_PERIOD_KEY = "synth_period_frames"; // frames per period
inline constexpr const char* HEAR_THE_KIT_KEY = "hear_the_kit";        // strokes heard at once

// The frames per period a user may ask for.
inline constexpr int MIN_AUDIO_PERIOD = 16;
inline constexpr int MAX_AUDIO_PERIOD = 8192;

// The engine's settings from the preferences; a period out of range or of another type counts
// as missing.
SynthSettings synth_settings(const JsonStore& prefs);

} // namespace tarvelo
