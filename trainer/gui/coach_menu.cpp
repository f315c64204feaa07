#include "trainer/gui/coach_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <functional>
#include <utility>
#include <vector>

#include "trainer/app/app.h"

namespace tarvelo {

namespace {

// One entry of a choice among several: its text, whether the settings have it, and what
// choosing it makes of them.
template <class S> struct Choice {
    const char* text;
    std::function<bool(const S&)> chosen;
    std::function<void(S&)> choose;
};

// A submenu of exclusive choices over a part of the coach's settings, ticked as they change.
template <class S>
void add_choices(QMenu* menu, const char* title, App& app, std::vector<Choice<S>> choices,
                 std::function<S(const CoachSettings&)> part,
                 std::function<void(App&, const S&)> apply) {
    QMenu* sub = menu->addMenu(QString::fromUtf8(title));
    auto* group = new QActionGroup(sub);
    group->setExclusive(true);
    std::vector<std::pair<QAction*, std::function<bool(const S&)>>> entries;
    for (Choice<S>& c : choices) {
        QAction* entry = sub->addAction(QString::fromUtf8(c.text));
        entry->setCheckable(true);
        group->addAction(entry);
        entries.emplace_back(entry, c.chosen);
        QObject::connect(entry, &QAction::triggered, sub,
                         [&app, part, apply, choose = c.choose] {
                             S settings = part(app.fields().coach.get());
                             choose(settings);
                             apply(app, settings);
                         });
    }
    auto show = [entries, part](const CoachSettings& coach) {
        const S settings = part(coach);
        for (const auto& [entry, chosen] : entries) {
            const QSignalBlocker block(entry);
            entry->setChecked(chosen(settings));
        }
    };
    show(app.fields().coach.get());
    app.fields().coach.on_change(show);
}

// A checkable entry over one switch of the coach's settings.
template <class S>
void add_switch(QMenu* menu, const char* text, App& app, bool S::*flag,
                std::function<S(const CoachSettings&)> part,
                std::function<void(App&, const S&)> apply) {
    QAction* entry = menu->addAction(QString::fromUtf8(text));
    entry->setCheckable(true);
    auto show = [entry, part, flag](const CoachSettings& coach) {
        const QSignalBlocker block(entry);
        entry->setChecked(part(coach).*flag);
    };
    show(app.fields().coach.get());
    app.fields().coach.on_change(show);
    QObject::connect(entry, &QAction::toggled, menu, [&app, part, apply, flag](bool on) {
        S settings = part(app.fields().coach.get());
        settings.*flag = on;
        apply(app, settings);
    });
}

MetronomeSettings metronome_part(const CoachSettings& c) {
    return c.metronome;
}
GapSettings gap_part(const CoachSettings& c) {
    return c.gap;
}
void apply_metronome(App& app, const MetronomeSettings& s) {
    app.change_metronome(s);
}
void apply_gap(App& app, const GapSettings& s) {
    app.change_gap_click(s);
}

Choice<MetronomeSettings> subdivision_choice(Subdivision sub) {
    return {subdivision_name(sub),
            [sub](const MetronomeSettings& s) { return s.subdivision == sub; },
            [sub](MetronomeSettings& s) { s.subdivision = sub; }};
}

Choice<MetronomeSettings> volume_choice(const char* text, int volume) {
    return {text, [volume](const MetronomeSettings& s) { return s.volume == volume; },
            [volume](MetronomeSettings& s) { s.volume = volume; }};
}

Choice<GapSettings> silences_choice(GapSilences silences) {
    return {silences_name(silences),
            [silences](const GapSettings& s) { return s.silences == silences; },
            [silences](GapSettings& s) { s.silences = silences; }};
}

Choice<GapSettings> pattern_choice(const char* text, int on_bars, int off_bars) {
    return {text,
            [on_bars, off_bars](const GapSettings& s) {
                return !s.random && s.on_bars == on_bars && s.off_bars == off_bars;
            },
            [on_bars, off_bars](GapSettings& s) {
                s.random = false;
                s.on_bars = on_bars;
                s.off_bars = off_bars;
            }};
}

} // namespace

void build_coach_menu(QMenu* practice, App& app) {
    practice->addSeparator();
    add_switch<MetronomeSettings>(practice, "Metronome", app, &MetronomeSettings::on,
                                  metronome_part, apply_metronome);
    add_choices<MetronomeSettings>(
        practice, "Subdivisions", app,
        {subdivision_choice(Subdivision::none), subdivision_choice(Subdivision::eighths),
         subdivision_choice(Subdivision::sixteenths), subdivision_choice(Subdivision::triplets)},
        metronome_part, apply_metronome);
    add_choices<MetronomeSettings>(practice, "Metronome volume", app,
                                   {volume_choice("25 %", 25), volume_choice("50 %", 50),
                                    volume_choice("75 %", 75), volume_choice("100 %", 100)},
                                   metronome_part, apply_metronome);
    add_switch<MetronomeSettings>(practice, "Click only", app, &MetronomeSettings::click_only,
                                  metronome_part, apply_metronome);

    practice->addSeparator();
    add_switch<GapSettings>(practice, "Gap click", app, &GapSettings::on, gap_part, apply_gap);
    add_choices<GapSettings>(
        practice, "Gap bars", app,
        {pattern_choice("1 on, 1 off", 1, 1), pattern_choice("2 on, 2 off", 2, 2),
         pattern_choice("4 on, 4 off", 4, 4), pattern_choice("3 on, 1 off", 3, 1),
         pattern_choice("4 on, 2 off", 4, 2),
         {"Random", [](const GapSettings& s) { return s.random; },
          [](GapSettings& s) { s.random = true; }}},
        gap_part, apply_gap);
    add_choices<GapSettings>(practice, "Silent in the gaps", app,
                             {silences_choice(GapSilences::click),
                              silences_choice(GapSilences::song),
                              silences_choice(GapSilences::both)},
                             gap_part, apply_gap);

    practice->addSeparator();
    practice->addAction(QStringLiteral("Demo"), practice, [&app] { app.play_demo(); });
}

} // namespace tarvelo
