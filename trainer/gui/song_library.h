#pragma once

#include <QObject>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "trainer/library/library_scan.h"
#include "trainer/library/song_record.h"

class QTimer;

namespace tarvelo {

// The song index as the windows see it: a worker thread opens the index, hands over what it
// holds, brings it up to date with the song folder and hands over the result again. The event
// thread never reads a song file nor waits for the index; it only takes the rows handed over.
class SongLibrary final : public QObject {
    Q_OBJECT
  public:
    using Console = std::function<void(const std::string&)>;

    SongLibrary(std::filesystem::path index, std::filesystem::path song_folder, Console console,
                QObject* parent = nullptr);
    // Stops a scan that runs and waits for it to write what it read (in one transaction).
    ~SongLibrary() override;

    // Starts a pass in the background; asked for while one runs, another follows it.
    void rescan();
    bool scanning() const { return running_; }
    // Whether rows have been handed over yet (an index that was there, or a first scan).
    bool ready() const { return ready_; }
    const std::vector<library::SongRecord>& songs() const { return songs_; }
    // What the status line says while a scan reads songs ("Scanning songs: 1,240 of 12,000");
    // empty while nothing is being read.
    std::string progress_text() const;

  signals:
    void songs_changed();
    // While scanning, a few times a second, and once when the scan ends.
    void progress_changed();

  private:
    // first: nothing handed over yet, so what the index holds goes first.
    void run(bool first);
    void take(std::vector<library::SongRecord> songs);
    void finished();

    std::filesystem::path index_;
    std::filesystem::path folder_;
    Console console_;
    library::LibraryScanner scanner_;
    std::thread worker_;
    bool running_ = false;
    bool again_ = false;
    bool ready_ = false;
    std::atomic<bool> reading_{false};
    std::vector<library::SongRecord> songs_;
    QTimer* poll_;
};

// 12000 as "12,000".
std::string with_thousands(std::size_t n);

} // namespace tarvelo
