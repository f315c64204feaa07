#include "trainer/library/library_scan.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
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

// Unwinds the walk of a refresh asked to stop.
struct Stopped {};

} // namespace

LibraryScanner::LibraryScanner(unsigned threads)
    : threads_(threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency())) {}

ScanReport LibraryScanner::refresh(LibraryDb& db, const std::filesystem::path& song_folder) {
    const std::map<std::string, StoredStamp> stored = db.stamps();
    done_ = 0;
    total_ = 0;

    // The walk hands each song to be read to a fixed pool of workers as soon as it finds it:
    // reading goes on while the folders are listed.
    std::mutex m;
    std::condition_variable wake;
    std::deque<FoundSong> queue;
    bool walked = false;
    std::vector<SongRecord> read;
    auto work = [&] {
        std::unique_lock lock(m);
        for (;;) {
            wake.wait(lock, [&] { return !queue.empty() || walked; });
            if (queue.empty() || stop_) {
                return;
            }
            const FoundSong song = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            SongRecord r = read_song(song);
            ++reads_;
            ++done_;
            lock.lock();
            read.push_back(std::move(r));
        }
    };
    auto end_walk = [&] {
        {
            const std::lock_guard lock(m);
            walked = true;
        }
        wake.notify_all();
    };
    std::vector<FoundSong> found;
    {
        std::vector<std::jthread> pool;
        for (unsigned t = 0; t < threads_; ++t) {
            pool.emplace_back(work);
        }
        try {
            found = walk_song_folder(song_folder, [&](const FoundSong& f) {
                if (stop_) {
                    throw Stopped();
                }
                if (f.kind == KIND_FOLDER) {
                    return;
                }
                const auto it = stored.find(f.key);
                if (it == stored.end() || it->second.stamp != f.stamp) {
                    {
                        const std::lock_guard lock(m);
                        queue.push_back(f);
                    }
                    ++total_;
                    wake.notify_one();
                }
            }, threads_);
        } catch (const Stopped&) {
            end_walk();
        } catch (...) {
            {
                const std::lock_guard lock(m);
                queue.clear();
            }
            end_walk();
            throw;
        }
        end_walk();
    }
    if (stop_) {
        // What was read is kept; nothing is taken as removed from a walk that did not end.
        const std::int64_t now = unix_now();
        for (SongRecord& r : read) {
            const auto it = stored.find(r.key);
            r.date_added = it != stored.end() ? it->second.date_added : now;
        }
        std::size_t added = 0;
        for (SongRecord& r : read) {
            added += stored.count(r.key) == 0 ? 1 : 0;
        }
        db.apply(read, {}, {});
        return {stored.size() + added, read.size(), 0};
    }

    std::vector<SongRecord> rows;
    std::vector<AudioMarks> marks;
    std::set<std::string> seen;
    for (const FoundSong& f : found) {
        seen.insert(f.key);
        const auto it = stored.find(f.key);
        if (f.kind == KIND_FOLDER) {
            rows.push_back(read_song(f)); // nothing to read: only its reason
        } else if (it != stored.end() && it->second.stamp == f.stamp &&
                   (it->second.audio != f.audio || it->second.stems != f.stems)) {
            marks.push_back({f.key, f.audio, f.stems});
        }
    }
    const std::size_t read_count = read.size();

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
    return {found.size(), read_count, removed.size()};
}

} // namespace tarvelo::library
