#include "common/text.h"
#include "trainer/app/app.h"
#include "trainer/settings/config.h"

namespace tarvelo {

namespace {

constexpr int COUNTDOWN_MS = 100;

} // namespace

void App::_apply_tempo() {
    const long long v = Transport::tempo_percent(tempo_var.get());
    speed = static_cast<double>(v) / 100.0;
    sync_outputs();
    _save_config();
}

void App::_apply_offset() {
    offset = static_cast<double>(offset_var.get().value_or(0)) / 1000.0;
    sync_outputs();
}

void App::_apply_audio_lag() {
    audio_latency = static_cast<double>(audio_lag_var.get().value_or(0)) / 1000.0;
}

double App::preroll_or_saved() const {
    return preroll_var.get().value_or(config_number(_cfg, "preroll_sec", DEFAULT_PREROLL_S));
}

void App::_start() {
    if (!chart) {
        status_var.set("No Midi loaded.");
        return;
    }
    // Text in the pre-roll field that is no number gives way to the pre-roll last stored in
    // the settings (2.0 without one), written back into the field before the save below, so
    // that Start, the field and the settings file agree.
    const double p = preroll_or_saved();
    if (!preroll_var.get()) {
        preroll_var.set(p);
    }
    const std::optional<TimeSpan> section = loop_section();
    if (section && loop.get().trainer) {
        // The speed trainer begins every run at its start tempo; the field shows it.
        tempo_var.set(loop.get().start_tempo);
    }
    _apply_tempo();
    _apply_offset();
    _apply_audio_lag();
    if (section) {
        loop_run = LoopRun{};
        loop_run.active = true;
        loop_run.span = *section;
        loop_run.preroll = p;
        loop_run.trainer.tempo = static_cast<int>(Transport::tempo_percent(tempo_var.get()));
        start_pass();
    } else {
        {
            auto held = output_scheduler.hold();
            loop_run = LoopRun{};
            transport.start(p);
            output_scheduler.router().restart();
            output_scheduler.set_plan(output_plan(), held);
        }
        play_session.begin(*chart);
    }
    if (p > 0) {
        status_var.set("Starting in " + one_decimal(p) + "s...");
        countdown_step();
    }
    play_btn_text.set("Stop");
}

void App::countdown_step() {
    const auto step = transport.countdown();
    if (!step) {
        return;
    }
    status_var.set(step->text);
    if (step->again) {
        env_.scheduler.call_later(COUNTDOWN_MS, [this] { countdown_step(); });
    }
}

void App::_stop() {
    record_result();
    loop_run.active = false;
    {
        // The output thread halts first; then nothing follows the All Notes Off.
        auto held = output_scheduler.hold();
        transport.stop();
        output_scheduler.set_plan(output_plan(), held);
        rig.all_notes_off();
    }
    play_btn_text.set("Start");
}

void App::_on_play_button() {
    if (!transport.accept_toggle()) {
        return;
    }
    if (!start_ts) {
        _start();
    } else {
        _stop();
    }
}

bool App::_on_space_key() {
    host().focus_main_window();
    _on_play_button();
    return true;
}

void App::_reset_play() {
    {
        auto held = output_scheduler.hold();
        const bool was_playing = start_ts.has_value();
        transport.stop();
        loop_run = LoopRun{};
        output_scheduler.router().restart();
        output_scheduler.set_plan(output_plan(), held);
        // A song load in the middle of a play-through would otherwise leave the synthesizer's
        // notes hanging.
        if (was_playing) {
            rig.all_notes_off();
        }
    }
    scoreboard.reset(chart ? &*chart : nullptr);
    play_session.abandon();
    status_var.set("Ready");
    _preload_icons();
    play_btn_text.set("Start");
}

void App::_on_key_hit(const std::string& text) {
    rig.keyboard._on_key_hit(text);
}

void App::_midi_callback(std::span<const std::uint8_t> bytes) {
    rig.kit._midi_callback(bytes);
}

void App::_on_sim_toggle() {
    rig.simulator.set(sim_var.get());
}

void App::_on_hit(int note, double ts) {
    if (!start_ts || !chart) {
        return;
    }
    // The stroke latency correction moves the stroke alone: song, picture and offset stay.
    // While a section is looped, only its notes are there to be played.
    const JudgeScope scope{drum_tracks, muted_notes,
                           loop_run.active ? std::optional(loop_run.span) : std::nullopt};
    const Judgement judgement =
        scoreboard.judge(*chart, scope, note, play_position(ts - stroke_correction));
    play_session.judged(judgement);
    if (const auto text = judgement.status_text()) {
        status_var.set(*text);
    }
}

} // namespace tarvelo
