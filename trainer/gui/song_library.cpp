#include "trainer/gui/song_library.h"

#include <QMetaObject>
#include <QTimer>
#include <exception>

#include "trainer/library/library_db.h"

namespace tarvelo {

SongLibrary::SongLibrary(std::filesystem::path index, std::filesystem::path song_folder,
                         Console console, QObject* parent)
    : QObject(parent), index_(std::move(index)), folder_(std::move(song_folder)),
      console_(std::move(console)), poll_(new QTimer(this)) {
    poll_->setInterval(100);
    connect(poll_, &QTimer::timeout, this, &SongLibrary::progress_changed);
}

SongLibrary::~SongLibrary() {
    scanner_.stop(); // a window that closes does not wait for a long first scan
    if (worker_.joinable()) {
        worker_.join();
    }
}

void SongLibrary::rescan() {
    if (running_) {
        again_ = true;
        return;
    }
    if (worker_.joinable()) {
        worker_.join();
    }
    running_ = true;
    poll_->start();
    worker_ = std::thread([this, first = !ready_] { run(first); });
}

void SongLibrary::run(bool first) {
    // Everything the worker hands over goes through the event loop to this object; nothing
    // is handed over once it is gone (the destructor joins first).
    auto post = [this](std::function<void()> fn) {
        QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
    };
    try {
        library::LibraryDb db(index_, [&](const std::string& line) {
            post([this, line] { console_(line); });
        });
        if (first) {
            post([this, rows = db.rows()]() mutable { take(std::move(rows)); });
        }
        reading_ = true;
        scanner_.refresh(db, folder_);
        reading_ = false;
        // Audio coming or going changes rows without a song read: hand over what is there.
        post([this, rows = db.rows()]() mutable { take(std::move(rows)); });
    } catch (const std::exception& e) {
        reading_ = false;
        post([this, text = std::string(e.what())] {
            console_("Song index not brought up to date: " + text);
        });
    }
    post([this] { finished(); });
}

void SongLibrary::take(std::vector<library::SongRecord> songs) {
    songs_ = std::move(songs);
    ready_ = true;
    emit songs_changed();
}

void SongLibrary::finished() {
    running_ = false;
    poll_->stop();
    emit progress_changed();
    if (again_) {
        again_ = false;
        rescan();
    }
}

std::string SongLibrary::progress_text() const {
    const std::size_t total = scanner_.progress_total();
    if (!running_ || !reading_ || total == 0) {
        return {};
    }
    return "Scanning songs: " + with_thousands(scanner_.progress_done()) + " of " +
           with_thousands(total);
}

std::string with_thousands(std::size_t n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits;
}

} // namespace tarvelo
