#pragma once
// The chart widget: renders an RChartModel with QCustomPlot. Appends and removals of the
// model are mirrored into the graph data incrementally; ranges, scales and crosshairs are
// pushed from the model (never read back). Repaints are coalesced to one per pass of the
// event loop and happen only while the widget is visible; a hidden chart catches up when
// it is shown.
#include "rchart_model.h"
#include <QWidget>
#include <QImage>
#include <QPoint>
#include <QSizeF>
#include <array>
#include <deque>
#include <memory>
#include <vector>

class QCustomPlot;
class QCPAxis;
class QCPAxisTicker;
class QCPGraph;
class QCPItemStraightLine;
class QCPLayer;

namespace kvr {

enum TMouseAction { maNone = 0, maZoomWindPos = 1 };

class RChart : public QWidget {
    Q_OBJECT
public:
    // The model is not owned and must outlive the widget.
    explicit RChart(RChartModel& model, QWidget* parent = nullptr);
    ~RChart() override;

    RChartModel& model() { return m_model; }

    // maZoomWindPos: dragging with the left button draws a zoom window; maNone: no action.
    void setMouseAction(TMouseAction a);
    TMouseAction mouseAction() const { return m_mouseAction; }

    // Pixel position (widget coordinates) to chart coordinates of a layer.
    void M2R(int layer, double px, double py, double& x, double& y) const;

    // The chart as an image at its current size (or the size given), and to the clipboard.
    QImage ToImage(int width = 0, int height = 0);
    // The chart for a printed page, printedMm in size at pixelsPerMm: laid out as on a screen
    // of the printed size, so that its texts and lines print at their own sizes, whatever
    // the pixel count. The data only: no cursor lines.
    QImage PrintImage(QSizeF printedMm, double pixelsPerMm);
    void CopyToClipboard();

    // Brings the plot up to date with the model and renders it now, visible or not
    // (image capture, benchmarks).
    void FlushNow();

    QCustomPlot* plot() const { return m_plot; }
    // Data points held by the graphs of a layer (NaN breaks included); for tests.
    int GraphPointCount(int layer) const;
    int GraphRunCount(int layer) const;
    // Bytes held by the mirror of the model (the points handed to the plot not counted).
    std::size_t MemoryBytes() const;

signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos);
    // inChart is false while the mouse is over the widget but outside the plotting area.
    void mouseMoveInChart(bool inChart, Qt::KeyboardModifiers mods, double x, double y);
    void mouseLeave();
    // After the chart's own zoom window has set new ranges in the model.
    void zoomPan();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // Four bytes: one of these is kept for every point of a recording.
    struct Vertex {
        std::uint32_t refs : 30;  // items that share the vertex (a move repeating it adds one)
        std::uint32_t points : 2; // points it placed in the graph: 0, 1, or 2 with a break
    };
    struct Run;
    struct LayerMirror {
        std::deque<std::unique_ptr<Run>> runs;
        ChunkedQueue<std::uint8_t, 4096> created; // vertices created per mirrored item
        std::uint64_t appended = 0, removed = 0;
        bool hasLast = false;
        double lastX = 0, lastY = 0;
    };

    void schedule();
    void flush();
    void sync();
    void syncLook();
    void syncCross();
    bool onlyCrossChanged() const;
    void syncLayer(int layer);
    void clearLayer(int layer);
    Run& addRun(int layer, TColor color, std::uint8_t width, std::uint8_t pen);
    bool mirrorSeries(int layer);
    void mirrorAppend(int layer, const ChartItem& it);
    void mirrorRemoveFront(int layer);
    QCPAxis* xAxisOf(int layer);
    QCPAxis* yAxisOf(int layer);
    QCPAxis* scaleAxis(int k); // k = 1..4
    void onSelectionRect(const QRect& rect);
    void refreshGraphs();

    RChartModel& m_model;
    QCustomPlot* m_plot = nullptr;
    std::array<LayerMirror, RChartModel::kLayers + 1> m_layers;
    std::array<QCPAxis*, 5> m_scaleAxes{}; // 1..4
    std::array<bool, 5> m_scaleRight{};
    std::array<QCPAxis*, RChartModel::kLayers + 1> m_ownX{}, m_ownY{}; // hidden axes of layers 5..16
    std::array<QCPItemStraightLine*, 4> m_cross{};
    std::uint64_t m_generation = ~std::uint64_t(0);
    std::uint64_t m_look = ~std::uint64_t(0);
    std::uint64_t m_crossSeen = ~std::uint64_t(0);
    QCPLayer* m_cursorLayer = nullptr;
    QCPAxisTicker* m_timeTicker = nullptr; // owned by the time axis
    bool m_scheduled = false;
    TMouseAction m_mouseAction = maZoomWindPos;
};

} // namespace kvr
