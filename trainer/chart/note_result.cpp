#include <algorithm>
#include <array>
#include <deque>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>

#include "trainer/chart/chart.h"

namespace tarvelo {

namespace {

// The grades, by code; code 0 is the empty text.
constexpr std::array<std::string_view, 5> GRADES = {"", "Perfect", "Great", "Good", "Miss"};

// Every text by code: the grades first, then any other text the first time it is set. Entries
// are never removed or moved, so a text handed out stays valid.
class ResultTexts {
  public:
    std::uint8_t code_of(std::string_view text) {
        if (const auto grade = std::find(GRADES.begin(), GRADES.end(), text);
            grade != GRADES.end()) {
            return static_cast<std::uint8_t>(grade - GRADES.begin());
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto it = std::find(texts_.begin(), texts_.end(), text);
        if (it != texts_.end()) {
            return static_cast<std::uint8_t>(it - texts_.begin());
        }
        if (texts_.size() > 255) {
            throw std::length_error("too many distinct note results");
        }
        texts_.emplace_back(text);
        return static_cast<std::uint8_t>(texts_.size() - 1);
    }

    std::string_view text_of(std::uint8_t code) {
        if (code < GRADES.size()) {
            return GRADES[code];
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        return texts_[code];
    }

  private:
    std::mutex mutex_;
    std::deque<std::string> texts_{GRADES.begin(), GRADES.end()};
};

ResultTexts& texts() {
    static ResultTexts instance;
    return instance;
}

} // namespace

NoteResult& NoteResult::operator=(std::string_view text) {
    code_ = texts().code_of(text);
    return *this;
}

std::string_view NoteResult::text() const {
    return texts().text_of(code_);
}

std::ostream& operator<<(std::ostream& out, const NoteResult& r) {
    return out << r.text();
}

} // namespace tarvelo
