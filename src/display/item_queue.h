#pragma once
// The drawing list of one chart layer. A compressing chart keeps every item of a recording,
// two per trace and sample, so an item costs 18 bytes here instead of 24: its point, and a
// 16-bit number that names its colour, width and pen in a small table of the styles used
// plus whether it is a line.
#include "chunked_queue.h"
#include "core/colors.h"
#include <cstdint>
#include <vector>

namespace kvr {

struct ChartItem {
    double x = 0;
    double y = 0;
    TColor color = 0;
    std::uint8_t width = 1;
    std::uint8_t pen = 0;
    bool line = false; // false: MoveTo, true: DrawTo
};

class ChartItemQueue {
public:
    std::size_t size() const { return m_points.size(); }
    bool empty() const { return m_points.empty(); }

    ChartItem operator[](std::size_t i) const
    {
        const Point& p = m_points[i];
        const std::uint16_t k = m_kinds[i];
        const Style& s = m_styles[k & kStyleMask];
        ChartItem it;
        it.x = p.x;
        it.y = p.y;
        it.color = s.color;
        it.width = s.width;
        it.pen = s.pen;
        it.line = (k & kLine) != 0;
        return it;
    }
    ChartItem front() const { return (*this)[0]; }
    ChartItem back() const { return (*this)[size() - 1]; }

    void push_back(const ChartItem& it)
    {
        m_points.push_back({it.x, it.y});
        m_kinds.push_back(std::uint16_t(styleOf(it) | (it.line ? kLine : 0)));
    }
    void pop_front()
    {
        m_points.pop_front();
        m_kinds.pop_front();
    }
    void clear()
    {
        m_points.clear();
        m_kinds.clear();
        m_styles.clear();
        m_last = 0;
    }
    std::size_t MemoryBytes() const
    {
        return m_points.MemoryBytes() + m_kinds.MemoryBytes() + m_styles.capacity() * sizeof(Style);
    }

private:
    struct Point {
        double x, y;
    };
    struct Style {
        TColor color;
        std::uint8_t width, pen;
        bool operator==(const Style&) const = default;
    };
    static constexpr std::uint16_t kLine = 0x8000, kStyleMask = 0x7FFF;
    static constexpr std::size_t kMaxStyles = kStyleMask + 1;

    std::uint16_t styleOf(const ChartItem& it)
    {
        const Style s{it.color, it.width, it.pen};
        // Items mostly take the style of the item before them, or of the trace drawn before.
        if (m_last < m_styles.size() && m_styles[m_last] == s) return std::uint16_t(m_last);
        for (std::size_t i = m_styles.size(); i-- > 0;)
            if (m_styles[i] == s) return std::uint16_t(m_last = i);
        if (m_styles.size() == kMaxStyles) dropUnusedStyles();
        if (m_styles.size() == kMaxStyles) {
            // Every one still in use: the item takes a style of its colour, or the first.
            for (std::size_t i = 0; i < m_styles.size(); ++i)
                if (m_styles[i].color == s.color) return std::uint16_t(i);
            return 0;
        }
        m_styles.push_back(s);
        return std::uint16_t(m_last = m_styles.size() - 1);
    }
    // The table is full (a style changed tens of thousands of times since the layer was
    // cleared): keep only the styles that items still held use.
    void dropUnusedStyles()
    {
        std::vector<std::uint16_t> map(m_styles.size(), kMaxStyles & kStyleMask);
        std::vector<bool> used(m_styles.size(), false);
        for (std::size_t i = 0; i < m_kinds.size(); ++i) used[m_kinds[i] & kStyleMask] = true;
        std::vector<Style> kept;
        for (std::size_t i = 0; i < m_styles.size(); ++i)
            if (used[i]) {
                map[i] = std::uint16_t(kept.size());
                kept.push_back(m_styles[i]);
            }
        for (std::size_t i = 0; i < m_kinds.size(); ++i)
            m_kinds[i] = std::uint16_t((m_kinds[i] & kLine) | map[m_kinds[i] & kStyleMask]);
        m_styles = std::move(kept);
        m_last = 0;
    }

    ChunkedQueue<Point> m_points;
    ChunkedQueue<std::uint16_t> m_kinds;
    std::vector<Style> m_styles;
    std::size_t m_last = 0;
};

} // namespace kvr
