#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "trainer/display/canvas.h"

class QPainter;

namespace tarvelo {

// The trainer's drawing area. The views draw into a display list that the next paint event
// renders with QPainter, antialiased, over the background colour.
class CanvasWidget : public QWidget, public Canvas {
    Q_OBJECT

  public:
    explicit CanvasWidget(QWidget* parent = nullptr);

    int width() const override { return QWidget::width(); }
    int height() const override { return QWidget::height(); }
    using QWidget::rect;

    void clear() override;
    void line(double x0, double y0, double x1, double y1, const std::string& color,
              double width) override;
    void rect(double x0, double y0, double x1, double y1, const std::string& fill,
              const std::string& outline, double outline_width) override;
    void oval(double x0, double y0, double x1, double y1, const std::string& fill,
              const std::string& outline, double outline_width) override;
    void text(double x, double y, const std::string& text, const std::string& color,
              TextAnchor anchor) override;
    void image(double x, double y, const std::shared_ptr<const Image>& image) override;

    // Renders the display list over the background; the paint event and benchmarks use it.
    void paint_to(QPainter& painter) const;

    // Called after every size change, the first appearance included.
    std::function<void()> on_resize;
    // A left button press at whole-pixel widget coordinates.
    std::function<void(int, int)> on_left_press;
    // A drag with the right button: where it began, where it is now, and whether it ended.
    std::function<void(int, int, int, int, bool)> on_right_drag;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    enum class Kind { line, rect, oval, text, image };
    struct Item {
        Kind kind = Kind::line;
        QPointF p0, p1; // line ends; text and image point in p0
        QRectF box;     // rectangles and ovals
        QColor fill;    // invalid: none; lines and texts keep their colour here
        QColor outline; // invalid: none
        double width = 0.0;
        QString text;
        TextAnchor anchor = TextAnchor::west;
        std::shared_ptr<const Image> image;
    };
    void add_shape(Kind kind, double x0, double y0, double x1, double y1, const std::string& fill,
                   const std::string& outline, double outline_width);

    std::vector<Item> items_;
    std::optional<QPoint> drag_from_; // where a right-button drag began
    QFont font_;
};

} // namespace tarvelo
