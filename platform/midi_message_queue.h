// Inside the layer: the queue through which output devices take short messages from the
// GUI and timer threads without making either wait.
#pragma once

#include <atomic>
#include <cstdint>

namespace vell::midi_devices {

// Bounded queue for many senders and one consumer, filled without allocation or locks.
class MessageQueue {
public:
    MessageQueue() {
        for (std::uint32_t i = 0; i < kSize; ++i)
            cells_[i].sequence.store(i, std::memory_order_relaxed);
    }
    // Any thread, the timer's included; false when full.
    bool Push(std::uint32_t message) {
        std::uint32_t pos = tail_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells_[pos & (kSize - 1)];
            const std::uint32_t seq = cell.sequence.load(std::memory_order_acquire);
            const std::int32_t diff = static_cast<std::int32_t>(seq - pos);
            if (diff == 0) {
                if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    cell.message = message;
                    cell.sequence.store(pos + 1, std::memory_order_release);
                    return true;
                }
            } else if (diff < 0) {
                return false;
            } else {
                pos = tail_.load(std::memory_order_relaxed);
            }
        }
    }
    // Consumer thread only.
    bool Pop(std::uint32_t& message) {
        const std::uint32_t head = head_.load(std::memory_order_relaxed);
        Cell& cell = cells_[head & (kSize - 1)];
        const std::uint32_t seq = cell.sequence.load(std::memory_order_acquire);
        if (seq != head + 1) return false;
        message = cell.message;
        cell.sequence.store(head + kSize, std::memory_order_release);
        head_.store(head + 1, std::memory_order_release);
        return true;
    }
    // Any thread: whether the consumer has taken everything pushed so far.
    bool Empty() const {
        const std::uint32_t head = head_.load(std::memory_order_acquire);
        const Cell& cell = cells_[head & (kSize - 1)];
        return cell.sequence.load(std::memory_order_acquire) != head + 1;
    }

private:
    static constexpr std::uint32_t kSize = 1024;
    struct Cell {
        std::atomic<std::uint32_t> sequence;
        std::uint32_t message;
    };
    Cell cells_[kSize];
    std::atomic<std::uint32_t> tail_{0};
    std::atomic<std::uint32_t> head_{0};  // written by the consumer only
};

}  // namespace vell::midi_devices
