#include "trainer/gui/text_spin_box.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarvelo {

TextSpinBox::TextSpinBox(const BoundString& shown, double min, double max, double step,
                         int decimals, QWidget* parent)
    : QAbstractSpinBox(parent), shown_(shown), min_(min), max_(max), step_(step),
      decimals_(decimals) {
    setKeyboardTracking(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    lineEdit()->setText(QString::fromStdString(shown_.get()));
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (on_text) {
            on_text(text.toStdString());
        }
    });
    listener_id_ = shown_.on_change([this](const std::string& text) {
        const QString q = QString::fromStdString(text);
        if (lineEdit()->text() != q) {
            lineEdit()->setText(q);
        }
    });
}

TextSpinBox::~TextSpinBox() {
    shown_.off(listener_id_);
}

void TextSpinBox::set_width_chars(int chars) {
    const QFontMetrics fm(font());
    const int text_w = fm.horizontalAdvance(QLatin1Char('0')) * chars;
    setFixedWidth(text_w + 36); // room for the frame and the arrows
}

void TextSpinBox::stepBy(int steps) {
    double v = min_;
    if (decimals_ == 0) {
        if (const auto n = parse_whole_number(shown_.get()); n && !n->clamped) {
            v = static_cast<double>(n->value);
        }
    } else if (auto d = parse_decimal(shown_.get())) {
        v = *d;
    }
    v = std::clamp(v + steps * step_, min_, max_);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals_, v);
    if (on_step) {
        on_step(buf);
    }
}

QValidator::State TextSpinBox::validate(QString& input, int&) const {
    if (!numeric_only_) {
        return QValidator::Acceptable;
    }
    // While typing a number: an optional sign, digits, one point, digits.
    static const QRegularExpression partial(QStringLiteral(R"(^\s*[+-]?\d*(\.\d*)?\s*$)"));
    return partial.match(input).hasMatch() ? QValidator::Acceptable : QValidator::Invalid;
}

} // namespace tarvelo
