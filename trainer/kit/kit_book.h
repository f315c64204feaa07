#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "trainer/kit/kit_map.h"

namespace tarvelo {

// The name of the kit a drummer starts with.
inline constexpr std::string_view FIRST_KIT_NAME = "My kit";

struct NamedKit {
    std::string name;
    KitMap map;
    friend bool operator==(const NamedKit&, const NamedKit&) = default;
};

// The drummer's kits (one at home, one in the rehearsal room), one of them in use. Never
// empty; every name is non-empty and used once.
class KitBook {
  public:
    // One kit, FIRST_KIT_NAME, with the General MIDI map.
    KitBook();
    // The kits with a usable name (the first of a repeated name wins) and the one named active
    // in use, else the first; with no usable kit at all, the one kit of KitBook().
    KitBook(std::vector<NamedKit> kits, std::string_view active);

    const std::vector<NamedKit>& kits() const { return kits_; }
    std::size_t active_index() const { return active_; }
    const NamedKit& active() const { return kits_[active_]; }
    KitMap& active_map() { return kits_[active_].map; }

    // Each false, changing nothing, where the name is empty, taken or unknown.
    bool select(std::string_view name);
    bool add(std::string name, const KitMap& map = KitMap());
    bool rename(std::string_view from, std::string to);
    // The last kit stays; removing the one in use puts the first in use.
    bool remove(std::string_view name);

    friend bool operator==(const KitBook&, const KitBook&) = default;

  private:
    std::ptrdiff_t index_of(std::string_view name) const;

    std::vector<NamedKit> kits_;
    std::size_t active_ = 0;
};

} // namespace tarvelo
