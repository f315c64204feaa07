#pragma once

#include <QAbstractSpinBox>
#include <functional>

#include "trainer/base/bound.h"

namespace tarvelo {

// A spin box whose content is free text kept in step with a BoundString it shows: a typed value
// goes to on_text as typed (also outside the arrow range, or text that is no number), while each
// arrow step moves the shown number within [min, max] by step and hands the new text to on_step.
// The owner of the value writes it; the box follows.
class TextSpinBox : public QAbstractSpinBox {
    Q_OBJECT
  public:
    // decimals: digits after the point in the stepped text (0 for whole numbers).
    TextSpinBox(const BoundString& shown, double min, double max, double step, int decimals,
                QWidget* parent = nullptr);
    ~TextSpinBox() override;

    // Width in characters, as the toolkit's spin boxes take it.
    void set_width_chars(int chars);
    // Refuse text that cannot become a number while typing.
    void set_numeric_only(bool on) { numeric_only_ = on; }

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString&) const override {}

    std::function<void(const std::string& text)> on_text;
    std::function<void(const std::string& text)> on_step;

    // The editable line, for tests that type into it.
    QLineEdit* line_edit() const { return lineEdit(); }

  protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

  private:
    const BoundString& shown_;
    double min_, max_, step_;
    int decimals_;
    bool numeric_only_ = false;
    int listener_id_ = 0;
};

} // namespace tarvelo
