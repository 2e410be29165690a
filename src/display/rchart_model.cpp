#include "rchart_model.h"
#include <algorithm>
#include <cmath>

namespace kvr {

RChartModel::RChartModel()
{
    m_scales[int(ScaleId::Scale1X)].Visible = true;
    for (auto& c : m_cross) c = RCrossHair{};
}

// ---------------------------------------------------------------- layers and ranges

void RChartModel::SetJointX(int layer, int controller)
{
    if (!validLayer(layer)) return;
    m_layers[std::size_t(layer)].jointX = (validLayer(controller) && controller != layer) ? controller : 0;
    lookChanged();
}

void RChartModel::SetJointY(int layer, int controller)
{
    if (!validLayer(layer)) return;
    m_layers[std::size_t(layer)].jointY = (validLayer(controller) && controller != layer) ? controller : 0;
    lookChanged();
}

int RChartModel::JointX(int layer) const
{
    return validLayer(layer) ? m_layers[std::size_t(layer)].jointX : 0;
}
int RChartModel::JointY(int layer) const
{
    return validLayer(layer) ? m_layers[std::size_t(layer)].jointY : 0;
}

// A chain of joints is followed to its end; a cycle (which the setters cannot build in
// one step but could in several) ends after as many steps as there are layers.
int RChartModel::resolveX(int l) const
{
    for (int n = 0; n < kLayers && m_layers[std::size_t(l)].jointX != 0; ++n) l = m_layers[std::size_t(l)].jointX;
    return l;
}

int RChartModel::resolveY(int l) const
{
    for (int n = 0; n < kLayers && m_layers[std::size_t(l)].jointY != 0; ++n) l = m_layers[std::size_t(l)].jointY;
    return l;
}

void RChartModel::SetRange(int layer, double xLow, double yLow, double xHigh, double yHigh)
{
    auto setOne = [&](int l) {
        Layer& L = m_layers[std::size_t(l)];
        if (L.jointX == 0) {
            L.xLow = xLow;
            L.xHigh = xHigh;
        }
        if (L.jointY == 0) {
            L.yLow = yLow;
            L.yHigh = yHigh;
        }
    };
    if (layer == 0) {
        for (int l = 1; l <= kLayers; ++l) setOne(l);
    } else if (validLayer(layer)) {
        setOne(layer);
    } else {
        return;
    }
    lookChanged();
}

double RChartModel::XLow(int layer) const
{
    return validLayer(layer) ? m_layers[std::size_t(resolveX(layer))].xLow : 0;
}
double RChartModel::XHigh(int layer) const
{
    return validLayer(layer) ? m_layers[std::size_t(resolveX(layer))].xHigh : 0;
}
double RChartModel::YLow(int layer) const
{
    return validLayer(layer) ? m_layers[std::size_t(resolveY(layer))].yLow : 0;
}
double RChartModel::YHigh(int layer) const
{
    return validLayer(layer) ? m_layers[std::size_t(resolveY(layer))].yHigh : 0;
}

double RChartModel::RangeLow(ScaleId s) const
{
    switch (s) {
    case ScaleId::Scale1X: return XLow(1);
    case ScaleId::Scale1Y: return YLow(1);
    case ScaleId::Scale2Y: return YLow(2);
    case ScaleId::Scale3Y: return YLow(3);
    case ScaleId::Scale4Y: return YLow(4);
    }
    return 0;
}

double RChartModel::RangeHigh(ScaleId s) const
{
    switch (s) {
    case ScaleId::Scale1X: return XHigh(1);
    case ScaleId::Scale1Y: return YHigh(1);
    case ScaleId::Scale2Y: return YHigh(2);
    case ScaleId::Scale3Y: return YHigh(3);
    case ScaleId::Scale4Y: return YHigh(4);
    }
    return 0;
}

void RChartModel::AutoRangeYOnly(int layer, double percent)
{
    auto fitOne = [&](int l) {
        Layer& L = m_layers[std::size_t(l)];
        if (L.jointY != 0) return;
        const MinMax mm = FindMinMax(l, -kNoLimit, -kNoLimit, kNoLimit, kNoLimit);
        if (!mm.found()) return;
        const double margin = (mm.MaxY - mm.MinY) * percent / 100.0;
        L.yLow = mm.MinY - margin;
        L.yHigh = mm.MaxY + margin;
    };
    if (layer == 0) {
        for (int l = 1; l <= kLayers; ++l) fitOne(l);
    } else if (validLayer(layer)) {
        fitOne(layer);
    } else {
        return;
    }
    lookChanged();
}

// ---------------------------------------------------------------- drawing list

void RChartModel::SetActiveLayer(int layer)
{
    if (validLayer(layer)) m_active = layer;
}

void RChartModel::MoveTo(double x, double y)
{
    append(false, x, y);
}
void RChartModel::DrawTo(double x, double y)
{
    append(true, x, y);
}

void RChartModel::append(bool line, double x, double y)
{
    Layer& L = m_layers[std::size_t(m_active)];
    if (!L.items.empty() && !(L.items.back().x <= x)) ++L.descents;
    ChartItem it;
    it.x = x;
    it.y = y;
    it.color = m_color;
    it.width = m_width;
    it.pen = m_pen;
    it.line = line;
    L.items.push_back(it);
    if (L.appended % kBlock == 0) L.blocks.emplace_back();
    ++L.appended;
    if (inBox(x, y)) {
        L.blocks.back().add(x, y);
        if (L.wholeValid) L.whole.add(x, y);
    }
    m_order.push_back(std::uint8_t(m_active));
    markDirty();
}

void RChartModel::RemoveFirstItem()
{
    if (m_order.empty()) return;
    Layer& L = m_layers[m_order.front()];
    m_order.pop_front();
    const ChartItem& front = L.items.front();
    if (L.items.size() >= 2 && !(front.x <= L.items[1].x)) --L.descents;
    if (inBox(front.x, front.y)) L.wholeValid = false;
    L.items.pop_front();
    ++L.removed;
    if (L.removed % kBlock == 0) L.blocks.pop_front();
    if (L.items.empty()) {
        L.whole = Agg{};
        L.wholeValid = true;
    }
    markDirty();
}

void RChartModel::ClearGraf()
{
    for (Layer& L : m_layers) {
        L.items.clear();
        L.blocks.clear();
        L.appended = L.removed = 0;
        L.whole = Agg{};
        L.wholeValid = true;
        L.descents = 0;
    }
    m_order.clear();
    ++m_generation;
    markDirty();
}

int RChartModel::ItemCount(int layer) const
{
    return validLayer(layer) ? int(m_layers[std::size_t(layer)].items.size()) : 0;
}

const ChartItem& RChartModel::Item(int layer, int i) const
{
    return m_layers[std::size_t(layer)].items[std::size_t(i)];
}

std::uint64_t RChartModel::Appended(int layer) const
{
    return validLayer(layer) ? m_layers[std::size_t(layer)].appended : 0;
}
std::uint64_t RChartModel::Removed(int layer) const
{
    return validLayer(layer) ? m_layers[std::size_t(layer)].removed : 0;
}

// ---------------------------------------------------------------- FindMinMax

void RChartModel::scanRange(const Layer& L, std::size_t a, std::size_t b, double xLow, double xHigh, double yLow,
                            double yHigh, MinMax& r) const
{
    for (std::size_t i = a; i < b; ++i) {
        const ChartItem& it = L.items[i];
        if (it.x > xLow && it.x < xHigh && it.y > yLow && it.y < yHigh) {
            if (it.x < r.MinX) r.MinX = it.x;
            if (it.x > r.MaxX) r.MaxX = it.x;
            if (it.y < r.MinY) r.MinY = it.y;
            if (it.y > r.MaxY) r.MaxY = it.y;
        }
    }
}

MinMax RChartModel::FindMinMaxScan(int layer, double xLow, double yLow, double xHigh, double yHigh) const
{
    MinMax r;
    if (!validLayer(layer)) return r;
    const Layer& L = m_layers[std::size_t(layer)];
    scanRange(L, 0, L.items.size(), xLow, xHigh, yLow, yHigh, r);
    return r;
}

MinMax RChartModel::FindMinMax(int layer, double xLow, double yLow, double xHigh, double yHigh) const
{
    MinMax r;
    if (!validLayer(layer)) return r;
    const Layer& L = m_layers[std::size_t(layer)];
    if (L.items.empty()) return r;
    // The aggregates cover the points inside the no-limit box; other limits are scanned.
    if (!(yLow == -kNoLimit && yHigh == kNoLimit)) return FindMinMaxScan(layer, xLow, yLow, xHigh, yHigh);

    auto toResult = [](const Agg& g) {
        MinMax m;
        m.MinX = g.minX;
        m.MaxX = g.maxX;
        m.MinY = g.minY;
        m.MaxY = g.maxY;
        return m;
    };
    auto blockAgg = [&](std::uint64_t absA, std::uint64_t absB) {
        // [absA, absB) absolute indices, all live
        Agg g;
        const std::uint64_t base = L.removed;
        const std::uint64_t firstFull = (absA + kBlock - 1) / kBlock;
        const std::uint64_t endFull = absB / kBlock;
        if (absB - absA < 2 * kBlock || firstFull >= endFull) {
            for (std::uint64_t i = absA; i < absB; ++i) {
                const ChartItem& it = L.items[std::size_t(i - base)];
                if (inBox(it.x, it.y)) g.add(it.x, it.y);
            }
            return g;
        }
        for (std::uint64_t i = absA; i < firstFull * kBlock; ++i) {
            const ChartItem& it = L.items[std::size_t(i - base)];
            if (inBox(it.x, it.y)) g.add(it.x, it.y);
        }
        const std::uint64_t blockBase = base / kBlock;
        for (std::uint64_t b = firstFull; b < endFull; ++b) g.add(L.blocks[std::size_t(b - blockBase)]);
        for (std::uint64_t i = endFull * kBlock; i < absB; ++i) {
            const ChartItem& it = L.items[std::size_t(i - base)];
            if (inBox(it.x, it.y)) g.add(it.x, it.y);
        }
        return g;
    };

    if (xLow == -kNoLimit && xHigh == kNoLimit) {
        if (!L.wholeValid) {
            Layer& M = const_cast<Layer&>(L);
            M.whole = blockAgg(L.removed, L.appended);
            M.wholeValid = true;
        }
        return toResult(L.whole);
    }
    if (L.descents == 0 && xLow >= -kNoLimit && xHigh <= kNoLimit) {
        // X ascends: the points strictly inside (xLow, xHigh) form one run of indices.
        auto a = std::upper_bound(L.items.begin(), L.items.end(), xLow,
                                  [](double v, const ChartItem& it) { return v < it.x; });
        auto b = std::lower_bound(L.items.begin(), L.items.end(), xHigh,
                                  [](const ChartItem& it, double v) { return it.x < v; });
        if (a >= b) return r;
        const std::uint64_t ia = L.removed + std::uint64_t(a - L.items.begin());
        const std::uint64_t ib = L.removed + std::uint64_t(b - L.items.begin());
        return toResult(blockAgg(ia, ib));
    }
    return FindMinMaxScan(layer, xLow, yLow, xHigh, yHigh);
}

// ---------------------------------------------------------------- scales and painting

void RChartModel::CrossHairSetPos(int i, double x, double y)
{
    RCrossHair& c = CrossHair(i);
    c.PosX = x;
    c.PosY = y;
    crossChanged();
}

void RChartModel::markDirty()
{
    m_dirty = true;
    if (!m_suppressed && !m_notified && m_onDirty) {
        m_notified = true;
        m_onDirty();
    }
}

void RChartModel::SuppressPaint(bool on)
{
    m_suppressed = on;
    if (!on && m_dirty && !m_notified && m_onDirty) {
        m_notified = true;
        m_onDirty();
    }
}

void RChartModel::ShowGraf()
{
    markDirty();
}

} // namespace kvr
