#pragma once
// The chart model: the single source of truth of one chart, with no widget. It keeps the
// layers with their ranges and joint axes, the scales, the crosshairs and the drawing list.
// The view (RChart) only mirrors it; nothing is ever read back from the plotting library,
// which silently refuses zero-width, NaN and huge ranges that the drawing routines produce.
//
// X values are date-times (days since 30 Dec 1899). Items are appended in one chart-wide
// order, so removing the first item removes the oldest item of the whole chart.
#include "chunked_queue.h"
#include "item_queue.h"
#include "point_array.h"
#include "core/colors.h"
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace kvr {

// The search limits that mean "no limit": the largest single-precision number.
constexpr double kNoLimit = 3.4028234663852886e38;
// What FindMinMax reports when no point lies within the limits.
constexpr double kNoPoint = 1.7e308;

enum TPenStyle : std::uint8_t { psSolid = 0, psDash = 1, psDot = 2 };
enum TCrossHairMode : std::uint8_t { chOff = 0, chHorz = 1, chVert = 2, chBoth = 3 };

enum class ScaleId { Scale1X, Scale1Y, Scale2Y, Scale3Y, Scale4Y };

// One trace of a replay appended in one piece (RChartModel::AppendRows). Its points stay in
// arrays that the chart and its view share; its items are implied by them.
struct SeriesTrace {
    int layer = 1;
    TColor color = 0;
    std::uint8_t width = 1;
    std::uint8_t pen = psSolid;
    double startY = 0;                   // the value the trace goes on from
    std::shared_ptr<const PointArray> y; // a value for every row of the shared times
    // The rows drawn, ascending; null when every row is drawn.
    std::shared_ptr<const RowList> rows;
};

// Look of one scale. Its range is that of its layer's axis (see RangeLow / RangeHigh).
struct RScale {
    bool Visible = false;
    bool RightSide = false; // Y scales: left (false) or right (true) of the plot
    int ScalePos = 0;       // distance from the plot in pixels
    QString Caption;
    TColor ColorScale = 0; // black
    TColor FontColor = 0;
};

struct RCrossHair {
    TCrossHairMode Mode = chOff;
    int Layer = 1;
    TColor Color = 0;
    int Width = 1;
    TPenStyle Pen = psSolid;
    double PosX = 0;
    double PosY = 0;
};

struct MinMax {
    double MinX = kNoPoint, MinY = kNoPoint, MaxX = -kNoPoint, MaxY = -kNoPoint;
    bool found() const { return MinX <= MaxX; }
};

class RChartModel {
public:
    static constexpr int kLayers = 16;

    RChartModel();

    // ---- layers and ranges ----
    // Ties the X (or Y) axis of `layer` to that of `controller` (0: own axis).
    void SetJointX(int layer, int controller);
    void SetJointY(int layer, int controller);
    int JointX(int layer) const;
    int JointY(int layer) const;
    // Sets the ranges of one layer (0: all 16). A joint axis keeps its controller's range and
    // ignores the values passed; layers joint to this one follow its new range.
    void SetRange(int layer, double xLow, double yLow, double xHigh, double yHigh);
    // The effective ranges of a layer, joint axes resolved.
    double XLow(int layer) const;
    double XHigh(int layer) const;
    double YLow(int layer) const;
    double YHigh(int layer) const;
    // Current range of a scale: Scale1X is layer 1's X, ScalekY is layer k's Y.
    double RangeLow(ScaleId s) const;
    double RangeHigh(ScaleId s) const;
    // Fits the Y range of a layer (0: every layer) to all its points, widened at each end by
    // `percent` of the span. A layer without points keeps its range.
    void AutoRangeYOnly(int layer, double percent);

    // ---- drawing list ----
    void SetActiveLayer(int layer); // 1..16, others ignored
    int ActiveLayer() const { return m_active; }
    void SetDataColor(TColor c) { m_color = c; }
    void SetLineWidth(int w) { m_width = std::uint8_t(w < 0 ? 0 : (w > 255 ? 255 : w)); }
    void SetPenStyle(TPenStyle p) { m_pen = p; }
    TColor DataColor() const { return m_color; }
    int LineWidth() const { return m_width; }
    TPenStyle PenStyle() const { return TPenStyle(m_pen); }
    void MoveTo(double x, double y);
    void DrawTo(double x, double y);
    // Removes the oldest item of the whole chart, whatever its layer; nothing when empty.
    void RemoveFirstItem();
    // Removes every item of every layer.
    void ClearGraf();

    // Appends, row by row of `x` and within a row trace by trace in the order given, what
    //   SetActiveLayer(layer); SetDataColor(color); SetLineWidth(width); SetPenStyle(pen);
    //   MoveTo(x[row - 1] (x[0] for the first row), the trace's previous value);
    //   DrawTo(x[row], y[row]);
    // appends for every row the trace draws. On an empty chart with one trace per layer the
    // items are not stored one by one: a million-row file replays in one pass per trace,
    // and the view draws from the same arrays. Otherwise the calls above are made.
    void AppendRows(std::shared_ptr<const PointArray> x, const std::vector<SeriesTrace>& traces);

    int ItemCount() const { return int(m_order.size() + m_seriesItems); }
    int ItemCount(int layer) const;
    // Item i (0 = oldest) of a layer.
    ChartItem Item(int layer, int i) const;
    // Layer of the i-th oldest item of the chart.
    int LayerOfItem(int i) const;

    // Bytes held for the items and their extremes (arrays shared with a view included).
    std::size_t MemoryBytes() const;

    // A layer appended in one piece by AppendRows and unchanged since: its shared times and
    // trace, for a view that draws from them; false otherwise.
    bool Series(int layer, std::shared_ptr<const PointArray>& x, const SeriesTrace*& trace) const;

    // Extremes over the points of a layer's items (the end point of every move and line)
    // that lie strictly within the limits. Kept incrementally: the fits of the live
    // drawing cost no more late in a long recording than early on, and give exactly what a
    // scan over every point gives.
    MinMax FindMinMax(int layer, double xLow, double yLow, double xHigh, double yHigh) const;
    // The same by a scan over every point; the reference for the fast path.
    MinMax FindMinMaxScan(int layer, double xLow, double yLow, double xHigh, double yHigh) const;
    // Extremes over the layer's samples, whatever their time: every point it holds (within
    // the no-limit box) except the opening move of its trace while that is held, which only
    // carries the value the trace went on from (0, or what a chart drew before a redraw).
    // The Y range of a window that is the whole series: its first and last samples count.
    MinMax SampleExtent(int layer) const;

    // ---- scales, margins, crosshairs ----
    RScale& Scale(ScaleId s) { return m_scales[int(s)]; }
    const RScale& Scale(ScaleId s) const { return m_scales[int(s)]; }
    int MarginLeft = 40, MarginRight = 20, MarginTop = 20, MarginBottom = 40;
    RCrossHair& CrossHair(int i) { return m_cross[std::size_t(clampCross(i))]; }
    const RCrossHair& CrossHair(int i) const { return m_cross[std::size_t(clampCross(i))]; }
    void CrossHairSetPos(int i, double x, double y);
    // Setters that the receive parser, the header and the redraw use; each repaints.
    void SetScaleVisible(ScaleId s, bool on)
    {
        Scale(s).Visible = on;
        lookChanged();
    }
    void SetScaleCaption(ScaleId s, const QString& c)
    {
        Scale(s).Caption = c;
        lookChanged();
    }
    void SetScalePos(ScaleId s, int px)
    {
        Scale(s).ScalePos = px;
        lookChanged();
    }
    // ColorScale and the font colour together.
    void SetScaleColor(ScaleId s, TColor c)
    {
        Scale(s).ColorScale = c;
        Scale(s).FontColor = c;
        lookChanged();
    }
    void SetMarginLeft(int px)
    {
        MarginLeft = px;
        lookChanged();
    }
    void SetCrossHairMode(int i, TCrossHairMode m)
    {
        CrossHair(i).Mode = m;
        crossChanged();
    }
    // Call after changing scales, margins or crosshairs directly, so the view repaints.
    void Touch() { lookChanged(); }

    // ---- painting ----
    void SuppressPaint(bool on);
    bool PaintSuppressed() const { return m_suppressed; }
    void ShowGraf(); // asks the view to repaint with the current items and ranges

    // ---- for the view: change tracking ----
    // Called (at most once until the next MarkSynced) when the model changed while painting
    // is allowed.
    void SetDirtyCallback(std::function<void()> cb) { m_onDirty = std::move(cb); }
    bool Dirty() const { return m_dirty; }
    void MarkSynced()
    {
        m_dirty = false;
        m_notified = false;
    }
    // The view could not paint (painting suppressed): ask again once painting is allowed.
    void RearmNotify() { m_notified = false; }
    // Bumped by ClearGraf; the view rebuilds everything when it changes.
    std::uint64_t Generation() const { return m_generation; }
    // Items ever appended to / removed from the front of a layer since the last ClearGraf.
    std::uint64_t Appended(int layer) const;
    std::uint64_t Removed(int layer) const;
    // Bumped by every range, scale or margin change, and by Touch.
    std::uint64_t LookVersion() const { return m_lookVersion; }
    // Bumped by CrossHairSetPos and SetCrossHairMode: a cursor that follows the mouse
    // repaints its own line, not the whole chart.
    std::uint64_t CrossVersion() const { return m_crossVersion; }

private:
    struct Agg {
        double minX = kNoPoint, maxX = -kNoPoint, minY = kNoPoint, maxY = -kNoPoint;
        void add(double x, double y)
        {
            if (x < minX) minX = x;
            if (x > maxX) maxX = x;
            if (y < minY) minY = y;
            if (y > maxY) maxY = y;
        }
        void add(const Agg& o)
        {
            if (o.minX < minX) minX = o.minX;
            if (o.maxX > maxX) maxX = o.maxX;
            if (o.minY < minY) minY = o.minY;
            if (o.maxY > maxY) maxY = o.maxY;
        }
    };
    static constexpr std::uint64_t kBlock = 64;
    struct Piece {
        std::shared_ptr<const PointArray> x;
        SeriesTrace trace;
        std::size_t drawn = 0; // rows drawn: two items each
        std::size_t row(std::size_t k) const { return trace.rows ? (*trace.rows)[k] : k; }
        ChartItem item(std::size_t i) const;
    };
    struct Layer {
        double xLow = 0, xHigh = 1, yLow = 0, yHigh = 1;
        int jointX = 0, jointY = 0;
        ChartItemQueue items;
        std::uint64_t appended = 0, removed = 0; // absolute index of items.front() == removed
        // Aggregates over the points that lie within the no-limit box, per block of kBlock
        // absolute indices; blocks.front() is block number removed / kBlock.
        ChunkedQueue<Agg, 4096> blocks;
        Agg whole; // all current items; valid while wholeValid
        bool wholeValid = true;
        std::uint64_t descents = 0;          // adjacent pairs not in ascending X order
        std::shared_ptr<const Piece> series; // set: the items are implied by it, `items` is empty
        std::size_t size() const { return series ? 2 * series->drawn : items.size(); }
        ChartItem at(std::size_t i) const { return series ? series->item(i) : items[i]; }
    };
    static bool inBox(double x, double y)
    {
        return x > -kNoLimit && x < kNoLimit && y > -kNoLimit && y < kNoLimit;
    }
    static int clampCross(int i) { return i < 1 ? 0 : (i > 4 ? 3 : i - 1); }
    bool validLayer(int l) const { return l >= 1 && l <= kLayers; }
    int resolveX(int l) const;
    int resolveY(int l) const;
    void append(bool line, double x, double y);
    static void indexPiece(Layer& L, const Piece& p);
    // Stores the items of the layers appended in one piece one by one, as appends would have.
    void materialize();
    void materialize() const { const_cast<RChartModel*>(this)->materialize(); }
    // Extremes over the items [absA, absB) (absolute indices, all held) within the no-limit
    // box, from the block aggregates where whole blocks lie inside.
    Agg aggregate(const Layer& L, std::uint64_t absA, std::uint64_t absB) const;
    static MinMax toResult(const Agg& g);
    void scanRange(const Layer& L, std::size_t a, std::size_t b, double xLow, double xHigh, double yLow,
                   double yHigh, MinMax& r) const;
    void markDirty();
    void lookChanged()
    {
        ++m_lookVersion;
        markDirty();
    }
    void crossChanged()
    {
        ++m_crossVersion;
        markDirty();
    }

    std::array<Layer, kLayers + 1> m_layers; // index 0 unused
    ChunkedQueue<std::uint8_t> m_order;      // layer of each item, oldest first
    // Layers appended in one piece, in the order of their traces (the chart then holds no
    // other items, and m_order is empty).
    std::vector<int> m_seriesLayers;
    std::size_t m_seriesItems = 0;
    std::array<RScale, 5> m_scales;
    std::array<RCrossHair, 4> m_cross;
    int m_active = 1;
    TColor m_color = 0;
    std::uint8_t m_width = 1;
    std::uint8_t m_pen = psSolid;
    bool m_suppressed = false;
    bool m_dirty = false;
    bool m_notified = false;
    std::uint64_t m_generation = 0;
    std::uint64_t m_lookVersion = 0;
    std::uint64_t m_crossVersion = 0;
    std::function<void()> m_onDirty;
};

} // namespace kvr
