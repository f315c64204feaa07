#include "trainer/midi_io/system_probe.h"

#if defined(TARVELO_HAVE_JACK)
#include <jack/jack.h>
#endif
#if defined(TARVELO_HAVE_ALSA)
#include <alsa/asoundlib.h>
#endif

namespace tarvelo {

namespace {

#if defined(TARVELO_HAVE_JACK)
void ignore_jack_text(const char*) {}
#endif

#if defined(TARVELO_HAVE_ALSA)
void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}
#endif

} // namespace

void quiet_midi_system_libraries() {
#if defined(TARVELO_HAVE_JACK)
    jack_set_error_function(&ignore_jack_text);
    jack_set_info_function(&ignore_jack_text);
#endif
#if defined(TARVELO_HAVE_ALSA)
    snd_lib_error_set_handler(&ignore_alsa_error);
#endif
}

bool midi_system_answers(RtMidi::Api api, [[maybe_unused]] const std::string& client_name) {
#if defined(TARVELO_HAVE_JACK)
    if (api == RtMidi::UNIX_JACK) {
        // Never starts a server: the trainer uses one that runs.
        jack_client_t* client = jack_client_open(client_name.c_str(), JackNoStartServer, nullptr);
        if (client == nullptr) {
            return false;
        }
        jack_client_close(client);
        return true;
    }
#endif
#if defined(TARVELO_HAVE_ALSA)
    if (api == RtMidi::LINUX_ALSA) {
        snd_seq_t* seq = nullptr;
        if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) {
            return false;
        }
        snd_seq_close(seq);
        return true;
    }
#endif
    return api != RtMidi::RTMIDI_DUMMY;
}

} // namespace tarvelo
