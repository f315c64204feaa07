#pragma once

#include "trainer/kit/kit_book.h"
#include "trainer/kit/kit_file.h"
#include "trainer/settings/json_store.h"

namespace tarvelo {

// The kits as kept by the store of the kit file (kit_file_path): read forgivingly, written whole.
inline KitBook load_kit_book(const JsonStore& store) {
    return kit_book_from_json(store.data());
}
inline void save_kit_book(JsonStore& store, const KitBook& book) {
    store.replace(kit_book_to_json(book));
}

} // namespace tarvelo
