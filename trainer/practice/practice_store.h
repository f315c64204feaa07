#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "trainer/practice/play_result.h"

namespace tarvelo {

// Where the trainer keeps what practice leaves behind: the recorded results, the preferences
// that stay out of the settings file (the stroke latency correction) and settings kept per song
// (the loop). The history database serves it; tests keep it in memory.
class PracticeStore {
  public:
    virtual ~PracticeStore() = default;

    // Stores a result; the new row id, or 0 where nothing was stored.
    virtual std::int64_t record(const PlayResult& result) = 0;

    // The song's last `count` results, newest first, with their bars; none where the store
    // keeps no results to read.
    virtual std::vector<PlayResult> recent_results(const std::string& /*song*/, int /*count*/) {
        return {};
    }

    virtual std::optional<std::string> preference(const std::string& key) = 0;
    virtual void set_preference(const std::string& key, const std::string& value) = 0;

    // Per-song settings; a value is JSON text.
    virtual std::optional<std::string> song_setting(const std::string& song,
                                                    const std::string& key) = 0;
    virtual void set_song_setting(const std::string& song, const std::string& key,
                                  const std::string& json_value) = 0;
};

} // namespace tarvelo
