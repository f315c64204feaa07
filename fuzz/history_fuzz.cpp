// Any bytes as a history file. The reader reads or refuses it and leaves it as it was; the
// trainer opens it, migrates it or moves it aside, and always ends up with a history it can
// record into.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "trainer/practice/history_db.h"

namespace {

namespace fs = std::filesystem;

void require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// A folder of this run's own, made for each input and removed after it (the fuzzer may end
// without running destructors).
const fs::path& work_dir() {
    static const fs::path dir = [] {
        std::random_device rd;
        return fs::temp_directory_path() / ("history-fuzz-" + std::to_string(rd()));
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tarvelo::HistoryDb;
    fs::create_directories(work_dir());
    const fs::path file = work_dir() / "Tarvelo-history.sqlite";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const std::vector<std::uint8_t> before = tarvelo::read_file_bytes(file);

    try {
        HistoryDb reader = HistoryDb::open_read_only(file);
        reader.results();
        reader.songs();
    } catch (const tarvelo::HistoryError&) {
    }
    require(tarvelo::read_file_bytes(file) == before);

    {
        HistoryDb trainer(file, {});
        require(trainer.enabled());
        tarvelo::PlayResult r;
        r.song = "fuzz.mid";
        r.lanes = {{"Kick", {1, 2.0, 3.0, {}}}};
        trainer.record(r);
        trainer.results();
        trainer.set_preference("correction_ms", "40");
        trainer.preference("correction_ms");
    }
    fs::remove_all(work_dir());
    return 0;
}
