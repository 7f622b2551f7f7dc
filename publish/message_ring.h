// A queue of at most `capacity` elements kept in a ring: a push onto a full ring replaces the
// oldest element. Storage comes in blocks of kRingBlock elements, taken as the queue first grows
// and kept until the ring is destroyed, so a queue that fills and drains over and over allocates
// nothing (a deque of large elements allocates and frees a block every few pushes).
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace vantorel::publish {

inline constexpr std::size_t kRingBlock = 1024;

template <typename T>
class MessageRing {
  public:
    explicit MessageRing(std::size_t capacity) : m_capacity(capacity < 1 ? 1 : capacity) {}

    [[nodiscard]] std::size_t size() const { return m_count; }
    [[nodiscard]] bool empty() const { return m_count == 0; }
    [[nodiscard]] std::size_t capacity() const { return m_capacity; }

    // Appends `value`; returns whether the oldest element had to go to make room.
    bool push_back(T&& value) {
        if (m_count == m_capacity) {
            At(m_head) = std::move(value);  // the oldest's place becomes the newest
            m_head = Next(m_head);
            return true;
        }
        At(Index(m_count)) = std::move(value);
        ++m_count;
        return false;
    }

    // Puts `value` back in front; only on a ring that is not full.
    void push_front(T&& value) {
        m_head = m_head == 0 ? m_capacity - 1 : m_head - 1;
        At(m_head) = std::move(value);
        ++m_count;
    }

    [[nodiscard]] T& front() { return At(m_head); }

    void pop_front() {
        At(m_head) = T();  // lets go of what the element holds
        m_head = Next(m_head);
        // An empty ring starts again at its first place, so a queue that seldom holds much keeps
        // using the same block instead of taking every block in turn.
        if (--m_count == 0) {
            m_head = 0;
        }
    }

    void clear() {
        while (m_count > 0) {
            pop_front();
        }
        m_head = 0;
    }

  private:
    [[nodiscard]] std::size_t Next(std::size_t i) const { return i + 1 == m_capacity ? 0 : i + 1; }
    [[nodiscard]] std::size_t Index(std::size_t offset) const {
        const std::size_t i = m_head + offset;
        return i >= m_capacity ? i - m_capacity : i;
    }
    T& At(std::size_t i) {
        const std::size_t block = i / kRingBlock;
        while (m_blocks.size() <= block) {
            const std::size_t first = m_blocks.size() * kRingBlock;
            m_blocks.push_back(std::make_unique<T[]>(std::min(kRingBlock, m_capacity - first)));
        }
        return m_blocks[block][i % kRingBlock];
    }

    std::size_t m_capacity;
    std::size_t m_head = 0;
    std::size_t m_count = 0;
    std::vector<std::unique_ptr<T[]>> m_blocks;
};

}  // namespace vantorel::publish
