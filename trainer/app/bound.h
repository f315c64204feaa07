#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvelo {

// A value kept in step with a widget. The core writes with set(), which tells the widget;
// the widget writes with set_from_widget(), which does not echo back.
template <class T>
class Bound {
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
    int on_change(std::function<void(const T&)> fn) {
        listeners_.emplace_back(++last_id_, std::move(fn));
        return last_id_;
    }
    void off(int id) {
        std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
    }

private:
    T value_{};
    int last_id_ = 0;
    std::vector<std::pair<int, std::function<void(const T&)>>> listeners_;
};

using BoundString = Bound<std::string>;
using BoundFlag = Bound<bool>;

// Whole number held as the widget's text: reading fails while the text is no whole number.
std::optional<long long> parse_whole_number(const std::string& text);
// Decimal number held as text: reading fails while the text is no number.
std::optional<double> parse_decimal(const std::string& text);
// Shortest text of a double that reads back exactly, always with a point or exponent.
std::string format_decimal(double v);

class BoundInt {
public:
    BoundInt() = default;
    explicit BoundInt(long long v) : text_(std::to_string(v)) {}

    std::optional<long long> get() const { return parse_whole_number(text_.get()); }
    void set(long long v) { text_.set(std::to_string(v)); }
    const std::string& text() const { return text_.get(); }
    void set_text(std::string t) { text_.set(std::move(t)); }
    BoundString& bound_text() { return text_; }

private:
    BoundString text_{"0"};
};

class BoundDouble {
public:
    BoundDouble() = default;
    explicit BoundDouble(double v) : text_(format_decimal(v)) {}

    std::optional<double> get() const { return parse_decimal(text_.get()); }
    void set(double v) { text_.set(format_decimal(v)); }
    const std::string& text() const { return text_.get(); }
    void set_text(std::string t) { text_.set(std::move(t)); }
    BoundString& bound_text() { return text_; }

private:
    BoundString text_{"0.0"};
};

} // namespace tarvelo
