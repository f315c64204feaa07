#include "trainer/audio/synth/synth_prefs.h"

#include "common/file_io.h"

namespace tarvelo {

SynthSettings synth_settings(const JsonStore& prefs) {
    SynthSettings settings;
    settings.soundfont = path_from_utf8(prefs.get_string(SOUNDFONT_KEY, ""));
    const long long period = prefs.get_int(AUDIO_PERIOD_KEY, DEFAULT_AUDIO_PERIOD);
    settings.period_frames = period >= MIN_AUDIO_PERIOD && period <= MAX_AUDIO_PERIOD
                                 ? static_cast<int>(period)
                                 : DEFAULT_AUDIO_PERIOD;
    return settings;
}

} // namespace tarvelo
