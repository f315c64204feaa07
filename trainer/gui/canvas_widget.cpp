#include "trainer/gui/canvas_widget.h"

#include <cmath>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>

#include "trainer/display/qt_image.h"

namespace tarvelo {

namespace {

const QColor BACKGROUND(0x0b, 0x12, 0x20);

QColor to_color(const std::string& name) {
    if (name.empty()) {
        return {};
    }
    return QColor::fromString(QLatin1StringView(name.data(), static_cast<qsizetype>(name.size())));
}

// "Segoe UI" 9 pt where it is installed, else the platform's sans-serif at the same size.
QFont canvas_font() {
    const QString family = QStringLiteral("Segoe UI");
    if (QFontDatabase::hasFamily(family)) {
        return QFont(family, 9);
    }
    QFont font;
    font.setStyleHint(QFont::SansSerif);
    font.setFamily(font.defaultFamily());
    font.setPointSize(9);
    return font;
}

void set_outline(QPainter& painter, const QColor& color, double width) {
    if (color.isValid() && width > 0.0) {
        QPen pen(color, width);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
    } else {
        painter.setPen(Qt::NoPen);
    }
}

// A rectangle filled, then outlined by a pen centred on its edges. The outline is filled as
// four bands instead of stroked: the same pixels, and antialiased strokes of long edges cost
// the raster engine many times more than fills.
void paint_rect(QPainter& painter, const QRectF& box, const QColor& fill, const QColor& outline,
                double width) {
    if (fill.isValid()) {
        painter.fillRect(box, fill);
    }
    if (!outline.isValid() || width <= 0.0) {
        return;
    }
    const double half = width / 2.0;
    const QRectF outer = box.adjusted(-half, -half, half, half);
    const QRectF inner = box.adjusted(half, half, -half, -half);
    if (inner.width() <= 0.0 || inner.height() <= 0.0) {
        painter.fillRect(outer, outline);
        return;
    }
    painter.fillRect(QRectF(outer.left(), outer.top(), outer.width(), width), outline);
    painter.fillRect(QRectF(outer.left(), inner.bottom(), outer.width(), width), outline);
    painter.fillRect(QRectF(outer.left(), inner.top(), width, inner.height()), outline);
    painter.fillRect(QRectF(inner.right(), inner.top(), width, inner.height()), outline);
}

void set_fill(QPainter& painter, const QColor& color) {
    if (color.isValid()) {
        painter.setBrush(color);
    } else {
        painter.setBrush(Qt::NoBrush);
    }
}

} // namespace

CanvasWidget::CanvasWidget(QWidget* parent) : QWidget(parent), font_(canvas_font()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, BACKGROUND);
    setPalette(pal);
}

void CanvasWidget::clear() {
    items_.clear();
    // Every repaint starts here; asking for a paint now lets repaints outside the frame tick
    // (resize, view change, a click) show at once.
    update();
}

void CanvasWidget::line(double x0, double y0, double x1, double y1, const std::string& color,
                        double width) {
    Item item;
    item.kind = Kind::line;
    item.p0 = {x0, y0};
    item.p1 = {x1, y1};
    item.fill = to_color(color);
    item.width = width;
    items_.push_back(std::move(item));
}

void CanvasWidget::add_shape(Kind kind, double x0, double y0, double x1, double y1,
                             const std::string& fill, const std::string& outline,
                             double outline_width) {
    Item item;
    item.kind = kind;
    item.box = QRectF(QPointF(x0, y0), QPointF(x1, y1)).normalized();
    item.fill = to_color(fill);
    item.outline = to_color(outline);
    item.width = outline_width;
    items_.push_back(std::move(item));
}

void CanvasWidget::rect(double x0, double y0, double x1, double y1, const std::string& fill,
                        const std::string& outline, double outline_width) {
    add_shape(Kind::rect, x0, y0, x1, y1, fill, outline, outline_width);
}

void CanvasWidget::oval(double x0, double y0, double x1, double y1, const std::string& fill,
                        const std::string& outline, double outline_width) {
    add_shape(Kind::oval, x0, y0, x1, y1, fill, outline, outline_width);
}

void CanvasWidget::text(double x, double y, const std::string& text, const std::string& color,
                        TextAnchor anchor) {
    Item item;
    item.kind = Kind::text;
    item.p0 = {x, y};
    item.fill = to_color(color);
    item.text = QString::fromStdString(text);
    item.anchor = anchor;
    items_.push_back(std::move(item));
}

void CanvasWidget::image(double x, double y, const std::shared_ptr<const Image>& image) {
    Item item;
    item.kind = Kind::image;
    item.p0 = {x, y};
    item.image = image;
    items_.push_back(std::move(item));
}

void CanvasWidget::paint_to(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0.0, 0.0, width(), height()), BACKGROUND);
    painter.setFont(font_);
    const QFontMetricsF metrics(font_, painter.device());
    // The text's box is ascent + descent high; centring it on the point puts the baseline here.
    const double baseline_shift = (metrics.ascent() - metrics.descent()) / 2.0;

    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        switch (item.kind) {
        case Kind::line: {
            if (!item.fill.isValid()) {
                break;
            }
            QPen pen(item.fill, item.width);
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(item.p0, item.p1);
            break;
        }
        case Kind::rect:
            paint_rect(painter, item.box, item.fill, item.outline, item.width);
            break;
        case Kind::oval: {
            // The views draw each note as a disc and then a ring of the same box; one call
            // fills and strokes alike, for a good part less work.
            const Item* ring = i + 1 < items_.size() ? &items_[i + 1] : nullptr;
            if (ring != nullptr && ring->kind == Kind::oval && ring->box == item.box &&
                !ring->fill.isValid() && (!item.outline.isValid() || item.width <= 0.0)) {
                set_outline(painter, ring->outline, ring->width);
                set_fill(painter, item.fill);
                ++i;
            } else {
                set_outline(painter, item.outline, item.width);
                set_fill(painter, item.fill);
            }
            painter.drawEllipse(item.box);
            break;
        }
        case Kind::text: {
            painter.setPen(item.fill.isValid() ? item.fill : QColor(Qt::black));
            double x = item.p0.x();
            if (item.anchor == TextAnchor::center) {
                x -= metrics.horizontalAdvance(item.text) / 2.0;
            }
            painter.drawText(QPointF(x, item.p0.y() + baseline_shift), item.text);
            break;
        }
        case Kind::image: {
            const auto* qt_image = dynamic_cast<const QtImage*>(item.image.get());
            if (qt_image == nullptr) {
                break;
            }
            const QImage& img = qt_image->image();
            painter.drawImage(
                QPointF(item.p0.x() - img.width() / 2.0, item.p0.y() - img.height() / 2.0), img);
            break;
        }
        }
    }
}

void CanvasWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint_to(painter);
}

void CanvasWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (on_resize) {
        on_resize();
    }
}

namespace {

QPoint whole_pixels(const QMouseEvent* event) {
    const QPointF pos = event->position();
    return {static_cast<int>(std::floor(pos.x())), static_cast<int>(std::floor(pos.y()))};
}

} // namespace

void CanvasWidget::mousePressEvent(QMouseEvent* event) {
    const QPoint at = whole_pixels(event);
    if (event->button() == Qt::RightButton) {
        drag_from_ = at;
        if (on_right_drag) {
            on_right_drag(at.x(), at.y(), at.x(), at.y(), false);
        }
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (on_left_press) {
        on_left_press(at.x(), at.y());
    }
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event) {
    if (drag_from_ && (event->buttons() & Qt::RightButton) && on_right_drag) {
        const QPoint at = whole_pixels(event);
        on_right_drag(drag_from_->x(), drag_from_->y(), at.x(), at.y(), false);
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (drag_from_ && event->button() == Qt::RightButton) {
        const QPoint from = *drag_from_;
        drag_from_.reset();
        if (on_right_drag) {
            const QPoint at = whole_pixels(event);
            on_right_drag(from.x(), from.y(), at.x(), at.y(), true);
        }
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace tarvelo
