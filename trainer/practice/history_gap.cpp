#include "trainer/practice/history_gap.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include "trainer/practice/history_rows.h"

namespace tarvelo::history {

namespace {

ErrorFigures read_figures(const SQLite::Statement& q, int first) {
    return {q.getColumn(first).getInt(), q.getColumn(first + 1).getDouble(),
            q.getColumn(first + 2).getDouble()};
}

} // namespace

void write_gap(SQLite::Database& db, std::int64_t id, const GapResult& gap) {
    SQLite::Statement timing(db, "INSERT INTO gap_timing (result_id, heard_strokes, "
                                 "heard_mean_ms, heard_spread_ms, silent_strokes, "
                                 "silent_mean_ms, silent_spread_ms) VALUES (?, ?, ?, ?, ?, ?, ?)");
    timing.bind(1, id);
    int column = 2;
    for (const ErrorFigures* f : {&gap.timing.heard, &gap.timing.silent}) {
        timing.bind(column++, f->strokes);
        timing.bind(column++, f->mean_ms);
        timing.bind(column++, f->spread_ms);
    }
    timing.exec();
    SQLite::Statement drift(db, "INSERT INTO gap_drift (result_id, first_bar, last_bar, "
                                "drift_ms_per_bar) VALUES (?, ?, ?, ?)");
    for (const SilentStretch& s : gap.stretches) {
        drift.bind(1, id);
        drift.bind(2, static_cast<std::int64_t>(s.first_bar));
        drift.bind(3, static_cast<std::int64_t>(s.last_bar));
        if (s.drift_ms_per_bar) {
            drift.bind(4, *s.drift_ms_per_bar);
        } else {
            drift.bind(4);
        }
        drift.exec();
        drift.reset();
    }
}

void read_gaps(const ResultRows& rows) {
    rows.each(GAP_TIMING_QUERY, "", [](const SQLite::Statement& q, PlayResult& r) {
        r.gap = GapResult{{read_figures(q, 1), read_figures(q, 4)}, {}};
    });
    rows.each(GAP_DRIFT_QUERY, " ORDER BY result_id, first_bar",
              [](const SQLite::Statement& q, PlayResult& r) {
                  if (!r.gap) {
                      return;
                  }
                  SilentStretch s;
                  s.first_bar = q.getColumn(1).getInt64();
                  s.last_bar = q.getColumn(2).getInt64();
                  if (!q.getColumn(3).isNull()) {
                      s.drift_ms_per_bar = q.getColumn(3).getDouble();
                  }
                  r.gap->stretches.push_back(s);
              });
}

} // namespace tarvelo::history
