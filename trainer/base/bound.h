#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"

namespace tarvelo {

// A value kept in step with a widget. The core writes with set(), which tells the widget;
// the widget writes with set_from_widget(), which does not echo back.
template <class T> class Bound {
  public:
    Bound() = default;
    explicit Bound(T v) : value_(std::move(v)) {}

    const T& get() const { return value_; }
    void set(T v) {
        value_ = std::move(v);
        // A listener may remove itself or others while being told.
        const auto listeners = listeners_;
        for (const auto& [id, fn] : listeners) {
            fn(value_);
        }
    }
    void set_from_widget(T v) { value_ = std::move(v); }
    // Returns an id for off(); a widget that goes away before the value must call off().
    // Listening changes nothing of the value, so a read-only view can be listened to.
    int on_change(std::function<void(const T&)> fn) const {
        listeners_.emplace_back(++last_id_, std::move(fn));
        return last_id_;
    }
    void off(int id) const {
        std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
    }

  private:
    T value_{};
    mutable int last_id_ = 0;
    mutable std::vector<std::pair<int, std::function<void(const T&)>>> listeners_;
};

using BoundString = Bound<std::string>;
using BoundFlag = Bound<bool>;

// A whole number held as the widget's text: reading fails while the text is no whole number
// (a number beyond long long included).
class BoundInt {
  public:
    BoundInt() = default;
    explicit BoundInt(long long v) : text_(std::to_string(v)) {}

    std::optional<long long> get() const {
        const auto number = parse_whole_number(text_.get());
        if (!number || number->clamped) {
            return std::nullopt;
        }
        return number->value;
    }
    void set(long long v) { text_.set(std::to_string(v)); }
    const std::string& text() const { return text_.get(); }
    void set_text(std::string t) { text_.set(std::move(t)); }
    const BoundString& bound_text() const { return text_; }

  private:
    BoundString text_{"0"};
};

// A decimal number held as the widget's text: reading fails while the text is no number.
class BoundDouble {
  public:
    BoundDouble() = default;
    explicit BoundDouble(double v) : text_(format_decimal(v)) {}

    std::optional<double> get() const { return parse_decimal(text_.get()); }
    void set(double v) { text_.set(format_decimal(v)); }
    const std::string& text() const { return text_.get(); }
    void set_text(std::string t) { text_.set(std::move(t)); }
    const BoundString& bound_text() const { return text_; }

  private:
    BoundString text_{"0.0"};
};

} // namespace tarvelo
