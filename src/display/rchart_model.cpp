/*
 * Keeps a chart's drawing list per layer, together with the indexes that make range queries cheap.
 * Each appended move or line goes to the active layer's items, to the fixed-size block aggregate
 * it falls in and, while that extent is valid, to the layer's whole extent. m_order records the
 * layer of every item, so RemoveFirstItem drops items oldest first across layers. AppendRows can
 * instead keep a recording as shared arrays (pieces), indexed in one pass, which materialize turns
 * into real items before any call that needs them. FindMinMax answers from the whole extent, from
 * blocks over a bisected index run, or by a full scan.
 */
#include "rchart_model.h"
#include "two_threads.h"
#include <algorithm>
#include <cmath>

namespace kvr {

// Only the X scale starts visible; every cross hair starts at its defaults.
RChartModel::RChartModel()
{
    m_scales[int(ScaleId::Scale1X)].Visible = true;
    for (auto& c : m_cross) c = RCrossHair{};
}

// ---------------------------------------------------------------- layers and ranges

void RChartModel::SetJointX(int layer, int controller)
{
    // A joined layer reads its X range from the controller through resolveX; an invalid controller
    // or the layer itself clears the joint, 0 meaning its own range.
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
    // Example: layer 3 joined to 2 and layer 2 joined to 1 resolves to 1 in two steps.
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
    // Each axis is set only where the layer is not joined on it; a joined axis keeps stored values
    // that its getters do not read.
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
    // Layer 0 stands for every layer; an invalid layer changes nothing and sends no change notice.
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
    // Goes through resolveX, so a joined layer reports its controller's range; an invalid layer
    // gives 0.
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

// Only layer 1 has an X scale; the Y scales map to layers 1 to 4.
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

// Fits Y to the layer's points in the no-limit box, which FindMinMax serves from the whole extent.
// Example: points from 10 to 50 with percent 5 give margin 2 and a range of 8 to 52; a flat trace
// gets zero height. Joined layers and layers without points keep their range.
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
    // An invalid layer keeps the current one.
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
    // Lazy pieces are made real first, so the new item lands after them in both the layer and
    // m_order.
    materialize();
    Layer& L = m_layers[std::size_t(m_active)];
    // A descent is any pair where X does not rise or stay level, NaN included; while a layer has
    // none, FindMinMax may bisect it.
    if (!L.items.empty() && !(L.items.back().x <= x)) ++L.descents;
    ChartItem it;
    it.x = x;
    it.y = y;
    it.color = m_color;
    it.width = m_width;
    it.pen = m_pen;
    it.line = line;
    L.items.push_back(it);
    // Blocks are keyed by absolute index: a new one opens at every multiple of kBlock, before the
    // item is counted. Points outside the no-limit box still advance the index but add nothing to
    // any extent.
    if (L.appended % kBlock == 0) L.blocks.emplace_back();
    ++L.appended;
    if (inBox(x, y)) {
        L.blocks.back().add(x, y);
        // An invalid whole extent is not patched here; FindMinMax rebuilds it on demand.
        if (L.wholeValid) L.whole.add(x, y);
    }
    m_order.push_back(std::uint8_t(m_active));
    markDirty();
}

void RChartModel::RemoveFirstItem()
{
    materialize();
    // Removes the oldest item of the whole chart, from whichever layer it was drawn into.
    if (m_order.empty()) return;
    Layer& L = m_layers[m_order.front()];
    m_order.pop_front();
    const ChartItem front = L.items.front();
    // The pair leaving with the front item may have been a descent.
    if (L.items.size() >= 2 && !(front.x <= L.items[1].x)) --L.descents;
    // A minimum or maximum cannot be taken back, so removing a counted point invalidates the whole
    // extent.
    if (inBox(front.x, front.y)) L.wholeValid = false;
    L.items.pop_front();
    ++L.removed;
    // Once removed reaches a multiple of kBlock, every item of the front block is gone, so its
    // aggregate goes too; this keeps block b at blocks[b - removed / kBlock].
    if (L.removed % kBlock == 0) L.blocks.pop_front();
    // An empty layer has a known empty extent, so it is valid again.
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
        L.series.reset();
    }
    m_order.clear();
    m_seriesLayers.clear();
    m_seriesItems = 0;
    // A new generation marks the wholesale change of the items, as materialize does.
    ++m_generation;
    markDirty();
}

int RChartModel::ItemCount(int layer) const
{
    return validLayer(layer) ? int(m_layers[std::size_t(layer)].size()) : 0;
}

ChartItem RChartModel::Item(int layer, int i) const
{
    return m_layers[std::size_t(layer)].at(std::size_t(i));
}

std::size_t RChartModel::MemoryBytes() const
{
    // Counts the item and block storage of every layer, plus each shared array once, since all
    // pieces of one AppendRows call share one X array.
    std::size_t n = m_order.MemoryBytes();
    std::vector<const void*> arrays; // a shared array counts once
    auto array = [&](const void* a, std::size_t bytes) {
        if (!a || std::find(arrays.begin(), arrays.end(), a) != arrays.end()) return;
        arrays.push_back(a);
        n += bytes;
    };
    for (const Layer& L : m_layers) {
        n += L.items.MemoryBytes() + L.blocks.MemoryBytes();
        if (!L.series) continue;
        array(L.series->x.get(), L.series->x->capacity() * sizeof(double));
        array(L.series->trace.y.get(), L.series->trace.y->capacity() * sizeof(double));
        if (L.series->trace.rows)
            array(L.series->trace.rows.get(), L.series->trace.rows->capacity() * sizeof(std::uint32_t));
    }
    return n;
}

int RChartModel::LayerOfItem(int i) const
{
    // materialize runs first so that m_order also covers items still held as pieces.
    materialize();
    return m_order[std::size_t(i)];
}

ChartItem RChartModel::Piece::item(std::size_t i) const
{
    const PointArray& X = *x;
    const PointArray& Y = *trace.y;
    // Item i of a piece: even i is the move and odd i the line of drawn row k = i / 2, at table
    // row j = row(k). The move starts at X of table row j - 1 and at the Y of the trace's previous
    // drawn row, or at startY. Example: rows {2, 5}, i = 2: move to X[4], Y[2]; i = 3: line to
    // X[5], Y[5].
    const std::size_t k = i >> 1;
    const std::size_t j = row(k);
    ChartItem it;
    it.color = trace.color;
    it.width = trace.width;
    it.pen = trace.pen;
    it.line = (i & 1) != 0;
    if (it.line) {
        it.x = X[j];
        it.y = Y[j];
    } else {
        it.x = X[j ? j - 1 : 0];
        it.y = k ? Y[row(k - 1)] : trace.startY;
    }
    return it;
}

// Hands a view the shared arrays of a lazy layer so it can draw without materializing; returns
// false when the layer is invalid or holds no piece.
bool RChartModel::Series(int layer, std::shared_ptr<const PointArray>& x, const SeriesTrace*& trace) const
{
    if (!validLayer(layer)) return false;
    const Layer& L = m_layers[std::size_t(layer)];
    if (!L.series) return false;
    x = L.series->x;
    trace = &L.series->trace;
    return true;
}

void RChartModel::AppendRows(std::shared_ptr<const PointArray> x, const std::vector<SeriesTrace>& traces)
{
    const std::size_t n = x ? x->size() : 0;
    if (n == 0) return;
    // The shared-array path is taken only when the chart holds nothing and each trace's layer is
    // valid, empty and used by no earlier trace. Each trace's Y array must also be present and
    // cover all n rows, and its last listed row must be below n.
    bool whole = m_order.empty() && m_seriesLayers.empty();
    for (std::size_t t = 0; t < traces.size() && whole; ++t) {
        const SeriesTrace& s = traces[t];
        whole = validLayer(s.layer) && m_layers[std::size_t(s.layer)].items.empty() && s.y && s.y->size() >= n
            && (!s.rows || s.rows->empty() || s.rows->back() < n);
        for (std::size_t u = 0; u < t && whole; ++u) whole = traces[u].layer != s.layer;
    }
    // Otherwise the same moves and lines are issued row by row, with traces inner, which is the
    // order materialize reproduces for the lazy path. A trace with a row list draws only at its
    // listed rows, taken in list order.
    if (!whole) {
        // The calls themselves, row by row.
        std::vector<std::size_t> next(traces.size(), 0);
        std::vector<double> prev(traces.size());
        for (std::size_t t = 0; t < traces.size(); ++t) prev[t] = traces[t].startY;
        for (std::size_t j = 0; j < n; ++j) {
            for (std::size_t t = 0; t < traces.size(); ++t) {
                const SeriesTrace& s = traces[t];
                if (s.rows) {
                    if (next[t] >= s.rows->size() || (*s.rows)[next[t]] != j) continue;
                    ++next[t];
                }
                SetActiveLayer(s.layer);
                SetDataColor(s.color);
                SetLineWidth(s.width);
                SetPenStyle(TPenStyle(s.pen));
                MoveTo((*x)[j ? j - 1 : 0], prev[t]);
                DrawTo((*x)[j], (*s.y)[j]);
                prev[t] = (*s.y)[j];
            }
        }
        return;
    }

    // The trace drawn last sets the drawing state, as the calls would have left it.
    const SeriesTrace* last = nullptr;
    std::size_t lastRow = 0;
    std::vector<std::shared_ptr<Piece>> pieces(traces.size());
    for (std::size_t t = 0; t < traces.size(); ++t) {
        const SeriesTrace& s = traces[t];
        auto sp = std::make_shared<Piece>();
        sp->x = x;
        sp->trace = s;
        sp->drawn = s.rows ? s.rows->size() : n;
        // A trace with no drawn row gets no piece and never becomes the last trace.
        if (sp->drawn == 0) continue;
        // The greatest last row wins, and ties go to the later trace, since within a row the
        // traces are drawn in list order. Example: traces A and B both ending at row 9: B sets the
        // state.
        if (!last || sp->row(sp->drawn - 1) >= lastRow) {
            last = &s;
            lastRow = sp->row(sp->drawn - 1);
        }
        pieces[t] = std::move(sp);
    }
    // Each trace writes only its own layer.
    RunOnTwoThreads(pieces.size(), [&](std::size_t t) {
        // The layers were checked to be distinct above, which is what lets two threads index
        // pieces side by side.
        if (pieces[t]) indexPiece(m_layers[std::size_t(traces[t].layer)], *pieces[t]);
    });
    for (std::size_t t = 0; t < pieces.size(); ++t) {
        if (!pieces[t]) continue;
        // Two items, a move and a line, per drawn row.
        m_seriesItems += 2 * pieces[t]->drawn;
        m_layers[std::size_t(traces[t].layer)].series = std::move(pieces[t]);
        m_seriesLayers.push_back(traces[t].layer);
    }
    // When no trace drew a row, the drawing state and the dirty flag stay as they were.
    if (last) {
        m_active = last->layer;
        m_color = last->color;
        m_width = last->width;
        m_pen = last->pen;
        markDirty();
    }
}

// The block extremes, the whole extent and the order count of a piece's implied points, in
// one pass, as appending its items one by one would have left them.
void RChartModel::indexPiece(Layer& L, const Piece& p)
{
    const double* X = p.x->data();
    const double* Y = p.trace.y->data();
    const RowList* rows = p.trace.rows.get();
    std::uint64_t abs = L.appended, descents = 0;
    Agg whole;
    // The one-pass branch needs every row drawn and the layer's count at a block boundary; counts
    // left over from earlier removals lead to the general branch.
    if (!rows && abs % kBlock == 0) {
        // Every row drawn: the move of a row repeats the end of the line before it, so it
        // adds a point only where it opens a block; a block holds kBlock / 2 rows.
        constexpr std::size_t kRows = kBlock / 2;
        for (std::size_t k0 = 0; k0 < p.drawn; k0 += kRows) {
            Agg& block = L.blocks.emplace_back();
            const double mx = k0 ? X[k0 - 1] : X[0], my = k0 ? Y[k0 - 1] : p.trace.startY;
            if (inBox(mx, my)) block.add(mx, my);
            const std::size_t k1 = std::min(p.drawn, k0 + kRows);
            for (std::size_t k = k0; k < k1; ++k) {
                // In a fully drawn trace a move never descends from the line before it, so only a
                // drop from X[k - 1] to X[k] counts.
                if (k) descents += !(X[k - 1] <= X[k]);
                if (inBox(X[k], Y[k])) block.add(X[k], Y[k]);
            }
            whole.add(block);
        }
        // Two absolute indices per row, as append would have counted.
        abs += 2 * p.drawn;
    } else {
        const std::size_t j0 = p.row(0);
        double prevX = j0 ? X[j0 - 1] : X[0]; // the first item has no predecessor to descend from
        double prevY = p.trace.startY;
        Agg* block = abs % kBlock ? &L.blocks.back() : nullptr;
        auto point = [&](double px, double py) {
            // Mirrors append: opens a block at each multiple of kBlock and counts descents and
            // in-box points the same way.
            if (abs % kBlock == 0) block = &L.blocks.emplace_back();
            ++abs;
            descents += !(prevX <= px);
            prevX = px;
            if (inBox(px, py)) {
                block->add(px, py);
                whole.add(px, py);
            }
        };
        for (std::size_t k = 0; k < p.drawn; ++k) {
            const std::size_t j = p.row(k);
            point(X[j ? j - 1 : 0], prevY);
            point(X[j], Y[j]);
            prevY = Y[j];
        }
    }
    L.appended = abs;
    L.descents += descents;
    // An invalid whole extent stays invalid and is rebuilt by FindMinMax.
    if (L.wholeValid) L.whole.add(whole);
}

void RChartModel::materialize()
{
    // Rows are replayed in row order, and traces in the order AppendRows stored them, so the items
    // and m_order end up as the row-by-row calls would have left them.
    if (m_seriesLayers.empty()) return;
    // All pieces share one X array, so any layer's array gives the row count.
    const std::shared_ptr<const PointArray> x = m_layers[std::size_t(m_seriesLayers.front())].series->x;
    const std::size_t n = x->size();
    std::vector<std::size_t> next(m_seriesLayers.size(), 0);
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t t = 0; t < m_seriesLayers.size(); ++t) {
            const int l = m_seriesLayers[t];
            Layer& L = m_layers[std::size_t(l)];
            const Piece& s = *L.series;
            if (next[t] >= s.drawn || s.row(next[t]) != j) continue;
            const std::size_t k = next[t]++;
            for (std::size_t h = 0; h < 2; ++h) {
                // Only items and m_order are filled here: the counts, blocks, descents and extents
                // were already set by indexPiece.
                L.items.push_back(s.item(2 * k + h));
                m_order.push_back(std::uint8_t(l));
            }
        }
    }
    for (int l : m_seriesLayers) m_layers[std::size_t(l)].series.reset();
    m_seriesLayers.clear();
    m_seriesItems = 0;
    // The views drew from the shared arrays; they mirror the items from now on.
    ++m_generation;
    markDirty();
}

std::uint64_t RChartModel::Appended(int layer) const
{
    // Counts every item appended since the last clear, removed ones and lazy ones included.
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
        const ChartItem it = L.at(i);
        // The limits are strict: a point lying on a limit is left out.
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
    scanRange(L, 0, L.size(), xLow, xHigh, yLow, yHigh, r);
    return r;
}

RChartModel::Agg RChartModel::aggregate(const Layer& L, std::uint64_t absA, std::uint64_t absB) const
{
    // [absA, absB) absolute indices, all live
    Agg g;
    // removed converts an absolute index to a live position, and removed / kBlock gives the front
    // block's number.
    const std::uint64_t base = L.removed;
    const std::uint64_t firstFull = (absA + kBlock - 1) / kBlock;
    const std::uint64_t endFull = absB / kBlock;
    // Ranges under two blocks, or holding no whole block, are scanned point by point. Otherwise,
    // were kBlock 4, range [3, 14) gives firstFull 1 and endFull 3: item 3 is scanned, blocks 1
    // and 2 (items 4 to 11) are summed, and items 12 and 13 are scanned. Only blocks lying wholly
    // inside the live range are summed, so a front block still holding removed points is never
    // read whole.
    if (absB - absA < 2 * kBlock || firstFull >= endFull) {
        for (std::uint64_t i = absA; i < absB; ++i) {
            const ChartItem it = L.at(std::size_t(i - base));
            if (inBox(it.x, it.y)) g.add(it.x, it.y);
        }
        return g;
    }
    for (std::uint64_t i = absA; i < firstFull * kBlock; ++i) {
        const ChartItem it = L.at(std::size_t(i - base));
        if (inBox(it.x, it.y)) g.add(it.x, it.y);
    }
    const std::uint64_t blockBase = base / kBlock;
    for (std::uint64_t b = firstFull; b < endFull; ++b) g.add(L.blocks[std::size_t(b - blockBase)]);
    for (std::uint64_t i = endFull * kBlock; i < absB; ++i) {
        const ChartItem it = L.at(std::size_t(i - base));
        if (inBox(it.x, it.y)) g.add(it.x, it.y);
    }
    return g;
}

MinMax RChartModel::toResult(const Agg& g)
{
    MinMax m;
    m.MinX = g.minX;
    m.MaxX = g.maxX;
    m.MinY = g.minY;
    m.MaxY = g.maxY;
    return m;
}

MinMax RChartModel::FindMinMax(int layer, double xLow, double yLow, double xHigh, double yHigh) const
{
    MinMax r;
    if (!validLayer(layer)) return r;
    const Layer& L = m_layers[std::size_t(layer)];
    if (L.size() == 0) return r;
    // The aggregates cover the points inside the no-limit box; other limits are scanned.
    if (!(yLow == -kNoLimit && yHigh == kNoLimit)) return FindMinMaxScan(layer, xLow, yLow, xHigh, yHigh);

    if (xLow == -kNoLimit && xHigh == kNoLimit) {
        // The whole extent is a cache, rebuilt here after a removal invalidated it; the const_cast
        // lets the const query refill it.
        if (!L.wholeValid) {
            Layer& M = const_cast<Layer&>(L);
            M.whole = aggregate(L, L.removed, L.appended);
            M.wholeValid = true;
        }
        return toResult(L.whole);
    }
    // Limits wider than the no-limit box would take in points the aggregates never counted, so
    // those go to the scan as well.
    if (L.descents == 0 && xLow >= -kNoLimit && xHigh <= kNoLimit) {
        // X ascends: the points strictly inside (xLow, xHigh) form one run of indices.
        // First index whose X passes `pass`, by bisection over the ascending X.
        auto firstWhere = [&](auto pass) {
            std::size_t lo = 0, hi = L.size();
            while (lo < hi) {
                const std::size_t mid = lo + (hi - lo) / 2;
                if (pass(L.at(mid).x))
                    hi = mid;
                else
                    lo = mid + 1;
            }
            return lo;
        };
        // Example: X values 1, 2, 3, 4, 5 with xLow 2 and xHigh 5 give a = 2 and b = 4, the items
        // with X 3 and 4.
        const std::size_t a = firstWhere([&](double x) { return xLow < x; });
        const std::size_t b = firstWhere([&](double x) { return !(x < xHigh); });
        // No point lies strictly inside, so the result is empty.
        if (a >= b) return r;
        const std::uint64_t ia = L.removed + a;
        const std::uint64_t ib = L.removed + b;
        return toResult(aggregate(L, ia, ib));
    }
    return FindMinMaxScan(layer, xLow, yLow, xHigh, yHigh);
}

MinMax RChartModel::SampleExtent(int layer) const
{
    MinMax r;
    if (!validLayer(layer)) return r;
    const Layer& L = m_layers[std::size_t(layer)];
    if (L.size() == 0) return r;
    // The first item ever appended is the move to the value the trace went on from; while it
    // is still held, it is no sample of this series.
    const bool opening = L.removed == 0 && !L.at(0).line;
    // Otherwise the extent covers every live item, as the no-limit aggregates count them.
    return toResult(aggregate(L, L.removed + (opening ? 1 : 0), L.appended));
}

// ---------------------------------------------------------------- scales and painting

void RChartModel::CrossHairSetPos(int i, double x, double y)
{
    // Moving a cross hair reports crossChanged, not markDirty.
    RCrossHair& c = CrossHair(i);
    c.PosX = x;
    c.PosY = y;
    crossChanged();
}

void RChartModel::markDirty()
{
    m_dirty = true;
    // m_notified stops further notices until it is cleared, and no notice goes out while painting
    // is suppressed; m_dirty keeps the change for later.
    if (!m_suppressed && !m_notified && m_onDirty) {
        m_notified = true;
        m_onDirty();
    }
}

void RChartModel::SuppressPaint(bool on)
{
    m_suppressed = on;
    // Lifting suppression sends the notice that was held back while it was on.
    if (!on && m_dirty && !m_notified && m_onDirty) {
        m_notified = true;
        m_onDirty();
    }
}

void RChartModel::ShowGraf()
{
    // Requests a repaint without changing the items.
    markDirty();
}

} // namespace kvr
