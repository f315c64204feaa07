#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "trainer/base/play_timing.h"

namespace tarvelo {

// The trainer's own audio as the App sees it: the built-in synthesizer's failures and the kit
// heard on it, and the recording that plays with the loaded song. The program's lives in the
// audio library; without one the trainer plays its songs over MIDI only.
class OwnAudio {
  public:
    virtual ~OwnAudio() = default;

    // ---- the built-in synthesizer -------------------------------------------------------------
    // Why the running synthesizer stopped sounding, once.
    virtual std::optional<std::string> take_synth_failure() = 0;
    // Whether every stroke from MIDI In sounds on the synthesizer, as kept.
    virtual bool hears_the_kit() const = 0;
    // Switches hearing the kit and keeps the choice; throws std::runtime_error with the reason
    // when the synthesizer cannot sound (the switch stays off then).
    virtual void hear_the_kit(bool on) = 0;
    // One raw message from MIDI In that came in at clock reading `ts`, on the port library's
    // thread (a real-time one over JACK: it neither locks nor allocates).
    virtual void kit_message(std::span<const std::uint8_t> bytes, double ts) = 0;

    // ---- the loaded song's recording ----------------------------------------------------------
    // The recording of a newly loaded song: `source` is its file or song folder, `name` the
    // song as listed, `delay_ms` how far its folder says the audio runs ahead of the chart.
    // Gives what the status line says about it, empty where there is nothing to say.
    virtual std::string open_song_audio(const std::filesystem::path& source,
                                        const std::string& name, double delay_ms) = 0;
    // The recording plays as the timing says: from its position while it runs, silent while
    // stopped. Called at every change of the timing and at every frame tick.
    virtual void follow(const PlayTiming& timing) = 0;
    // The play position at a clock reading: where the recording is while it plays.
    virtual double position(const PlayTiming& timing, double now) = 0;
    // The timing of what goes by the timing alone (song events, judging): the recording's
    // while it plays.
    virtual PlayTiming timing(const PlayTiming& timing) const = 0;
    // What went wrong with the recording since the last call, for the status line.
    virtual std::vector<std::string> take_song_problems() = 0;
};

} // namespace tarvelo
