#include "common/text.h"
#include "trainer/app/app.h"
#include "trainer/settings/config.h"

namespace tarvelo {

namespace {

constexpr int COUNTDOWN_MS = 100;

} // namespace

void App::press_play() {
    _on_play_button();
}

bool App::press_space() {
    return _on_space_key();
}

void App::start() {
    _start();
}

void App::stop() {
    _stop();
}

void App::type_into(Field field, const std::string& text) {
    switch (field) {
    case Field::tempo:
        fields_.tempo_var.set_text(text);
        break;
    case Field::offset:
        fields_.offset_var.set_text(text);
        break;
    case Field::sync:
        fields_.audio_lag_var.set_text(text);
        break;
    case Field::preroll:
        fields_.preroll_var.set_text(text);
        break;
    }
}

void App::step(Field field, const std::string& text) {
    type_into(field, text);
    if (field == Field::tempo) {
        _apply_tempo();
    } else {
        _on_advanced_changed();
    }
}

void App::switch_simulator(bool on) {
    fields_.sim_var.set(on);
    _on_sim_toggle();
}

void App::_apply_tempo() {
    const long long v = Transport::tempo_percent(fields_.tempo_var.get());
    transport_.timing.speed = static_cast<double>(v) / 100.0;
    sync_outputs();
    _save_config();
}

void App::_apply_offset() {
    transport_.timing.offset = static_cast<double>(fields_.offset_var.get().value_or(0)) / 1000.0;
    sync_outputs();
}

void App::_apply_audio_lag() {
    display_.audio_latency = static_cast<double>(fields_.audio_lag_var.get().value_or(0)) / 1000.0;
}

double App::preroll_or_saved() const {
    return fields_.preroll_var.get().value_or(
        config_number(_cfg, "preroll_sec", DEFAULT_PREROLL_S));
}

void App::_start() {
    if (!song_.chart) {
        fields_.status_var.set("No Midi loaded.");
        return;
    }
    // Text in the pre-roll field that is no number gives way to the pre-roll last stored in
    // the settings (2.0 without one), written back into the field before the save below, so
    // that Start, the field and the settings file agree.
    const double p = preroll_or_saved();
    if (!fields_.preroll_var.get()) {
        fields_.preroll_var.set(p);
    }
    const std::optional<TimeSpan> section = loop_section();
    if (section && fields_.loop.get().trainer) {
        // The speed trainer begins every run at its start tempo; the field shows it.
        fields_.tempo_var.set(fields_.loop.get().start_tempo);
    }
    _apply_tempo();
    _apply_offset();
    _apply_audio_lag();
    // Each play-through is judged on its own, as each pass of a loop is: a drummer who plays
    // the song again is graded again. The counters run on, as they do over passes.
    judging_.reopen(*song_.chart);
    if (section) {
        loop_run_ = LoopRun{};
        loop_run_.active = true;
        loop_run_.span = *section;
        loop_run_.preroll = p;
        loop_run_.trainer.tempo =
            static_cast<int>(Transport::tempo_percent(fields_.tempo_var.get()));
        start_pass();
    } else {
        {
            auto held = rig_.output_scheduler.hold();
            loop_run_ = LoopRun{};
            transport_.start(p);
            follow_audio();
            rig_.output_scheduler.router().restart();
            rig_.output_scheduler.set_plan(output_plan(), held);
        }
        judging_.session.begin(*song_.chart);
    }
    if (p > 0) {
        fields_.status_var.set("Starting in " + one_decimal(p) + "s...");
        countdown_step();
    }
    fields_.play_btn_text.set("Stop");
}

void App::countdown_step() {
    const auto step = transport_.countdown();
    if (!step) {
        return;
    }
    fields_.status_var.set(step->text);
    if (step->again) {
        env_.scheduler.call_later(COUNTDOWN_MS, [this] { countdown_step(); });
    }
}

void App::_stop() {
    record_result();
    loop_run_.active = false;
    {
        // The output thread halts first; then nothing follows the All Notes Off.
        auto held = rig_.output_scheduler.hold();
        transport_.stop();
        follow_audio();
        rig_.output_scheduler.set_plan(output_plan(), held);
        rig_.all_notes_off();
    }
    fields_.play_btn_text.set("Start");
}

void App::_on_play_button() {
    if (!transport_.accept_toggle()) {
        return;
    }
    if (!transport_.timing.start_ts) {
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
        auto held = rig_.output_scheduler.hold();
        const bool was_playing = transport_.timing.start_ts.has_value();
        transport_.stop();
        follow_audio();
        loop_run_ = LoopRun{};
        rig_.output_scheduler.router().restart();
        rig_.output_scheduler.set_plan(output_plan(), held);
        // A song load in the middle of a play-through would otherwise leave the synthesizer's
        // notes hanging.
        if (was_playing) {
            rig_.all_notes_off();
        }
    }
    judging_.reset(song_.chart ? &*song_.chart : nullptr);
    judging_.session.abandon();
    fields_.status_var.set("Ready");
    _preload_icons();
    fields_.play_btn_text.set("Start");
}

void App::_on_sim_toggle() {
    rig_.simulator.set(fields_.sim_var.get());
}

} // namespace tarvelo
