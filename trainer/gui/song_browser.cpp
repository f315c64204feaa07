#include "trainer/gui/song_browser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include "trainer/gui/field_label.h"
#include "trainer/gui/history_table_model.h"
#include "trainer/gui/song_library.h"

namespace tarvelo {

namespace {

using library::SongColumn;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

bool is_number_column(SongColumn c) {
    switch (c) {
    case SongColumn::year:
    case SongColumn::length:
    case SongColumn::tempo:
    case SongColumn::notes:
    case SongColumn::best:
    case SongColumn::played:
        return true;
    default:
        return false;
    }
}

// The drum part filter's choices, in the order of DrumsFilter.
const char* const DRUMS_CHOICES[] = {"With drums", "Without drums", "All songs"};
const char* const DIFFICULTY_CHOICES[] = {"Any", "Expert", "Hard", "Medium", "Easy"};
const char* const TYPE_CHOICES[] = {"Any", "pro", "four-lane", "five-lane", "General MIDI"};

QComboBox* choice_box(QWidget* parent, const auto& choices) {
    auto* box = new QComboBox(parent);
    for (const char* c : choices) {
        box->addItem(QString::fromUtf8(c));
    }
    return box;
}

std::string any_is_empty(const QComboBox* box) {
    return box->currentIndex() <= 0 ? std::string() : box->currentText().toStdString();
}

} // namespace

void SongTableModel::change(const std::function<void(library::SongTable&)>& fn) {
    beginResetModel();
    fn(table_);
    endResetModel();
}

int SongTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.size());
}

int SongTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : library::SONG_COLUMN_COUNT;
}

QVariant SongTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
    const auto column = static_cast<SongColumn>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        if (column == SongColumn::added || column == SongColumn::last_played) {
            const std::int64_t t = table_.time(row, column);
            return t > 0 ? local_time_text(t) : QString();
        }
        return qs(table_.text(row, column));
    case Qt::ToolTipRole:
        // A song that could not be read tells why wherever the pointer is on its row.
        if (!table_.song(row).reason.empty()) {
            return qs(table_.song(row).reason);
        }
        return column == SongColumn::folder ? qs(table_.song(row).key) : QVariant();
    case Qt::TextAlignmentRole:
        return is_number_column(column) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

QVariant SongTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= library::SONG_COLUMN_COUNT) {
        return {};
    }
    return QString::fromUtf8(library::column_title(static_cast<SongColumn>(section)));
}

void SongTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= library::SONG_COLUMN_COUNT) {
        return;
    }
    emit layoutAboutToBeChanged();
    table_.sort(static_cast<SongColumn>(column), order == Qt::AscendingOrder);
    emit layoutChanged();
}

SongBrowser::SongBrowser(QWidget* parent)
    : QWidget(parent, Qt::Window), search_(new QLineEdit(this)),
      drums_(choice_box(this, DRUMS_CHOICES)), audio_(new QCheckBox(QStringLiteral("Has audio"), this)),
      dynamics_(new QCheckBox(QStringLiteral("Has dynamics"), this)),
      difficulty_(choice_box(this, DIFFICULTY_CHOICES)), type_(choice_box(this, TYPE_CHOICES)),
      model_(new SongTableModel(this)), view_(new QTableView(this)), count_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Songs"));
    resize(1100, 640);

    auto* layout = new QVBoxLayout(this);
    auto* search_row = new QHBoxLayout;
    search_row->addWidget(label_for(search_, QStringLiteral("Search"), this));
    search_->setPlaceholderText(QStringLiteral("title, artist, album, genre or charter"));
    search_->setClearButtonEnabled(true);
    search_row->addWidget(search_, 1);
    layout->addLayout(search_row);

    auto* filter_row = new QHBoxLayout;
    filter_row->addWidget(label_for(drums_, QStringLiteral("Drums"), this));
    filter_row->addWidget(drums_);
    filter_row->addSpacing(12);
    filter_row->addWidget(audio_);
    filter_row->addWidget(dynamics_);
    filter_row->addSpacing(12);
    filter_row->addWidget(label_for(difficulty_, QStringLiteral("Difficulty"), this));
    filter_row->addWidget(difficulty_);
    filter_row->addSpacing(12);
    filter_row->addWidget(label_for(type_, QStringLiteral("Type"), this));
    filter_row->addWidget(type_);
    filter_row->addStretch(1);
    layout->addLayout(filter_row);

    view_->setModel(model_);
    view_->setAccessibleName(QStringLiteral("Songs"));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSortingEnabled(true);
    view_->sortByColumn(static_cast<int>(SongColumn::title), Qt::AscendingOrder);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->setWordWrap(false);
    view_->setTabKeyNavigation(false); // Tab leaves the table, as everywhere else
    const int w = view_->fontMetrics().averageCharWidth();
    for (const auto& [column, chars] :
         {std::pair{SongColumn::title, 24}, {SongColumn::artist, 18}, {SongColumn::album, 14},
          {SongColumn::genre, 8}, {SongColumn::year, 5}, {SongColumn::charter, 13},
          {SongColumn::length, 6}, {SongColumn::tempo, 10}, {SongColumn::notes, 6},
          {SongColumn::difficulties, 16}, {SongColumn::chart_type, 13}, {SongColumn::best, 9},
          {SongColumn::played, 7}, {SongColumn::last_played, 18}, {SongColumn::dynamics, 10},
          {SongColumn::audio, 6}, {SongColumn::added, 18}, {SongColumn::folder, 20}}) {
        view_->setColumnWidth(static_cast<int>(column), chars * w + 12);
    }
    layout->addWidget(view_, 1);
    layout->addWidget(count_);

    connect(search_, &QLineEdit::textChanged, this, [this] { apply_filter(); });
    for (QComboBox* box : {drums_, difficulty_, type_}) {
        connect(box, &QComboBox::currentIndexChanged, this, [this] { apply_filter(); });
    }
    for (QCheckBox* box : {audio_, dynamics_}) {
        connect(box, &QCheckBox::toggled, this, [this] { apply_filter(); });
    }
    connect(view_, &QTableView::doubleClicked, this, [this] { choose_current(); });
    search_->installEventFilter(this);
    view_->installEventFilter(this);
    setTabOrder(search_, drums_);
    show_count();
}

std::string SongBrowser::current_key() const {
    const QModelIndex at = view_->currentIndex();
    if (!at.isValid() || at.row() >= model_->rowCount()) {
        return {};
    }
    return model_->table().song(static_cast<std::size_t>(at.row())).key;
}

void SongBrowser::select(const std::string& key) {
    if (const auto row = model_->table().row_of(key)) {
        const QModelIndex at = model_->index(static_cast<int>(*row), 0);
        view_->setCurrentIndex(at);
        view_->scrollTo(at);
    } else if (model_->rowCount() > 0) {
        view_->setCurrentIndex(model_->index(0, 0));
    }
}

void SongBrowser::set_songs(std::vector<library::SongRecord> songs) {
    const std::string key = current_key();
    model_->change([&](library::SongTable& t) { t.set_songs(std::move(songs)); });
    select(key);
    show_count();
}

void SongBrowser::set_stats(std::map<std::string, library::PlayStats> stats) {
    const std::string key = current_key();
    model_->change([&](library::SongTable& t) { t.set_stats(std::move(stats)); });
    select(key);
}

void SongBrowser::set_progress(const std::string& text) {
    progress_ = text;
    show_count();
}

void SongBrowser::apply_filter() {
    library::SongFilter filter;
    filter.query = search_->text().toStdString();
    filter.drums = static_cast<library::DrumsFilter>(std::max(0, drums_->currentIndex()));
    filter.audio = audio_->isChecked();
    filter.dynamics = dynamics_->isChecked();
    filter.difficulty = any_is_empty(difficulty_);
    filter.chart_type = any_is_empty(type_);
    const std::string key = current_key();
    model_->change([&](library::SongTable& t) { t.set_filter(std::move(filter)); });
    select(key);
    show_count();
}

void SongBrowser::show_count() {
    const library::SongTable& t = model_->table();
    std::string text = with_thousands(t.size()) + " of " + with_thousands(t.total()) + " songs";
    if (!progress_.empty()) {
        text += " \xE2\x80\x94 " + progress_;
    }
    count_->setText(qs(text));
}

void SongBrowser::choose_current() {
    const std::string key = current_key();
    if (!key.empty() && on_choose) {
        on_choose(key);
    }
}

bool SongBrowser::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        choose_current();
        return true;
    }
    // From the search field the arrows walk the table, so that typing and choosing need no
    // change of focus.
    if (watched == search_ && (key == Qt::Key_Down || key == Qt::Key_Up ||
                               key == Qt::Key_PageDown || key == Qt::Key_PageUp)) {
        QKeyEvent copy(QEvent::KeyPress, key, static_cast<QKeyEvent*>(event)->modifiers());
        view_->setFocus();
        QCoreApplication::sendEvent(view_, &copy);
        search_->setFocus();
        return true;
    }
    return false;
}

} // namespace tarvelo
