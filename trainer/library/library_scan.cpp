#include "trainer/library/library_scan.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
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

// The rows read that wake the writing: one wake a row would cost more than the row.
constexpr std::size_t WRITE_BATCH = 64;

} // namespace

LibraryScanner::LibraryScanner(unsigned threads)
    : threads_(threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency())) {}

ScanReport LibraryScanner::refresh(LibraryDb& db, const std::filesystem::path& song_folder) {
    const std::map<std::string, StoredStamp> stored = db.stamps();
    done_ = 0;
    total_ = 0;
    const std::int64_t now = unix_now();
    auto date_added = [&](const std::string& key) {
        const auto it = stored.find(key);
        return it != stored.end() ? it->second.date_added : now;
    };
    // Begun with the first row to write: a refresh that finds nothing changed holds the index
    // for writing only at its end.
    std::unique_ptr<LibraryDb::Write> write;

    // The walk hands each song to be read to a fixed pool of workers as soon as it finds it:
    // reading goes on while the folders are listed, and writing while songs are read.
    std::mutex m;
    std::condition_variable wake;
    std::condition_variable written;
    std::deque<FoundSong> queue;
    bool walked = false;
    std::vector<SongRecord> read; // read, not yet written
    unsigned working = threads_;
    auto work = [&] {
        std::unique_lock lock(m);
        for (;;) {
            wake.wait(lock, [&] { return !queue.empty() || walked; });
            if (queue.empty() || stop_) {
                break;
            }
            const FoundSong song = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            SongRecord r = read_song(song);
            r.date_added = date_added(r.key);
            ++reads_;
            ++done_;
            lock.lock();
            read.push_back(std::move(r));
            if (read.size() == WRITE_BATCH) {
                written.notify_one();
            }
        }
        --working;
        written.notify_one();
    };
    std::size_t read_count = 0;
    std::size_t added = 0;
    std::exception_ptr write_error;
    auto write_read = [&] {
        std::unique_lock lock(m);
        for (;;) {
            written.wait(lock, [&] { return read.size() >= WRITE_BATCH || working == 0; });
            if (read.empty()) {
                return;
            }
            const std::vector<SongRecord> rows = std::move(read);
            read.clear();
            lock.unlock();
            try {
                if (!write) {
                    write = db.begin_write();
                }
                for (const SongRecord& r : rows) {
                    write->put(r);
                    ++read_count;
                    added += stored.count(r.key) == 0 ? 1 : 0;
                }
            } catch (...) {
                write_error = std::current_exception();
                return; // what is read from now on is let go with the write
            }
            lock.lock();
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
    // Taken as the walk finds them: the songs unchanged but for their audio, and every key.
    std::vector<AudioMarks> marks;
    std::set<std::string> seen;
    {
        std::jthread writer(write_read);
        std::vector<std::jthread> pool;
        for (unsigned t = 0; t < threads_; ++t) {
            pool.emplace_back(work);
        }
        try {
            found = walk_song_folder(song_folder, [&](const FoundSong& f) {
                if (stop_) {
                    throw Stopped();
                }
                seen.insert(f.key);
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
                } else if (it->second.audio != f.audio || it->second.stems != f.stems) {
                    marks.push_back({f.key, f.audio, f.stems});
                }
            }, threads_);
        } catch (const Stopped&) {
            // Ended below as a finished walk is: what was queued is still read.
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
    if (write_error) {
        std::rethrow_exception(write_error);
    }
    if (!write) {
        write = db.begin_write();
    }
    if (stop_) {
        // What was read is kept; nothing is taken as removed from a walk that did not end.
        write->finish({}, {});
        return {stored.size() + added, read_count, 0};
    }

    for (const FoundSong& f : found) {
        if (f.kind == KIND_FOLDER) {
            SongRecord r = read_song(f); // nothing to read: only its reason
            r.date_added = date_added(r.key);
            write->put(r);
        }
    }
    std::vector<std::string> removed;
    for (const auto& [key, s] : stored) {
        if (seen.count(key) == 0) {
            removed.push_back(key);
        }
    }
    write->finish(marks, removed);
    return {found.size(), read_count, removed.size()};
}

} // namespace tarvelo::library
