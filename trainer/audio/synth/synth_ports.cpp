#include "trainer/audio/synth/synth_ports.h"

#include "common/midi/gm_drums.h"
#include "trainer/midi_io/port_names.h"

namespace tarvelo {

namespace {

// "Tarvelo Synth" while it is open: a use of the engine, released on close.
class SynthOutputPort final : public OutputPort {
  public:
    explicit SynthOutputPort(SynthEngine& engine) : engine_(engine) { engine_.acquire(); }
    ~SynthOutputPort() override { close(); }
    SynthOutputPort(const SynthOutputPort&) = delete;
    SynthOutputPort& operator=(const SynthOutputPort&) = delete;

    std::string description() const override { return BUILT_IN_SYNTH_NAME; }
    void send(const midi::Message& msg) override {
        sound([&msg](Synth& synth) { synth.play_now(msg); });
    }
    void send_at(const midi::Message& msg, double due) override {
        sound([&msg, due](Synth& synth) { synth.schedule(msg, due); });
    }
    void send_click_at(const midi::Message& msg, double due) override {
        // The click's sound holds its own end: a note-off means nothing to it.
        if (msg.is_note_on() && msg.velocity() > 0) {
            sound([&msg, due](Synth& synth) {
                synth.click(static_cast<std::uint8_t>(msg.velocity()), due);
            });
        }
    }
    void close() override {
        if (open_) {
            open_ = false;
            engine_.release();
        }
    }

  private:
    template <typename F> void sound(F&& hand_over) {
        if (!open_ || !engine_.with_synth(hand_over)) {
            throw PortError("Tarvelo Synth does not sound");
        }
    }

    SynthEngine& engine_;
    bool open_ = true;
};

} // namespace

std::vector<std::string> SynthPorts::output_names() {
    std::vector<std::string> names = system_.output_names();
    names.push_back(BUILT_IN_SYNTH_NAME);
    return names;
}

std::unique_ptr<OutputPort> SynthPorts::open_output(const std::string& name) {
    if (name != BUILT_IN_SYNTH_NAME) {
        return system_.open_output(name);
    }
    try {
        return std::make_unique<SynthOutputPort>(engine_);
    } catch (const SynthError& e) {
        throw PortError(e.what());
    }
}

} // namespace tarvelo
