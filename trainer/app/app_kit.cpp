#include <utility>

#include "trainer/app/app.h"
#include "trainer/settings/kit_store.h"

namespace tarvelo {

void App::load_kits() {
    // A damaged kit file is kept aside by the store, with its console line; the defaults read
    // the strokes then, which is how the trainer reads them without a kit file.
    kit_store_.emplace(kit_file_path(env_.dirs.config_dir),
                       [this](const std::string& line) { env_.host.console(line); });
    kit_book_ = load_kit_book(*kit_store_);
    rig_.kit.processor.set_kit(kit_map());
}

void App::change_kits(KitBook book) {
    kit_book_ = std::move(book);
    rig_.kit.processor.set_kit(kit_map());
    save_kit_book(*kit_store_, kit_book_);
}

void App::show_kit_window(bool open) {
    rig_.kit.processor.set_window_open(open);
}

} // namespace tarvelo
