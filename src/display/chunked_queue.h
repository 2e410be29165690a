#pragma once
// A first-in-first-out sequence with random access, for the point lists of the charts.
// std::deque allocates a block every 512 bytes (about twenty chart items), and a day-long
// file replays millions of points: the allocator then costs more than the drawing itself.
// Here a block holds several kilobytes and the block last emptied from the front is kept
// for the next one needed at the back, so a scrolling live chart allocates nothing at all.
// Like std::deque, appending and removing at the front never move the other elements.
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace kvr {

// Bytes: the size of a block; elements per block is the largest power of two that fits.
template <class T, std::size_t Bytes = 16384>
class ChunkedQueue {
    static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_copyable_v<T>,
                  "elements are dropped without running destructors");
    static constexpr std::size_t shiftFor()
    {
        std::size_t s = 0;
        while ((std::size_t(2) << s) * sizeof(T) <= Bytes) ++s;
        return s;
    }
    static constexpr std::size_t kShift = shiftFor();

public:
    static constexpr std::size_t kChunk = std::size_t(1) << kShift;

    template <bool Const>
    class Iter {
        using Q = std::conditional_t<Const, const ChunkedQueue, ChunkedQueue>;
        Q* q = nullptr;
        std::ptrdiff_t i = 0;
        friend class ChunkedQueue;
        Iter(Q* qq, std::ptrdiff_t ii) : q(qq), i(ii) {}

    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const T*, T*>;
        using reference = std::conditional_t<Const, const T&, T&>;
        Iter() = default;
        operator Iter<true>() const { return Iter<true>(q, i); }
        reference operator*() const { return (*q)[std::size_t(i)]; }
        pointer operator->() const { return &(*q)[std::size_t(i)]; }
        reference operator[](difference_type n) const { return (*q)[std::size_t(i + n)]; }
        Iter& operator++()
        {
            ++i;
            return *this;
        }
        Iter operator++(int)
        {
            Iter t = *this;
            ++i;
            return t;
        }
        Iter& operator--()
        {
            --i;
            return *this;
        }
        Iter operator--(int)
        {
            Iter t = *this;
            --i;
            return t;
        }
        Iter& operator+=(difference_type n)
        {
            i += n;
            return *this;
        }
        Iter& operator-=(difference_type n)
        {
            i -= n;
            return *this;
        }
        friend Iter operator+(Iter a, difference_type n)
        {
            a.i += n;
            return a;
        }
        friend Iter operator+(difference_type n, Iter a)
        {
            a.i += n;
            return a;
        }
        friend Iter operator-(Iter a, difference_type n)
        {
            a.i -= n;
            return a;
        }
        friend difference_type operator-(const Iter& a, const Iter& b) { return a.i - b.i; }
        friend bool operator==(const Iter& a, const Iter& b) { return a.i == b.i; }
        friend bool operator!=(const Iter& a, const Iter& b) { return a.i != b.i; }
        friend bool operator<(const Iter& a, const Iter& b) { return a.i < b.i; }
        friend bool operator>(const Iter& a, const Iter& b) { return a.i > b.i; }
        friend bool operator<=(const Iter& a, const Iter& b) { return a.i <= b.i; }
        friend bool operator>=(const Iter& a, const Iter& b) { return a.i >= b.i; }
    };
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;
    using value_type = T;
    using size_type = std::size_t;

    ChunkedQueue() = default;
    ChunkedQueue(const ChunkedQueue&) = delete;
    ChunkedQueue& operator=(const ChunkedQueue&) = delete;
    ChunkedQueue(ChunkedQueue&& o) noexcept { swap(o); }
    ChunkedQueue& operator=(ChunkedQueue&& o) noexcept
    {
        if (this != &o) {
            ChunkedQueue t(std::move(o));
            swap(t);
        }
        return *this;
    }
    ~ChunkedQueue()
    {
        for (T* c : m_chunks) release(c);
        release(m_spare);
    }
    void swap(ChunkedQueue& o) noexcept
    {
        m_chunks.swap(o.m_chunks);
        std::swap(m_head, o.m_head);
        std::swap(m_size, o.m_size);
        std::swap(m_spare, o.m_spare);
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // Bytes held: the blocks, the spare one and the block table.
    std::size_t MemoryBytes() const
    {
        return (m_chunks.size() + (m_spare ? 1 : 0)) * kChunk * sizeof(T) + m_chunks.capacity() * sizeof(T*);
    }

    T& operator[](std::size_t i)
    {
        const std::size_t k = m_head + i;
        return m_chunks[k >> kShift][k & (kChunk - 1)];
    }
    const T& operator[](std::size_t i) const
    {
        const std::size_t k = m_head + i;
        return m_chunks[k >> kShift][k & (kChunk - 1)];
    }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[m_size - 1]; }
    const T& back() const { return (*this)[m_size - 1]; }

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, std::ptrdiff_t(m_size)); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, std::ptrdiff_t(m_size)); }

    void push_back(const T& v) { emplace_back(v); }
    template <class... A>
    T& emplace_back(A&&... a)
    {
        const std::size_t k = m_head + m_size;
        if ((k >> kShift) == m_chunks.size()) m_chunks.push_back(acquire());
        T* p = &m_chunks[k >> kShift][k & (kChunk - 1)];
        ::new (static_cast<void*>(p)) T(std::forward<A>(a)...);
        ++m_size;
        return *p;
    }

    void pop_front()
    {
        --m_size;
        if (m_size == 0) {
            // Start the one remaining block afresh rather than give it back.
            for (std::size_t c = 1; c < m_chunks.size(); ++c) recycle(m_chunks[c]);
            m_chunks.resize(1);
            m_head = 0;
            return;
        }
        if (++m_head == kChunk) {
            recycle(m_chunks.front());
            m_chunks.erase(m_chunks.begin());
            m_head = 0;
        }
    }

    void clear()
    {
        for (T* c : m_chunks) release(c);
        m_chunks.clear();
        m_head = m_size = 0;
    }

private:
    static T* allocate()
    {
        return static_cast<T*>(::operator new(kChunk * sizeof(T), std::align_val_t(alignof(T))));
    }
    static void release(T* c)
    {
        if (c) ::operator delete(static_cast<void*>(c), std::align_val_t(alignof(T)));
    }
    T* acquire()
    {
        if (m_spare) return std::exchange(m_spare, nullptr);
        return allocate();
    }
    void recycle(T* c)
    {
        if (m_spare) release(m_spare);
        m_spare = c;
    }

    std::vector<T*> m_chunks; // m_chunks[0] holds the front at offset m_head
    std::size_t m_head = 0;
    std::size_t m_size = 0;
    T* m_spare = nullptr;
};

} // namespace kvr
