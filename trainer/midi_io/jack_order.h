#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace tarvelo {

// Where the program's two JACK clients meet: MIDI In's client and the built-in synthesizer's
// audio client. JACK runs a client in each cycle after every client that feeds one of its
// ports, so a port of MIDI In's client connected to one of the synthesizer's makes a stroke
// that arrives in a period reach the synthesizer before it renders that period; otherwise the
// order of the two is left to chance. The connection carries nothing. Each client offers its
// port as it opens and withdraws it before it closes; the one offered second is told the
// other's, to connect the two with its own client. From any thread but the cycle's.
class JackOrder {
  public:
    // MIDI In's client: its output port that runs first. The synthesizer's input port when it
    // is offered already.
    std::optional<std::string> offer_first(const std::string& port);
    // The synthesizer's client: its input port that runs after. MIDI In's port when it is
    // offered already.
    std::optional<std::string> offer_then(const std::string& port);
    void withdraw_first();
    void withdraw_then();
    // Whether the full port name is the synthesizer's port, which is no choice of MIDI port.
    bool is_own(const std::string& port) const;

  private:
    mutable std::mutex mutex_;
    std::string first_; // empty: not offered
    std::string then_;
};

} // namespace tarvelo
