#include "trainer/library/library_scan.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "trainer/library/library_walk.h"
#include "trainer/library/song_reader.h"

namespace tarvelo::library {

namespace {

std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

LibraryScanner::LibraryScanner(unsigned threads)
    : threads_(threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency())) {}

ScanReport LibraryScanner::refresh(LibraryDb& db, const std::filesystem::path& song_folder) {
    const std::vector<FoundSong> found = walk_song_folder(song_folder);
    std::map<std::string, StoredStamp> stored = db.stamps();

    std::vector<const FoundSong*> to_read;
    std::vector<SongRecord> rows;
    std::vector<AudioMarks> marks;
    std::set<std::string> seen;
    for (const FoundSong& f : found) {
        seen.insert(f.key);
        const auto it = stored.find(f.key);
        if (f.kind == KIND_FOLDER) {
            rows.push_back(read_song(f)); // nothing to read: only its reason
        } else if (it == stored.end() || it->second.stamp != f.stamp) {
            to_read.push_back(&f);
        } else if (it->second.audio != f.audio || it->second.stems != f.stems) {
            marks.push_back({f.key, f.audio, f.stems});
        }
    }

    // A fixed pool of workers takes the songs one at a time off a shared counter; each result has its slot.
    std::vector<SongRecord> read(to_read.size());
    done_ = 0;
    total_ = to_read.size();
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < to_read.size(); i = next++) {
            read[i] = read_song(*to_read[i]);
            ++reads_;
            ++done_;
        }
    };
    {
        const std::size_t n = std::min<std::size_t>(threads_, to_read.size());
        std::vector<std::jthread> pool;
        for (std::size_t t = 0; t < n; ++t) {
            pool.emplace_back(work);
        }
    }

    const std::int64_t now = unix_now();
    for (SongRecord& r : read) {
        const auto it = stored.find(r.key);
        r.date_added = it != stored.end() ? it->second.date_added : now;
        rows.push_back(std::move(r));
    }
    for (SongRecord& r : rows) {
        if (r.kind == KIND_FOLDER) {
            const auto it = stored.find(r.key);
            r.date_added = it != stored.end() ? it->second.date_added : now;
        }
    }
    std::vector<std::string> removed;
    for (const auto& [key, s] : stored) {
        if (seen.count(key) == 0) {
            removed.push_back(key);
        }
    }
    db.apply(rows, marks, removed);
    return {found.size(), to_read.size(), removed.size()};
}

} // namespace tarvelo::library
