#include "trainer/library/library_walk.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "common/file_io.h"
#include "common/text.h"
#include "trainer/audio/song_audio_files.h"
#include "trainer/chart/song_folder.h"

namespace tarvelo::library {

namespace fs = std::filesystem;

namespace {

// A file's size and modification time (unix nanoseconds); zeros where it cannot be looked at.
SongStamp stamp_of(const fs::path& path) {
#if defined(_WIN32)
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    const fs::file_time_type t = fs::last_write_time(path, ec);
    if (ec) {
        return {};
    }
    // As unix time: the file clock's own epoch may lie elsewhere.
    return {static_cast<std::int64_t>(size),
            std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::file_clock::to_sys(t).time_since_epoch())
                .count()};
#else
    // One call for both: a warm start looks at every song file.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return {};
    }
    return {static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
#endif
}

struct Listing {
    std::vector<fs::path> files;
    struct Folder {
        fs::path path;
        bool link = false;
        bool operator<(const Folder& o) const { return path < o.path; }
    };
    std::vector<Folder> folders;
    std::vector<std::string> names;
    // The chart folder's own files, found in any case.
    std::optional<fs::path> notes_mid, notes_chart, song_ini;
    // A chart folder's song, made where the folder was listed.
    std::optional<FoundSong> song;
    std::error_code error; // where the folder could not be listed
};

Listing list_folder(const fs::path& folder, std::error_code& ec) {
    Listing l;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        std::string name = path_to_utf8(p.filename());
        std::error_code type_ec;
        if (it->is_directory(type_ec)) {
            std::error_code link_ec;
            l.folders.push_back({p, it->is_symlink(link_ec)});
        } else if (it->is_regular_file(type_ec)) {
            const std::string lower = ascii_lower(name);
            auto* slot = lower == "notes.mid"     ? &l.notes_mid
                         : lower == "notes.chart" ? &l.notes_chart
                         : lower == "song.ini"    ? &l.song_ini
                                                  : nullptr;
            if (slot != nullptr && !*slot) {
                *slot = p;
            }
            l.files.push_back(p);
        }
        l.names.push_back(std::move(name));
    }
    return l;
}

FoundSong make_found(std::string key, const char* kind, const fs::path& path, SongStamp stamp) {
    FoundSong f;
    f.key = std::move(key);
    f.kind = kind;
    f.path = path;
    f.stamp = stamp;
    return f;
}

FoundSong with_audio(FoundSong song, const fs::path& chart, const std::vector<std::string>& names) {
    const AudioSet audio = find_song_audio(chart, names);
    song.audio = !audio.empty();
    song.stems = audio.stems.size() > 1;
    return song;
}

// The audio files of a folder by their names in lower case, sorted. A folder of thousands of
// MIDI files would otherwise have its whole listing looked through once for each of them.
class AudioNames {
  public:
    explicit AudioNames(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            std::string lower = ascii_lower(name);
            const bool audio = std::any_of(std::begin(AUDIO_ENDINGS), std::end(AUDIO_ENDINGS),
                                           [&](std::string_view e) { return lower.ends_with(e); });
            if (audio) {
                sorted_.emplace_back(std::move(lower), name);
            }
        }
        std::sort(sorted_.begin(), sorted_.end());
    }

    // The names that may play with the MIDI file: "Name.mid" plays only names that start with
    // "Name."; a notes.mid plays the stems of a song folder, which may have any names.
    std::vector<std::string> for_song(const fs::path& song) const {
        const std::string stem = ascii_lower(path_to_utf8(song.stem()));
        std::vector<std::string> names;
        if (stem == "notes") {
            for (const auto& [lower, name] : sorted_) {
                names.push_back(name);
            }
            return names;
        }
        const std::string prefix = stem + ".";
        for (auto it = std::lower_bound(sorted_.begin(), sorted_.end(),
                                        std::pair<std::string, std::string>(prefix, ""));
             it != sorted_.end() && it->first.starts_with(prefix); ++it) {
            names.push_back(it->second);
        }
        return names;
    }

  private:
    std::vector<std::pair<std::string, std::string>> sorted_;
};

// Threads that share out the items of one job at a time; the calling thread works on it too.
class Pool {
  public:
    explicit Pool(unsigned threads) {
        for (unsigned t = 1; t < threads; ++t) {
            threads_.emplace_back([this] { serve(); });
        }
    }
    ~Pool() {
        {
            const std::lock_guard lock(m_);
            quit_ = true;
        }
        wake_.notify_all();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // A job posted to run on the pool, or on the thread that waits for it first.
    struct Task {
        explicit Task(std::function<void()> run) : run(std::move(run)) {}
        std::function<void()> run;
        std::atomic<bool> taken{false};
        bool done = false; // under the pool's lock
    };

    std::shared_ptr<Task> post(std::function<void()> run) {
        auto task = std::make_shared<Task>(std::move(run));
        if (!threads_.empty()) {
            {
                const std::lock_guard lock(m_);
                tasks_.push_back(task);
            }
            wake_.notify_one();
        }
        return task;
    }

    // Returns once the task has run: runs it here where no thread has taken it yet.
    void wait(Task& task) {
        if (!task.taken.exchange(true)) {
            task.run();
            return;
        }
        std::unique_lock lock(m_);
        done_.wait(lock, [&] { return task.done; });
    }

    // Calls job(i) for every i below n, each once, and returns when all have returned.
    void for_each(std::size_t n, const std::function<void(std::size_t)>& job) {
        if (threads_.empty() || n < 2) {
            for (std::size_t i = 0; i < n; ++i) {
                job(i);
            }
            return;
        }
        std::unique_lock lock(m_);
        job_ = &job;
        next_ = 0;
        n_ = n;
        left_ = n;
        lock.unlock();
        wake_.notify_all();
        lock.lock();
        while (next_ < n_) {
            run_one(lock);
        }
        done_.wait(lock, [&] { return left_ == 0; });
        job_ = nullptr;
    }

  private:
    void serve() {
        std::unique_lock lock(m_);
        for (;;) {
            wake_.wait(lock, [&] { return quit_ || next_ < n_ || !tasks_.empty(); });
            if (quit_) {
                return;
            }
            if (next_ < n_) {
                run_one(lock);
                continue;
            }
            const std::shared_ptr<Task> task = std::move(tasks_.front());
            tasks_.pop_front();
            if (task->taken.exchange(true)) {
                continue; // its waiter ran it
            }
            lock.unlock();
            task->run();
            lock.lock();
            task->done = true;
            done_.notify_all();
        }
    }

    // Takes the next item and runs it unlocked.
    void run_one(std::unique_lock<std::mutex>& lock) {
        const std::size_t i = next_++;
        const auto* job = job_;
        lock.unlock();
        (*job)(i);
        lock.lock();
        if (--left_ == 0) {
            done_.notify_all();
        }
    }

    std::mutex m_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(std::size_t)>* job_ = nullptr;
    std::size_t next_ = 0;
    std::size_t n_ = 0;
    std::size_t left_ = 0;
    std::deque<std::shared_ptr<Task>> tasks_;
    bool quit_ = false;
    std::vector<std::jthread> threads_; // last: they end before the rest goes
};

class Walker {
  public:
    Walker(fs::path root, const std::function<void(const FoundSong&)>& on_found,
           unsigned threads)
        : root_(std::move(root)), on_found_(on_found), pool_(threads) {}

    std::vector<FoundSong> run() {
        std::error_code ec;
        real_root_ = fs::canonical(root_, ec);
        if (ec) {
            throw fs::filesystem_error("the song folder cannot be read", root_, ec);
        }
        Listing top = list_folder(root_, ec);
        if (ec) {
            throw fs::filesystem_error("the song folder cannot be read", root_, ec);
        }
        take(real_root_, std::move(top), 0);
        return std::move(found_);
    }

  private:
    std::string key_of(const fs::path& path) const {
        return path_to_utf8(path.lexically_relative(root_).generic_u8string());
    }

    void bad_folder(const fs::path& path, std::string reason) {
        FoundSong bad = make_found(key_of(path), KIND_FOLDER, path, {});
        bad.reason = std::move(reason);
        add(std::move(bad));
    }

    // Whether the path lies at or below the folder (both real paths).
    static bool within(const fs::path& path, const fs::path& folder) {
        auto p = path.begin();
        for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
            if (p == path.end() || *p != *f) {
                return false;
            }
        }
        return true;
    }

    // A folder is looked at under its real path, known without asking the system except for a
    // link: only a link can lead back to where the walk has been, folders have no hard links.
    void visit(const Listing::Folder& sub, const fs::path& real_parent, int depth,
               std::optional<Listing> listing) {
        const fs::path& folder = sub.path;
        fs::path real = real_parent / folder.filename();
        if (sub.link) {
            std::error_code ec;
            real = fs::canonical(folder, ec);
            if (ec) {
                bad_folder(folder, "the folder cannot be read: " + ec.message());
                return;
            }
            if (within(real_parent, real)) {
                bad_folder(folder, "a link back to a folder above it (a loop); skipped");
                return;
            }
            if (within(real, real_root_)) {
                bad_folder(folder, "a link into the song folder, which is walked where it lies; "
                                   "skipped");
                return;
            }
            if (!links_.insert(real).second) {
                bad_folder(folder, "a link to a folder already walked; skipped");
                return;
            }
        }
        if (depth > MAX_DEPTH) {
            bad_folder(folder, "deeper than " + std::to_string(MAX_DEPTH) +
                                   " folders below the song folder; skipped");
            return;
        }
        if (!listing) {
            listing = listed_folder(folder);
        }
        if (listing->error) {
            bad_folder(folder, "the folder cannot be read: " + listing->error.message());
            return;
        }
        take(real, std::move(*listing), depth);
    }

    // Whether a subfolder is listed beforehand, beside its siblings: not a link, which is
    // looked at first, nor one too deep to be listed at all.
    static bool listed_beforehand(const Listing::Folder& sub, int depth) {
        return !sub.link && depth <= MAX_DEPTH;
    }

    // A folder's listing with its chart folder's song made, where it can be listed. Safe on
    // any thread: it reads nothing the walk changes.
    Listing listed_folder(const fs::path& folder) const {
        std::error_code ec;
        Listing listing = list_folder(folder, ec);
        if (ec) {
            Listing failed;
            failed.error = ec;
            return failed;
        }
        if (listing.notes_mid || listing.notes_chart) {
            listing.song = chart_song(folder, listing);
        }
        return listing;
    }

    FoundSong chart_song(const fs::path& folder, const Listing& listing) const {
        // The stamp covers the files that are read.
        SongStamp stamp;
        for (const auto* f : {&listing.notes_mid, &listing.notes_chart, &listing.song_ini}) {
            if (*f) {
                const SongStamp s = stamp_of(**f);
                stamp.size += s.size;
                stamp.mtime = std::max(stamp.mtime, s.mtime);
            }
        }
        const fs::path& chart = listing.notes_mid ? *listing.notes_mid : *listing.notes_chart;
        FoundSong song = make_found(key_of(folder), KIND_CHART_FOLDER, folder, stamp);
        song.chart = chart;
        song.song_ini = listing.song_ini;
        return with_audio(std::move(song), chart, listing.names);
    }

    void take(const fs::path& real, Listing listing, int depth) {
        if (depth > 0 && (listing.notes_mid || listing.notes_chart)) {
            add(std::move(*listing.song)); // made by listed_folder, as every listing below the top
            return;
        }
        // The songs among the files are looked at side by side, then taken in order.
        const AudioNames audio(listing.names);
        std::vector<std::optional<FoundSong>> songs(listing.files.size());
        pool_.for_each(listing.files.size(), [&](std::size_t i) {
            const fs::path& file = listing.files[i];
            const std::string name = path_to_utf8(file.filename());
            const bool score = MUSICXML_SONGS && is_score_name(name);
            if (score || is_song_name(name)) {
                songs[i] = with_audio(make_found(key_of(file), score ? KIND_SCORE : KIND_MIDI_FILE,
                                                 file, stamp_of(file)),
                                      file, audio.for_song(file));
            }
        });
        for (std::optional<FoundSong>& song : songs) {
            if (song) {
                add(std::move(*song));
            }
        }
        std::sort(listing.folders.begin(), listing.folders.end());
        // The subfolders are listed side by side, and walked one after another in order as
        // their listings come: the walk of one goes on while the next ones are listed.
        struct Listed {
            std::shared_ptr<Pool::Task> task;
            std::shared_ptr<Listing> listing;
        };
        const std::vector<Listing::Folder>& subs = listing.folders;
        std::vector<Listed> listed(subs.size());
        for (std::size_t i = 0; i < subs.size(); ++i) {
            if (listed_beforehand(subs[i], depth + 1)) {
                // The task owns what it fills: it may outlive a walk that is stopped.
                auto into = std::make_shared<Listing>();
                listed[i] = {pool_.post([this, into, folder = subs[i].path] {
                                 *into = listed_folder(folder);
                             }),
                             into};
            }
        }
        for (std::size_t i = 0; i < subs.size(); ++i) {
            std::optional<Listing> sub;
            if (listed[i].task) {
                pool_.wait(*listed[i].task);
                sub = std::move(*listed[i].listing);
            }
            visit(subs[i], real, depth + 1, std::move(sub));
        }
    }

    void add(FoundSong song) {
        found_.push_back(std::move(song));
        if (on_found_) {
            on_found_(found_.back());
        }
    }

    fs::path root_;
    const std::function<void(const FoundSong&)>& on_found_;
    fs::path real_root_;
    std::set<fs::path> links_; // the real folders that links led to
    std::vector<FoundSong> found_;
    Pool pool_;
};

} // namespace

std::vector<FoundSong> walk_song_folder(const fs::path& folder,
                                        const std::function<void(const FoundSong&)>& on_found,
                                        unsigned threads) {
    return Walker(folder, on_found, threads).run();
}

} // namespace tarvelo::library
