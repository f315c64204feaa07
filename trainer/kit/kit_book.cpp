#include "trainer/kit/kit_book.h"

#include <algorithm>
#include <utility>

namespace tarvelo {

KitBook::KitBook() : kits_{NamedKit{std::string(FIRST_KIT_NAME), KitMap()}} {}

KitBook::KitBook(std::vector<NamedKit> kits, std::string_view active) {
    for (NamedKit& kit : kits) {
        if (!kit.name.empty() && index_of(kit.name) < 0) {
            kits_.push_back(std::move(kit));
        }
    }
    if (kits_.empty()) {
        *this = KitBook();
        return;
    }
    select(active);
}

std::ptrdiff_t KitBook::index_of(std::string_view name) const {
    const auto it = std::find_if(kits_.begin(), kits_.end(),
                                 [name](const NamedKit& k) { return k.name == name; });
    return it == kits_.end() ? -1 : it - kits_.begin();
}

bool KitBook::select(std::string_view name) {
    const std::ptrdiff_t i = index_of(name);
    if (i < 0) {
        return false;
    }
    active_ = static_cast<std::size_t>(i);
    return true;
}

bool KitBook::add(std::string name, const KitMap& map) {
    if (name.empty() || index_of(name) >= 0) {
        return false;
    }
    kits_.push_back(NamedKit{std::move(name), map});
    return true;
}

bool KitBook::rename(std::string_view from, std::string to) {
    const std::ptrdiff_t i = index_of(from);
    if (i < 0 || to.empty() || index_of(to) >= 0) {
        return false;
    }
    kits_[static_cast<std::size_t>(i)].name = std::move(to);
    return true;
}

bool KitBook::remove(std::string_view name) {
    const std::ptrdiff_t i = index_of(name);
    if (i < 0 || kits_.size() == 1) {
        return false;
    }
    const auto at = static_cast<std::size_t>(i);
    kits_.erase(kits_.begin() + i);
    if (active_ == at) {
        active_ = 0;
    } else if (active_ > at) {
        --active_;
    }
    return true;
}

} // namespace tarvelo
