#include "trainer/practice/history_rows.h"

#include <chrono>

#include <SQLiteCpp/SQLiteCpp.h>

namespace tarvelo::history {

namespace {

std::int64_t now_unix() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

void bind_result(SQLite::Statement& insert, const PlayResult& r) {
    insert.bind(1, static_cast<std::int64_t>(r.unix_time != 0 ? r.unix_time : now_unix()));
    insert.bind(2, r.song);
    insert.bind(3, r.length);
    const int counts[] = {r.tempo, r.offset_ms, r.correction_ms, r.perfect, r.great,
                          r.good,  r.miss,      r.extra,         r.unplayed};
    int column = 4;
    for (int c : counts) {
        insert.bind(column++, c);
    }
    insert.bind(13, static_cast<std::int64_t>(r.score));
    insert.bind(14, static_cast<std::int64_t>(r.max_combo));
    insert.bind(15, r.accuracy);
    insert.bind(16, r.pass);
    if (r.section) {
        insert.bind(17, r.section->in_bars ? "bars" : "seconds");
        insert.bind(18, r.section->from);
        insert.bind(19, r.section->to);
    } else {
        insert.bind(17);
        insert.bind(18);
        insert.bind(19);
    }
    bind_dynamics(insert, 20, r.dynamics);
}

void bind_dynamics(SQLite::Statement& statement, int first,
                   const std::optional<DynamicsResult>& d) {
    if (d) {
        statement.bind(first, d->judged);
        statement.bind(first + 1, d->accuracy);
        statement.bind(first + 2, d->evenness);
        statement.bind(first + 3, d->too_soft);
        statement.bind(first + 4, d->too_loud);
    } else {
        for (int c = first; c < first + 5; ++c) {
            statement.bind(c);
        }
    }
}

std::optional<DynamicsResult> read_dynamics(const SQLite::Statement& q, int first) {
    if (q.getColumn(first).isNull()) {
        return std::nullopt;
    }
    return DynamicsResult{q.getColumn(first).getInt(), q.getColumn(first + 1).getDouble(),
                          q.getColumn(first + 2).getDouble(), q.getColumn(first + 3).getInt(),
                          q.getColumn(first + 4).getInt()};
}

PlayResult read_result(const SQLite::Statement& q) {
    PlayResult r;
    r.id = q.getColumn(0).getInt64();
    r.unix_time = q.getColumn(1).getInt64();
    r.song = q.getColumn(2).getString();
    r.length = q.getColumn(3).getDouble();
    int* const counts[] = {&r.tempo, &r.offset_ms, &r.correction_ms, &r.perfect, &r.great,
                           &r.good,  &r.miss,      &r.extra,         &r.unplayed};
    int column = 4;
    for (int* c : counts) {
        *c = q.getColumn(column++).getInt();
    }
    r.score = q.getColumn(13).getInt64();
    r.max_combo = q.getColumn(14).getInt64();
    r.accuracy = q.getColumn(15).getDouble();
    r.pass = q.getColumn(16).getInt();
    if (!q.getColumn(17).isNull()) {
        r.section = LoopSection{q.getColumn(17).getString() == "bars", q.getColumn(18).getDouble(),
                                q.getColumn(19).getDouble()};
    }
    r.dynamics = read_dynamics(q, 20);
    return r;
}

void ResultRows::each(const std::string& query, const char* order,
                      const std::function<void(const SQLite::Statement&, PlayResult&)>& row) const {
    SQLite::Statement q(db, query + filter + order);
    if (song) {
        q.bind(1, *song);
    }
    while (q.executeStep()) {
        const auto it = index.find(q.getColumn(0).getInt64());
        if (it != index.end()) {
            row(q, out[it->second]);
        }
    }
}

} // namespace tarvelo::history
