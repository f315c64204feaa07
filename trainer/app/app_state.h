#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "trainer/base/bound.h"
#include "trainer/chart/chart.h"
#include "trainer/chart/vocabulary.h"
#include "trainer/coach/coach_settings.h"
#include "trainer/display/canvas.h"
#include "trainer/display/scene.h"
#include "trainer/practice/loop.h"

namespace tarvelo {

// The pre-roll where neither the field nor the settings hold one.
inline constexpr double DEFAULT_PREROLL_S = 2.0;

// Where the "Show dynamics" switch is kept among the preferences.
inline constexpr const char* SHOW_DYNAMICS_KEY = "show_dynamics";
// Where the "Notation" switch is kept among the preferences.
inline constexpr const char* NOTATION_VIEW_KEY = "notation_view";
// Where the preferences remember that the first start offered the calibration.
inline constexpr const char* CALIBRATION_OFFERED_KEY = "calibration_offered";
// Where the "Bars on the progress line" switch is kept among the preferences.
inline constexpr const char* BARS_ON_PROGRESS_KEY = "bars_on_progress_line";

// The values the window keeps in step with its widgets. The App's actions write them; the
// widgets follow their changes.
struct WindowFields {
    std::string app_icon;            // full path of app.ico: the icon of the dialogs
    BoundString status_var{"Ready"}; // the status line
    BoundString stats_var{"Score: 0   Combo: 0   Max: 0   Hits: 0   Miss: 0"}; // statistics line
    BoundString mid_var;                         // chosen song file name
    Bound<std::vector<std::string>> mid_choices; // the song drop-down's choices
    BoundInt tempo_var{100};                     // tempo percentage as shown
    BoundString play_btn_text{"Start"};          // label of the Start/Stop button
    BoundString view_mode{"Horizontal"};         // "Horizontal" or "Perspective"
    BoundFlag sim_var{false};                    // the "Simulator" menu entry
    BoundFlag lane_mute_affects_led{false};      // lane mutes keep notes off LED Out too
    BoundInt offset_var{0};                      // offset in milliseconds as shown
    BoundInt audio_lag_var{0};                   // display delay in milliseconds as shown
    BoundDouble preroll_var{DEFAULT_PREROLL_S};  // pre-roll in seconds, as typed
    BoundString mode_var{"Drums only"};          // play mode as chosen in the dialog
    BoundString play_mode{"Drums only"};         // what Audio Out plays, as its text
    BoundFlag hear_the_kit{false};               // strokes from MIDI In sound on the synthesizer
    Bound<LoopSettings> loop;                    // the loop panel's settings for the loaded song

    // What each choice stands for, set before the choices: a MIDI file's name or a chart
    // folder's name, the key "last_mid" keeps. A choice shows a chart folder by its song's
    // name, and a song with audio beside it with a mark.
    std::vector<std::string> song_keys;
    BoundString chart_difficulty{"Expert"}; // the difficulty charts are read at
    BoundFlag show_dynamics{false};         // ghost notes, accents and verdicts on the highway
    Bound<CoachSettings> coach;             // the metronome and the gap click
    BoundFlag notation_view{false};         // sheet music in place of the highway
    BoundFlag bars_on_progress{false};      // the song's bars coloured under the progress line
};

// What the highway shows, and where.
struct DisplayState {
    LaneColors lane_colors;                  // lane colours in use
    double audio_latency = 0.0;              // display delay, subtracted for the picture
    LaneIcons icons;                         // lane icons by lane note
    LaneRegions lane_hit_regions;            // clickable lanes of the last full repaint
    double _current_visual_time = 0.0;       // the chart time the views draw at
    std::optional<TimeSpan> dragged_section; // shown while a section is dragged
    // Per bar of the loaded song, how it went over its last play-throughs (while the bars are
    // shown on the progress line).
    std::vector<std::optional<double>> bar_badness;
};

} // namespace tarvelo
