#include "trainer/app/app.h"

namespace tarvelo {

void App::load_coach() {
    CoachSettings coach;
    coach.metronome = metronome_from_json(prefs().find(METRONOME_KEY));
    coach.gap = gap_from_json(prefs().find(GAP_CLICK_KEY));
    change_coach(coach);
}

void App::change_metronome(const MetronomeSettings& settings) {
    CoachSettings coach = fields_.coach.get();
    coach.metronome = settings;
    prefs().set(METRONOME_KEY, to_json(settings));
    change_coach(coach);
}

void App::change_gap_click(const GapSettings& settings) {
    CoachSettings coach = fields_.coach.get();
    coach.gap = settings;
    prefs().set(GAP_CLICK_KEY, to_json(settings));
    change_coach(coach);
}

void App::change_coach(const CoachSettings& coach) {
    fields_.coach.set(coach);
    playback_.set_coach(coach);
}

void App::play_demo() {
    if (!song().chart) {
        fields_.status_var.set("No Midi loaded.");
        return;
    }
    if (timing().start_ts) {
        _stop();
    }
    const double p = preroll_or_saved();
    _apply_tempo();
    _apply_offset();
    _apply_audio_lag();
    playback_.start_demo(p);
    fields_.status_var.set("Demo");
    fields_.play_btn_text.set("Stop");
}

} // namespace tarvelo
