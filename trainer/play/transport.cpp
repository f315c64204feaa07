#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "common/text.h"
#include "trainer/app/app.h"

namespace tarvelo {

namespace {

constexpr double DEBOUNCE_S = 0.2;
constexpr int COUNTDOWN_MS = 100;
constexpr double DEFAULT_PREROLL_S = 2.0;
constexpr int ALL_NOTES_OFF = 123;

// Where the outputs restart: just below chart time 0.0, so that the first window of a
// play-through, (last, cur], takes the song's opening events at 0.0 s as well.
constexpr double OUTPUT_RESTART = -1e-9;

// All Notes Off on every channel. A failed send ends this port's sequence; the caller goes on
// with the next port.
void all_notes_off(OutputPort* port) {
    if (port == nullptr) {
        return;
    }
    for (int channel = 0; channel < 16; ++channel) {
        try {
            port->send(midi::Message::control_change(channel, ALL_NOTES_OFF, 0));
        } catch (const std::exception&) {
            return;
        }
    }
}

// What Stop sends: Audio Out first, then LED Out, wherever a port is open.
void silence_open_outputs(App& app) {
    all_notes_off(app.out_port.get());
    all_notes_off(app.led_out_port.get());
}

} // namespace

void App::_apply_tempo() {
    const long long v = std::clamp(tempo_var.get().value_or(100), 50LL, 200LL);
    speed = static_cast<double>(v) / 100.0;
    _cfg["tempo"] = v;
    _save_config();
}

void App::_apply_offset() {
    offset = static_cast<double>(offset_var.get().value_or(0)) / 1000.0;
}

void App::_apply_audio_lag() {
    audio_latency = static_cast<double>(audio_lag_var.get().value_or(0)) / 1000.0;
}

void App::_start() {
    if (!chart) {
        status_var.set("No Midi loaded.");
        return;
    }
    // Text in the pre-roll field that is no number gives way to the pre-roll last stored in
    // the settings (2.0 without one), written back into the field before the save below, so
    // that Start, the field and the settings file agree.
    double p = DEFAULT_PREROLL_S;
    if (const auto typed = preroll_var.get()) {
        p = *typed;
    } else {
        const auto it = _cfg.find("preroll_sec");
        if (it != _cfg.end() && it->is_number() && std::isfinite(it->get<double>())) {
            p = it->get<double>();
        }
        preroll_var.set(p);
    }
    _apply_tempo();
    _apply_offset();
    _apply_audio_lag();
    start_ts = clock().now() + p;
    _last_cur = OUTPUT_RESTART;
    if (p > 0) {
        status_var.set("Starting in " + one_decimal(p) + "s...");
        countdown_step();
    }
    play_btn_text.set("Stop");
}

void App::countdown_step() {
    if (!start_ts) {
        return;
    }
    const double left = *start_ts - clock().now();
    if (left > 0) {
        status_var.set("Start in " + one_decimal(left) + "s");
        env_.scheduler.call_later(COUNTDOWN_MS, [this] { countdown_step(); });
    } else {
        status_var.set("GO!");
    }
}

void App::_stop() {
    start_ts.reset();
    silence_open_outputs(*this);
    play_btn_text.set("Start");
}

void App::_on_play_button() {
    const double now = clock().now();
    if (now - _last_toggle_ts < DEBOUNCE_S) {
        return;
    }
    _last_toggle_ts = now;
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
    const bool was_playing = start_ts.has_value();
    start_ts.reset();
    // A song load in the middle of a play-through would otherwise leave the synthesizer's
    // notes hanging.
    if (was_playing) {
        silence_open_outputs(*this);
    }
    score = 0;
    combo = 0;
    max_combo = 0;
    hits = 0;
    misses = 0;
    _last_cur = OUTPUT_RESTART;
    if (chart) {
        for (NoteEvent& ev : chart->events) {
            ev.judged = false;
            ev.result.clear();
            ev.user_dt = 0.0;
        }
    }
    judge_index_.reset();
    status_var.set("Ready");
    _preload_icons();
    play_btn_text.set("Start");
}

} // namespace tarvelo
