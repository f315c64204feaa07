#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>

#include "trainer/library/library_db.h"

namespace tarvelo::library {

// What one refresh of the index did.
struct ScanReport {
    std::size_t songs = 0;   // rows the index holds afterwards (bad folders included)
    std::size_t read = 0;    // songs read: added, or changed in size or time
    std::size_t removed = 0; // rows of songs no longer there
};

// Brings the index up to date with the song folder: walks it, reads on worker threads only the
// songs that are new or whose size or modification time changed, and writes the result in one
// transaction. The walk runs on the calling thread (its folders listed on the workers too),
// the songs read are written on a thread of their own as they come; a caller that must stay
// responsive calls refresh from a thread of its own and reads progress() from any thread.
class LibraryScanner {
  public:
    // threads 0: one per hardware thread the system reports (at least one).
    explicit LibraryScanner(unsigned threads = 0);

    // Throws std::filesystem::filesystem_error where the song folder cannot be listed, and
    // LibraryError where the index cannot be written.
    ScanReport refresh(LibraryDb& db, const std::filesystem::path& song_folder);

    // Asks a refresh that runs (on another thread) to end soon: the songs read so far are
    // written, the rest is left to the next refresh. Every later refresh ends at once too.
    void stop() { stop_ = true; }

    unsigned threads() const { return threads_; }
    // Songs read since the scanner was made, over all refreshes.
    std::size_t reads() const { return reads_.load(); }
    // The songs read and to be read by the refresh that runs (or ran last).
    std::size_t progress_done() const { return done_.load(); }
    std::size_t progress_total() const { return total_.load(); }

  private:
    unsigned threads_;
    std::atomic<std::size_t> reads_{0};
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> total_{0};
    std::atomic<bool> stop_{false};
};

} // namespace tarvelo::library
