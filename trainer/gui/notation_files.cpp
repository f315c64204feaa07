/*
 * Turns a loaded chart into a printable PDF or a MusicXML file and puts both into a menu. Each
 * writer builds its own score from the chart; the PDF path then lays it out as a sheet, draws
 * every page on an off-screen canvas and paints that to the PDF. The menu entries share one save
 * routine that asks for a file name and calls the writer it was given. The writers report failure
 * by throwing, and the save routine turns that into a message box.
 */
#include "trainer/gui/notation_files.h"

#include <exception>
#include <fstream>
#include <stdexcept>

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QMenu>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "common/file_io.h"
#include "common/text.h"
#include "trainer/app/app.h"
#include "trainer/display/staff_painter.h"
#include "trainer/gui/canvas_widget.h"
#include "trainer/gui/chart_menus.h"
#include "trainer/notation/musicxml_writer.h"
#include "trainer/notation/score.h"
#include "trainer/notation/sheet.h"

namespace tarvelo {

namespace {

// Screen pixels on paper: the sheet is laid out in the view's sizes, and the canvas's 9-point
// text keeps its size against the staff.
constexpr int PDF_DPI = 96;
// The first page's texts end at 58 (the second line starts at 40 and is 18 high), which leaves 18
// of these 76 units free above the music.
constexpr double TITLE_ROOM = 76.0;
// The page number takes the lowest 18 units, so 10 stay free between it and the music.
constexpr double FOOTER_ROOM = 28.0;
const std::string WHITE = "#ffffff";

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Draws straight on the page in the sheet's coordinates; page counts from 0, so page 0 of a 3-page
// sheet reads "Page 1 of 3".
void paint_page_texts(QPainter& painter, const notation::Sheet& sheet, int page,
                      const std::string& title) {
    const QRectF area(0.0, 0.0, sheet.width, sheet.height);
    painter.setPen(QColor(0x11, 0x18, 0x27));
    QFont font = painter.font();
    if (page == 0) {
        QFont big = font;
        big.setPointSizeF(18.0);
        big.setBold(true);
        painter.setFont(big);
        painter.drawText(QRectF(0.0, 0.0, area.width(), 36.0), Qt::AlignHCenter | Qt::AlignBottom,
                         qs(title));
        // Goes back to the painter's own font, or the second line and the page number would also
        // come out bold at 18 points.
        painter.setFont(font);
        painter.drawText(QRectF(0.0, 40.0, area.width(), 18.0), Qt::AlignHCenter | Qt::AlignTop,
                         QStringLiteral("Drums"));
    } else {
        painter.setPen(QColor(0x6b, 0x72, 0x80));
        painter.drawText(QRectF(0.0, 0.0, area.width(), 18.0), Qt::AlignRight | Qt::AlignTop,
                         qs(title));
    }
    painter.setPen(QColor(0x6b, 0x72, 0x80));
    painter.drawText(QRectF(0.0, area.height() - 18.0, area.width(), 18.0),
                     Qt::AlignHCenter | Qt::AlignBottom,
                     QStringLiteral("Page %1 of %2").arg(page + 1).arg(sheet.pages));
}

} // namespace

void write_notation_pdf(const std::filesystem::path& out, const MidiChart& chart,
                        const std::string& title) {
    // Built before the PDF writer exists, so an exception from here leaves the chosen path
    // untouched.
    notation::Score score = notation::build_score(chart);
    QPdfWriter writer(qs(path_to_utf8(out)));
    // Resolution and page layout must be set before width() and height() are read for the sheet.
    // A4 less 12 mm on each side is 186 by 273 mm, at 96 dots per inch about 703 by 1032 units.
    writer.setResolution(PDF_DPI);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(12.0, 12.0, 12.0, 12.0), QPageLayout::Millimeter));
    writer.setTitle(qs(title));
    writer.setCreator(QStringLiteral("Tarvelo trainer"));
    notation::SheetStyle style;
    // The page layout already keeps 12 mm free at each edge, so the sheet adds no side margin of
    // its own.
    style.margin = 0.0;
    style.top = TITLE_ROOM;
    style.bottom = FOOTER_ROOM;
    const notation::Sheet sheet =
        notation::lay_out_sheet(std::move(score), writer.width(), writer.height(), style);
    QPainter painter;
    if (!painter.begin(&writer)) {
        throw std::runtime_error("Cannot write " + path_to_utf8(out));
    }
    CanvasWidget canvas;
    canvas.resize(sheet.width, sheet.height);
    for (int page = 0; page < sheet.pages; ++page) {
        // The writer starts on its first page by itself; a newPage() for page 0 would put a blank
        // page in front.
        if (page > 0) {
            writer.newPage();
        }
        // One canvas serves all pages, so the previous page's drawing has to go first.
        canvas.clear();
        canvas.rect(0.0, 0.0, sheet.width, sheet.height, WHITE, "", 0.0);
        draw_sheet_page(canvas, sheet, page, StaffColors{});
        canvas.paint_to(painter);
        // Comes after the canvas, whose white rectangle covers the whole page and would hide these
        // texts.
        paint_page_texts(painter, sheet, page, title);
    }
    if (!painter.end()) {
        throw std::runtime_error("Cannot write " + path_to_utf8(out));
    }
}

void write_notation_musicxml(const std::filesystem::path& out, const MidiChart& chart,
                             const std::string& title) {
    const notation::Score score = notation::build_score(chart);
    std::ofstream file(out, std::ios::binary);
    if (file) {
        notation::write_musicxml(file, score, title);
    }
    // A stream that failed to open stays failed through flush(), so this one check covers opening,
    // writing and flushing.
    if (!file.flush()) {
        throw std::runtime_error("Cannot write " + path_to_utf8(out));
    }
}

// The extension is compared in lower case: "Beat.v2.MID" gives "Beat.v2". A folder called "Vol. 2"
// has the apparent extension ". 2", which is not in the list, so its key comes back whole.
std::string notation_title(const std::string& song_key) {
    const std::filesystem::path path = path_from_utf8(song_key);
    const std::string ext = ascii_lower(path_to_utf8(path.extension()));
    for (const char* known : {".mid", ".midi", ".kar", ".rmi", ".xml", ".musicxml", ".mxl"}) {
        if (ext == known) {
            return path_to_utf8(path.stem());
        }
    }
    return song_key;
}

namespace {

// Asks where to write the loaded song's notation and writes it there; a failure shows why.
template <class Write>
void save_notation(App& app, QWidget* parent, const QString& caption, const QString& suffix,
                   const QString& filter, Write write) {
    const std::optional<MidiChart>& chart = app.song().chart;
    if (!chart) {
        QMessageBox::information(parent, caption, QStringLiteral("Load a song first."));
        return;
    }
    const std::string title = notation_title(app.song().loaded_song);
    const QString suggested = QDir::home().filePath(qs(title) + suffix);
    const QString chosen = QFileDialog::getSaveFileName(parent, caption, suggested, filter);
    // An empty name means the user cancelled, and nothing is written.
    if (chosen.isEmpty()) {
        return;
    }
    // Caught here because an exception must not leave a slot and pass through Qt's event loop.
    try {
        write(path_from_utf8(chosen.toStdString()), *chart, title);
    } catch (const std::exception& e) {
        QMessageBox::critical(parent, caption, qs(e.what()));
    }
}

} // namespace

// The handlers hold app by reference and live as long as the menu, so app must outlive the menu.
void add_notation_entries(QMenu* menu, App& app, QWidget* parent) {
    add_switch_entry(menu, QStringLiteral("Notation"), app.fields().notation_view,
                     [&app](bool on) { app.switch_notation_view(on); });
    menu->addSeparator();
    QAction* print = menu->addAction(QString::fromUtf8("Print notation\xE2\x80\xA6"));
    QObject::connect(print, &QAction::triggered, menu, [&app, parent] {
        save_notation(app, parent, QStringLiteral("Print notation"), QStringLiteral(".pdf"),
                      QStringLiteral("PDF files (*.pdf)"), write_notation_pdf);
    });
    QAction* musicxml = menu->addAction(QString::fromUtf8("Export MusicXML\xE2\x80\xA6"));
    QObject::connect(musicxml, &QAction::triggered, menu, [&app, parent] {
        save_notation(app, parent, QStringLiteral("Export MusicXML"), QStringLiteral(".musicxml"),
                      QStringLiteral("MusicXML files (*.musicxml *.xml)"), write_notation_musicxml);
    });
}

} // namespace tarvelo
