#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvelo {

// One block of a stream's frames on their way from the reader thread to the audio thread.
struct StreamBlock {
    std::uint64_t stream = 0; // which stream the frames belong to
    std::int64_t first = 0;   // the stream's frame index of the block's first frame
    int frames = 0;
    int channels = 2;        // 2: the whole mix; 4: the drums' left and right, then the rest's
    bool last = false;       // the stream holds only silence after this block
    std::vector<float> data; // frames x channels, interleaved; sized once
};

// A fixed ring of blocks between one writer thread and one reader thread, without locks: the
// writer fills the block at the head and publishes it, the reader takes the one at the tail.
// Neither side allocates after construction, so the audio thread may read it.
class BlockRing {
  public:
    BlockRing(std::size_t blocks, int frames_per_block, int channels) : blocks_(blocks) {
        for (StreamBlock& block : blocks_) {
            block.data.resize(static_cast<std::size_t>(frames_per_block * channels));
        }
    }

    // Writer: the block to fill next, or nullptr while the ring is full.
    StreamBlock* writable() {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) == blocks_.size()) {
            return nullptr;
        }
        return &blocks_[head % blocks_.size()];
    }
    // Writer: hands the block from writable() over to the reader.
    void publish() {
        head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    // Reader: the oldest block not yet released, or nullptr while the ring is empty.
    const StreamBlock* readable() const {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) {
            return nullptr;
        }
        return &blocks_[tail % blocks_.size()];
    }
    // Reader: gives the block from readable() back to the writer.
    void release() {
        tail_.store(tail_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    std::size_t capacity() const { return blocks_.size(); }

  private:
    std::vector<StreamBlock> blocks_;
    std::atomic<std::size_t> head_{0}; // blocks published, written by the writer only
    std::atomic<std::size_t> tail_{0}; // blocks released, written by the reader only
};

} // namespace tarvelo
