/*
 * Hands requests from the event thread to a reader that fills the ring with blocks. request() and
 * halt() only leave a note under the mutex; pump() opens the files once, picks up the note, and
 * lets fill() produce until the ring is full or the stream ends. In own_thread mode run() repeats
 * pump(), otherwise the caller does. Status and problems travel back under the same mutex.
 */
#include "trainer/audio/stream/song_stream.h"

#include <chrono>
#include <exception>
#include <iterator>
#include <utility>

namespace tarvelo {

namespace {

// The reader looks for free blocks this often; a full ring drains in far more.
constexpr auto POLL = std::chrono::milliseconds(10);
// ... and this often while a new stream waits for blocks of the old one to be dropped.
constexpr auto POLL_WAITING = std::chrono::milliseconds(2);

} // namespace

SongStream::SongStream(AudioSet set, double device_rate, Mode mode)
    : set_(std::move(set)), device_rate_(device_rate), ring_(BLOCKS, BLOCK_FRAMES, MOST_CHANNELS) {
    if (mode == Mode::own_thread) {
        thread_ = std::thread([this] { run(); });
    }
}

SongStream::~SongStream() {
    {
        // Set under the mutex, so the reader cannot check quit_ and then fall asleep past the
        // wake-up. The join keeps the members alive until it has left.
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SongStream::request(std::uint64_t id, const StreamStart& start) {
    {
        std::lock_guard lock(mutex_);
        // The latest call wins: a request not yet picked up is replaced, and a pending halt is
        // cancelled, as halt() in turn drops a pending request.
        pending_ = {id, start};
        halt_ = false;
    }
    wake_.notify_all();
}

void SongStream::halt() {
    {
        std::lock_guard lock(mutex_);
        pending_.reset();
        halt_ = true;
    }
    wake_.notify_all();
}

SongStreamStatus SongStream::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::vector<std::string> SongStream::take_problems() {
    std::lock_guard lock(mutex_);
    return std::exchange(problems_, {});
}

void SongStream::open() {
    std::vector<std::string> problems;
    SongStreamStatus status;
    try {
        mix_ = std::make_unique<StemMix>(set_);
        problems = mix_->problems();
        if (mix_->playable()) {
            pipeline_ = std::make_unique<StreamPipeline>(*mix_, device_rate_);
            status = {SongStreamStatus::State::ready, mix_->has_drums()};
        } else {
            status.state = SongStreamStatus::State::failed;
        }
    } catch (const std::exception& e) {
        // The pipeline holds a reference to the mix, so it goes first.
        pipeline_.reset();
        mix_.reset();
        problems.push_back(e.what());
        status.state = SongStreamStatus::State::failed;
    }
    // The slow opening ran without the lock, so status() never waits for the files.
    std::lock_guard lock(mutex_);
    status_ = status;
    problems_.insert(problems_.end(), problems.begin(), problems.end());
}

void SongStream::pump() {
    // A failed opening may leave mix_ null; the state check keeps it from being tried again at
    // every pump.
    if (!mix_ && status().state == SongStreamStatus::State::opening) {
        open();
    }
    std::optional<std::pair<std::uint64_t, StreamStart>> begin;
    {
        std::lock_guard lock(mutex_);
        begin = std::exchange(pending_, std::nullopt);
        if (std::exchange(halt_, false)) {
            producing_ = false;
        }
    }
    if (!pipeline_) {
        return;
    }
    try {
        if (begin) {
            stream_ = begin->first;
            next_frame_ = 0;
            pipeline_->begin(begin->second);
            producing_ = true;
            starving_ = true;
        }
        fill();
    } catch (const std::exception& e) {
        // A library failing in the middle of a file: the song goes on without its audio.
        producing_ = false;
        pipeline_.reset();
        std::lock_guard lock(mutex_);
        status_.state = SongStreamStatus::State::failed;
        problems_.push_back(e.what());
    }
    // mix_ is set here even after a failure above, which drops only the pipeline.
    auto read_problems = mix_->take_read_problems();
    if (!read_problems.empty()) {
        std::lock_guard lock(mutex_);
        problems_.insert(problems_.end(), std::make_move_iterator(read_problems.begin()),
                         std::make_move_iterator(read_problems.end()));
    }
}

void SongStream::fill() {
    while (producing_) {
        StreamBlock* block = ring_.writable();
        if (block == nullptr) {
            return;
        }
        block->stream = stream_;
        block->first = next_frame_;
        block->channels = pipeline_->channels();
        block->frames = BLOCK_FRAMES;
        // The last block is full length like the others; the flag tells the player that no more
        // follow.
        block->last = !pipeline_->produce(block->data.data(), BLOCK_FRAMES);
        next_frame_ += BLOCK_FRAMES;
        ring_.publish();
        producing_ = !block->last;
        starving_ = false;
    }
}

void SongStream::run() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        // pump() locks the mutex itself, so holding it here would deadlock.
        lock.unlock();
        pump();
        lock.lock();
        // The audio thread does not signal when it frees a block, so the wait has to time out to
        // notice room in the ring.
        wake_.wait_for(lock, producing_ && starving_ ? POLL_WAITING : POLL,
                       [this] { return quit_ || pending_.has_value() || halt_; });
    }
}

} // namespace tarvelo
