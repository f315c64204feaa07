// The main window's song library: the index that brings the song list, and the "Songs" window.
#include <QLabel>
#include <QLineEdit>

#include "trainer/gui/app_icon.h"
#include "trainer/gui/field_label.h"
#include "trainer/gui/main_window.h"
#include "trainer/gui/song_browser.h"
#include "trainer/gui/song_library.h"
#include "trainer/library/library_db.h"
#include "trainer/practice/history_db.h"

namespace tarvelo {

// Makes the library a child of the window, which then deletes it. rescan_songs and
// open_song_browser use song_library_ without a null check, so this has to run before them.
void MainWindow::start_song_library() {
    song_library_ = new SongLibrary(library::library_path(dirs_), dirs_.mid_dir,
                                    [this](const std::string& line) { console(line); }, this);
    connect(song_library_, &SongLibrary::songs_changed, this, [this] {
        if (ui_app_ != nullptr) {
            std::vector<IndexedSong> songs;
            for (const library::SongRecord& s : song_library_->songs()) {
                // Folder records are kept from the App's list, while the browser below gets the
                // full list. The last field is true for a song with either a recording or stems.
                if (s.kind != library::KIND_FOLDER) {
                    songs.push_back({s.key, artist_and_name(s.artist, s.title), s.kind == library::KIND_CHART_FOLDER,
                                     s.audio || s.stems});
                }
            }
            ui_app_->set_indexed_songs(std::move(songs));
        }
        // The browser is made on first opening, so it may not exist yet; open_song_browser fills
        // it from the library at that point.
        if (song_browser_ != nullptr) {
            song_browser_->set_songs(song_library_->songs());
        }
    });
    connect(song_library_, &SongLibrary::progress_changed, this, [this] {
        const std::string text = song_library_->progress_text();
        if (status_label_ != nullptr && ui_app_ != nullptr) {
            // The status line tells the scan while it runs, and then what the trainer said.
            status_label_->setText(QString::fromStdString(
                text.empty() ? ui_app_->fields().status_var.get() : text));
        }
        if (song_browser_ != nullptr) {
            song_browser_->set_progress(text);
        }
    });
}

bool MainWindow::songs_from_index() const {
    return song_library_ != nullptr;
}

void MainWindow::rescan_songs() {
    song_library_->rescan();
}

void MainWindow::open_song_browser() {
    if (song_browser_ == nullptr) {
        song_browser_ = new SongBrowser(this);
        apply_icon(song_browser_, ui_app_->fields().app_icon);
        song_browser_->on_choose = [this](const std::string& key) {
            // The choice comes first because load_song takes no key and relies on the song chosen
            // before it.
            ui_app_->choose_song(key);
            ui_app_->load_song();
        };
        song_browser_->set_songs(song_library_->songs());
        song_browser_->set_progress(song_library_->progress_text());
        // Marks the figures as outdated so that the read below fills a new browser even if no
        // result was recorded in this session.
        stats_behind_ = true;
    }
    read_play_stats();
    song_browser_->select(ui_app_->fields().mid_var.get());
    present(song_browser_);
    song_browser_->search_field()->setFocus();
}

// The browser must exist when the flag is set and there is a history. The flag is cleared without
// a history too, as there is nothing to read.
void MainWindow::read_play_stats() {
    if (stats_behind_ && history_ != nullptr) {
        song_browser_->set_stats(
            library::play_stats(history_->results(std::nullopt, HistoryDb::Lanes::skip)));
    }
    stats_behind_ = false;
}

} // namespace tarvelo
