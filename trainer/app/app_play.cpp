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
    playback_.set_speed(static_cast<double>(v) / 100.0);
    playback_.sync_outputs();
    _save_config();
}

void App::_apply_offset() {
    playback_.set_offset(static_cast<double>(fields_.offset_var.get().value_or(0)) / 1000.0);
    playback_.sync_outputs();
}

void App::_apply_audio_lag() {
    display_.audio_latency = static_cast<double>(fields_.audio_lag_var.get().value_or(0)) / 1000.0;
}

double App::preroll_or_saved() const {
    return fields_.preroll_var.get().value_or(
        config_number(_cfg, "preroll_sec", DEFAULT_PREROLL_S));
}

void App::_start() {
    if (!song().chart) {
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
    summary_.reset();
    if (calibration_) {
        stop_calibration();
    }
    _apply_tempo();
    _apply_offset();
    _apply_audio_lag();
    playback_.start(p, section,
                    static_cast<int>(Transport::tempo_percent(fields_.tempo_var.get())));
    if (p > 0) {
        fields_.status_var.set("Starting in " + one_decimal(p) + "s...");
        countdown_step();
    }
    fields_.play_btn_text.set("Stop");
}

void App::countdown_step() {
    const auto step = transport().countdown();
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
    playback_.stop();
    fields_.play_btn_text.set("Start");
}

void App::_on_play_button() {
    if (!playback_.accept_toggle()) {
        return;
    }
    if (!timing().start_ts) {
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
    playback_.reset();
    fields_.status_var.set("Ready");
    _preload_icons();
    fields_.play_btn_text.set("Start");
}

void App::_on_sim_toggle() {
    rig_.simulator.set(fields_.sim_var.get());
}

} // namespace tarvelo
