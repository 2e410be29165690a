#include "rchart_view.h"
#include "core/runtime.h"
#include "timeaxis.h"
#include <qcustomplot.h>
#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

namespace kvr {

namespace {

// The time axis counts days since 1899; QCustomPlot's date ticker expects Unix seconds, so
// the labels and steps are our own. The step follows the width the axis has, so that labels
// never run into each other.
class TimeOfDayTicker : public QCPAxisTicker {
    static constexpr double kLabelSample = 45000.5; // 15.03.2023 12:00:00

public:
    explicit TimeOfDayTicker(QCPAxis* axis) : m_axis(axis) {}
    // The width of the axis rect that the last step was chosen for, and how many steps were chosen.
    int assumedWidth() const { return m_assumedWidth; }
    unsigned runs() const { return m_runs; }

protected:
    double getTickStep(const QCPRange& range) override
    {
        m_withDate = TimeAxisShowsDate(range.size());
        const QFontMetrics fm(m_axis->tickLabelFont());
        // Any date-time gives the widths: the labels are all digits in fixed places (and the
        // window's own ends may lie beyond what a date-time can name).
        int label = fm.horizontalAdvance(TimeToStr(kLabelSample));
        if (m_withDate) label = std::max(label, fm.horizontalAdvance(DateToStr(kLabelSample)));
        // The axis rect is laid out only after the ticks are made: its width from the plot's
        // present width and the margins it keeps, so that a resize is met at once.
        const QCPAxisRect* rect = m_axis->axisRect();
        const int pixels =
            m_axis->parentPlot()->viewport().width() - rect->margins().left() - rect->margins().right();
        m_assumedWidth = pixels;
        ++m_runs;
        m_step = TimeAxisStep(range.size(), pixels, label);
        return m_step.days;
    }
    QVector<double> createTickVector(double, const QCPRange& range) override
    {
        return TimeAxisTicks(range.lower, range.upper, m_step);
    }
    // Between the ticks of months and years, sub ticks on the months (of a year: the quarters,
    // of years: the years) rather than at equal fractions of unequal stretches.
    QVector<double> createSubTickVector(int subTickCount, const QVector<double>& ticks) override
    {
        if (m_step.months == 0) return QCPAxisTicker::createSubTickVector(subTickCount, ticks);
        QVector<double> sub;
        const int months = m_step.months < 12 ? 1 : m_step.months == 12 ? 3 : 12;
        if (ticks.size() < 2 || months >= m_step.months || m_step.months > 120) return sub;
        for (double t : TimeAxisTicks(ticks.front(), ticks.back(), {months * kDaysPerMonth, months}))
            if (!std::binary_search(ticks.begin(), ticks.end(), t)) sub.append(t);
        return sub;
    }
    QString getTickLabel(double tick, const QLocale&, QChar, int) override
    {
        return TimeAxisLabel(tick, m_withDate, m_step.days);
    }

private:
    QCPAxis* m_axis;
    bool m_withDate = false;
    TimeAxisStepping m_step;
    int m_assumedWidth = -1;
    unsigned m_runs = 0;
};

// The time axis chose its step for the margins of the layout before; when this layout moved
// them (the first paint, a scale shown or hidden), the ticks are made again for the width the
// axis has now.
void ReplotSettled(QCustomPlot* plot, const TimeOfDayTicker& ticker, QCustomPlot::RefreshPriority priority)
{
    const unsigned runs = ticker.runs();
    plot->replot(priority);
    if (ticker.runs() != runs && ticker.assumedWidth() != plot->axisRect()->width()) plot->replot(priority);
}

// Numbers shown to the user go through the program's format record, not QLocale.
class NumberTicker : public QCPAxisTicker {
protected:
    QString getTickLabel(double tick, const QLocale&, QChar, int) override { return FloatToStr(tick); }
};

// Wide pens go through the raster engine's general stroker, whose cost grows with every
// segment; a 2-pixel line is drawn instead as two 1-pixel cosmetic passes a pixel apart,
// which the engine draws on its fast path. Not in a picture for print, drawn once and
// scaled: there the passes would part into thin parallel lines.
class WideLineGraph : public QCPGraph {
public:
    using QCPGraph::QCPGraph;

protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override
    {
        const QPen pen = painter->pen();
        if (pen.widthF() < 1.5 || painter->modes().testFlag(QCPPainter::pmNonCosmetic)) {
            QCPGraph::drawLinePlot(painter, lines);
            return;
        }
        QPen thin = pen;
        thin.setWidth(1);
        thin.setCosmetic(true);
        painter->setPen(thin);
        const int passes = std::min(4, int(std::lround(pen.widthF())));
        for (int i = 0; i < passes; ++i) {
            const double d = i;
            painter->translate(d, d);
            QCPGraph::drawLinePlot(painter, lines);
            painter->translate(-d, -d);
        }
        painter->setPen(pen);
    }
};

// Extremes of a block of graph points, for drawing long series at screen resolution.
struct PointAgg {
    double minY = 0, maxY = 0;
    std::uint64_t minI = 0, maxI = 0, nanI = 0;
    bool any = false, nan = false;
    void add(std::uint64_t i, double y)
    {
        if (std::isnan(y)) {
            if (!nan) {
                nan = true;
                nanI = i;
            }
            return;
        }
        if (!any || y < minY) {
            minY = y;
            minI = i;
        }
        if (!any || y > maxY) {
            maxY = y;
            maxI = i;
        }
        any = true;
    }
    // Takes in the extremes of other points, with the earliest index winning ties as the
    // point-by-point adds would have it; merging a point twice changes nothing.
    void merge(const PointAgg& o)
    {
        if (o.nan && (!nan || o.nanI < nanI)) {
            nan = true;
            nanI = o.nanI;
        }
        if (!o.any) return;
        if (!any || o.minY < minY || (o.minY == minY && o.minI < minI)) {
            minY = o.minY;
            minI = o.minI;
        }
        if (!any || o.maxY > maxY || (o.maxY == maxY && o.maxI < maxI)) {
            maxY = o.maxY;
            maxI = o.maxI;
        }
        any = true;
    }
};

QColor Qc(TColor c)
{
    return ToQColor(c);
}

Qt::PenStyle QtPen(std::uint8_t p)
{
    switch (p) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    default: return Qt::SolidLine;
    }
}

// What the plotting library accepts: finite, ordered, non-zero and not huge. The model keeps
// the true range; this only decides what is drawn for it.
bool Displayable(double lo, double hi, double minHalf, QCPRange& out)
{
    if (std::isnan(lo) || std::isnan(hi)) return false;
    const double lim = 4e249;
    lo = std::clamp(lo, -lim, lim);
    hi = std::clamp(hi, -lim, lim);
    if (lo > hi) std::swap(lo, hi);
    if (!(hi - lo > std::max(std::fabs(lo), std::fabs(hi)) * 1e-12 && hi - lo > 1e-200)) {
        const double c = (lo + hi) / 2;
        const double h = std::max(std::fabs(c) * 1e-9, minHalf);
        lo = c - h;
        hi = c + h;
    }
    if (!QCPRange::validRange(lo, hi)) return false;
    out = QCPRange(lo, hi);
    return true;
}

// What the painter can place; other values are drawn as a break.
double Shown(double y)
{
    return (std::isfinite(y) && std::fabs(y) < 1e250) ? y : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

struct RChart::Run {
    // The finest level of block extremes has blocks of 2^kShift0 points: a stretch shorter
    // than that is scanned point by point at repaint, which costs less than keeping 48
    // bytes for every second point of a long series.
    static constexpr std::size_t kShift0 = 6;

    QCPGraph* graph = nullptr;
    TColor color = 0;
    std::uint8_t width = 1;
    std::uint8_t pen = psSolid;
    ChunkedQueue<Vertex, 4096> verts;
    std::uint64_t items = 0;
    // The run's points in drawing order (NaN values are breaks), and their extremes per
    // block of 2^k points for k = kShift0, kShift0 + 1, ...: a repaint hands the plot about
    // two points per pixel column whatever the length of the series.
    ChunkedQueue<QPointF> pts;
    std::uint64_t base = 0; // absolute index of pts.front()
    std::vector<ChunkedQueue<PointAgg, 4096>> levels;
    std::vector<std::uint64_t> levelFirst; // block number of levels[k].front()
    bool unordered = false;
    // A layer the model appended in one piece: the points are read from the arrays the model
    // keeps (its first move, then every row), not copied; the extremes are built at the
    // first repaint, so a chart on a hidden tab costs nothing until it is shown. The arrays
    // live while the model's generation is the one mirrored (sync checks it before any use),
    // so a cleared chart frees them at once, not when its view next syncs.
    const PointArray* seriesX = nullptr;
    const PointArray* seriesY = nullptr;
    double seriesStart = 0;
    std::uint64_t seriesCount = 0;
    bool seriesIndexed = false;

    bool series() const { return seriesX != nullptr; }
    std::uint64_t end() const { return series() ? seriesCount : base + pts.size(); }
    std::uint64_t size() const { return end() - base; }
    QPointF at(std::uint64_t abs) const
    {
        if (!series()) return pts[std::size_t(abs - base)];
        if (abs == 0) return QPointF((*seriesX)[0], Shown(seriesStart));
        return QPointF((*seriesX)[std::size_t(abs - 1)], Shown((*seriesY)[std::size_t(abs - 1)]));
    }
    void push(double x, double y)
    {
        if (!pts.empty() && x < pts.back().x()) unordered = true;
        const std::uint64_t i = end();
        pts.emplace_back(x, y);
        index(i, y);
    }
    // Takes point i (the newest) into the block extremes.
    void index(std::uint64_t i, double y)
    {
        while ((std::uint64_t(1) << (levels.size() + kShift0)) <= i + 1 - base) addLevel(i);
        if (levels.empty()) return;
        // A point goes into the finest level only; a block that this point completes goes
        // up as a whole. Adding every point to each of twenty levels made the catching up of
        // a long file cost twenty times the copying.
        addTo(0, i, y);
        for (std::size_t li = 0; li + 1 < levels.size(); ++li) {
            const std::uint64_t span = std::uint64_t(1) << (li + kShift0); // points per block of level li
            if (((i + 1) & (span - 1)) != 0) break;
            mergeInto(li + 1, i >> (li + 1 + kShift0), levels[li].back());
        }
    }
    void indexSeries()
    {
        if (seriesIndexed) return;
        seriesIndexed = true;
        double prev = -std::numeric_limits<double>::infinity();
        for (std::uint64_t i = 0; i < seriesCount; ++i) {
            const QPointF p = at(i);
            if (p.x() < prev) unordered = true;
            prev = p.x();
            index(i, p.y());
        }
    }
    void mergeInto(std::size_t li, std::uint64_t blk, const PointAgg& g)
    {
        auto& lv = levels[li];
        if (lv.empty()) levelFirst[li] = blk;
        if (blk >= levelFirst[li] + lv.size()) lv.emplace_back();
        lv.back().merge(g);
    }
    void addTo(std::size_t li, std::uint64_t i, double y)
    {
        auto& lv = levels[li];
        const std::uint64_t blk = i >> (li + kShift0);
        if (lv.empty()) levelFirst[li] = blk;
        if (blk >= levelFirst[li] + lv.size()) lv.emplace_back();
        lv.back().add(i, y);
    }
    // A level for the next block size, over the points held before point `newest`.
    void addLevel(std::uint64_t newest)
    {
        levels.emplace_back();
        levelFirst.push_back(0);
        const std::size_t li = levels.size() - 1;
        for (std::uint64_t j = base; j < newest; ++j) addTo(li, j, at(j).y());
    }
    // Extremes of block `blk` of 2^k points, from a level where one is kept.
    PointAgg block(std::size_t k, std::uint64_t blk) const
    {
        if (k >= kShift0 && k - kShift0 < levels.size()) {
            const std::size_t li = k - kShift0;
            return levels[li][std::size_t(blk - levelFirst[li])];
        }
        PointAgg g;
        for (std::uint64_t j = blk << k; j < (blk + 1) << k; ++j) g.add(j, at(j).y());
        return g;
    }
    void popFront(int n)
    {
        for (int j = 0; j < n && !pts.empty(); ++j) {
            pts.pop_front();
            ++base;
        }
        for (std::size_t li = 0; li < levels.size(); ++li)
            while (!levels[li].empty() && levelFirst[li] < (base >> (li + kShift0))) {
                levels[li].pop_front();
                ++levelFirst[li];
            }
    }
};

RChart::RChart(RChartModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    m_plot = new QCustomPlot(this);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_plot);
    m_plot->setFont(QFont(QStringLiteral("Tahoma"), 8));
    m_plot->setBackground(Qt::white);
    m_plot->setNoAntialiasingOnDrag(true);
    m_plot->setPlottingHint(QCP::phCacheLabels, true);
    m_plot->setMouseTracking(true);
    m_plot->installEventFilter(this);

    QCPAxisRect* rect = m_plot->axisRect();
    auto* timeTicker = new TimeOfDayTicker(m_plot->xAxis);
    m_timeTicker = timeTicker;
    m_plot->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(timeTicker));
    m_plot->xAxis->grid()->setPen(QPen(QColor(192, 192, 192), 0, Qt::SolidLine));
    m_plot->xAxis2->setVisible(false);
    m_plot->yAxis2->setVisible(false);
    for (QCPAxis* a : rect->axes()) a->setTickLabelFont(m_plot->font());

    // The cursor lines on a buffered layer of their own: a cursor move repaints that layer
    // and leaves the traces' buffer as it is.
    m_plot->addLayer(QStringLiteral("cursor"), m_plot->layer(QStringLiteral("main")), QCustomPlot::limAbove);
    m_cursorLayer = m_plot->layer(QStringLiteral("cursor"));
    m_cursorLayer->setMode(QCPLayer::lmBuffered);
    for (int i = 0; i < 4; ++i) {
        auto* line = new QCPItemStraightLine(m_plot);
        line->setLayer(m_cursorLayer);
        line->setVisible(false);
        line->setSelectable(false);
        m_cross[std::size_t(i)] = line;
    }

    connect(m_plot, &QCustomPlot::mousePress, this,
            [this](QMouseEvent* e) { emit mouseDown(e->button(), e->modifiers(), e->pos()); });
    connect(m_plot, &QCustomPlot::mouseRelease, this,
            [this](QMouseEvent* e) { emit mouseUp(e->button(), e->modifiers(), e->pos()); });
    connect(m_plot, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) {
        const bool in = m_plot->axisRect()->rect().contains(e->pos());
        double x = 0, y = 0;
        M2R(1, e->pos().x(), e->pos().y(), x, y);
        emit mouseMoveInChart(in, e->modifiers(), x, y);
    });
    connect(m_plot->selectionRect(), &QCPSelectionRect::accepted, this,
            [this](const QRect& r, QInputEvent*) { onSelectionRect(r); });
    setMouseAction(maZoomWindPos);

    m_model.SetDirtyCallback([this] { schedule(); });
    schedule();
}

RChart::~RChart()
{
    m_model.SetDirtyCallback(nullptr);
    m_model.RearmNotify();
}

void RChart::setMouseAction(TMouseAction a)
{
    m_mouseAction = a;
    m_plot->setSelectionRectMode(a == maZoomWindPos ? QCP::srmCustom : QCP::srmNone);
}

void RChart::M2R(int layer, double px, double py, double& x, double& y) const
{
    if (layer < 1 || layer > RChartModel::kLayers) layer = 1;
    const QPoint p = m_plot->mapFrom(this, QPoint(int(px), int(py)));
    const QRect r = m_plot->axisRect()->rect();
    // From the model's ranges, not the plot's: a drag moves the window between repaints, and
    // the next move must already be measured against the moved window.
    const double w = std::max(1, r.width()), h = std::max(1, r.height());
    const double xl = m_model.XLow(layer), xh = m_model.XHigh(layer);
    const double yl = m_model.YLow(layer), yh = m_model.YHigh(layer);
    x = xl + (p.x() - r.left()) / w * (xh - xl);
    y = yl + (r.bottom() - p.y()) / h * (yh - yl);
}

QImage RChart::ToImage(int width, int height)
{
    FlushNow();
    const QImage img = m_plot->toPixmap(width, height).toImage();
    // Rendering at another size leaves the plot's layout at that size; until it is laid out
    // again at its own size, mouse positions would map to the wrong chart coordinates.
    if (width > 0 || height > 0) m_plot->replot(QCustomPlot::rpImmediateRefresh);
    return img;
}

QImage RChart::PrintImage(QSizeF printedMm, double pixelsPerMm)
{
    const int width = qRound(printedMm.width() * pixelsPerMm);
    const int height = qRound(printedMm.height() * pixelsPerMm);
    if (width <= 0 || height <= 0) return {};
    FlushNow();
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    // The layout size the picture would have on a screen of the image's own resolution;
    // the painter's scale then turns its points into the image's pixels.
    constexpr double kMmPerInch = 25.4;
    const int layoutW = std::max(1, qRound(printedMm.width() / kMmPerInch * img.logicalDpiX()));
    const int layoutH = std::max(1, qRound(printedMm.height() / kMmPerInch * img.logicalDpiY()));
    const bool cursorShown = m_cursorLayer->visible();
    m_cursorLayer->setVisible(false);
    {
        QCPPainter painter(&img);
        // Hairlines would stay one pixel wide at any scale and vanish on paper.
        painter.setMode(QCPPainter::pmNonCosmetic);
        painter.scale(double(width) / layoutW, double(height) / layoutH);
        m_plot->toPainter(&painter, layoutW, layoutH);
    }
    m_cursorLayer->setVisible(cursorShown);
    // Laid out at the print size, the plot would map mouse positions wrongly until its next
    // layout at its own size.
    m_plot->replot(QCustomPlot::rpImmediateRefresh);
    return img;
}

void RChart::CopyToClipboard()
{
    QApplication::clipboard()->setImage(ToImage());
}

void RChart::FlushNow()
{
    sync();
    m_model.MarkSynced();
    ReplotSettled(m_plot, *static_cast<const TimeOfDayTicker*>(m_timeTicker), QCustomPlot::rpImmediateRefresh);
}

int RChart::GraphPointCount(int layer) const
{
    int n = 0;
    for (const auto& r : m_layers[std::size_t(layer)].runs) n += int(r->size());
    return n;
}

std::size_t RChart::MemoryBytes() const
{
    std::size_t n = 0;
    for (const LayerMirror& L : m_layers) {
        n += L.created.MemoryBytes();
        for (const auto& r : L.runs) {
            n += sizeof(Run) + r->verts.MemoryBytes() + r->pts.MemoryBytes();
            for (const auto& lv : r->levels) n += lv.MemoryBytes();
        }
    }
    return n;
}

int RChart::GraphRunCount(int layer) const
{
    return int(m_layers[std::size_t(layer)].runs.size());
}

// ---------------------------------------------------------------- repaint scheduling

void RChart::schedule()
{
    if (m_scheduled) return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this, [this] { flush(); }, Qt::QueuedConnection);
}

void RChart::flush()
{
    m_scheduled = false;
    if (m_model.PaintSuppressed()) {
        m_model.RearmNotify();
        return;
    }
    // Hidden: the model stays marked as notified, so it does not call again; showing the
    // widget brings it up to date.
    if (!isVisible()) return;
    if (onlyCrossChanged()) {
        syncCross();
        m_model.MarkSynced();
        m_cursorLayer->replot();
        return;
    }
    sync();
    m_model.MarkSynced();
    ReplotSettled(m_plot, *static_cast<const TimeOfDayTicker*>(m_timeTicker), QCustomPlot::rpQueuedRefresh);
}

bool RChart::onlyCrossChanged() const
{
    if (m_crossSeen == m_model.CrossVersion() || m_generation != m_model.Generation()
        || m_look != m_model.LookVersion())
        return false;
    for (int l = 1; l <= RChartModel::kLayers; ++l) {
        const LayerMirror& L = m_layers[std::size_t(l)];
        if (L.appended != m_model.Appended(l) || L.removed != m_model.Removed(l)) return false;
    }
    return true;
}

void RChart::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    schedule();
}

bool RChart::eventFilter(QObject* o, QEvent* e)
{
    if (o != m_plot) return QWidget::eventFilter(o, e);
    if (e->type() == QEvent::Leave) emit mouseLeave();
    // The plot starts its selection rectangle on any button and accepts it on any release;
    // only the left button draws the zoom window, and another button pressed or released
    // during a left drag neither restarts nor ends it.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease
        || e->type() == QEvent::MouseButtonDblClick) {
        auto* me = static_cast<QMouseEvent*>(e);
        const bool left = me->button() == Qt::LeftButton;
        if (m_plot->selectionRect()->isActive()) {
            if (!left) {
                if (e->type() == QEvent::MouseButtonRelease)
                    emit mouseUp(me->button(), me->modifiers(), me->pos());
                else
                    emit mouseDown(me->button(), me->modifiers(), me->pos());
                return true;
            }
        } else if (e->type() != QEvent::MouseButtonRelease) {
            m_plot->setSelectionRectMode(left && m_mouseAction == maZoomWindPos ? QCP::srmCustom : QCP::srmNone);
        }
        // The second press of a double click reaches the plot as a double click only; it is
        // still a press for our handlers (a quick second middle press starts a drag).
        if (e->type() == QEvent::MouseButtonDblClick) emit mouseDown(me->button(), me->modifiers(), me->pos());
    }
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------- axes

QCPAxis* RChart::scaleAxis(int k)
{
    const bool right = m_model.Scale(ScaleId(k)).RightSide;
    QCPAxis*& a = m_scaleAxes[std::size_t(k)];
    if (a && m_scaleRight[std::size_t(k)] == right) return a;
    QCPAxisRect* rect = m_plot->axisRect();
    QCPAxis* old = a;
    auto used = [&](QCPAxis* x) {
        return std::any_of(m_scaleAxes.begin(), m_scaleAxes.end(), [&](QCPAxis* y) { return y == x; });
    };
    if (k == 1 && !right)
        a = m_plot->yAxis;
    else if (right && !used(m_plot->yAxis2))
        a = m_plot->yAxis2;
    else
        a = rect->addAxis(right ? QCPAxis::atRight : QCPAxis::atLeft);
    a->setTicker(QSharedPointer<QCPAxisTicker>(new NumberTicker));
    a->setTickLabelFont(m_plot->font());
    a->setLabelFont(m_plot->font());
    a->grid()->setPen(QPen(QColor(192, 192, 192), 0, Qt::SolidLine));
    m_scaleRight[std::size_t(k)] = right;
    if (old && old != a) {
        for (auto& L : m_layers)
            for (auto& r : L.runs)
                if (r->graph->valueAxis() == old) r->graph->setValueAxis(a);
        if (old != m_plot->yAxis && old != m_plot->yAxis2)
            rect->removeAxis(old);
        else
            old->setVisible(false);
    }
    return a;
}

QCPAxis* RChart::xAxisOf(int layer)
{
    int l = layer;
    for (int n = 0; n < RChartModel::kLayers && m_model.JointX(l) != 0; ++n) l = m_model.JointX(l);
    if (l == 1) return m_plot->xAxis;
    QCPAxis*& a = m_ownX[std::size_t(l)];
    if (!a) {
        a = m_plot->axisRect()->addAxis(QCPAxis::atBottom);
        a->setVisible(false);
    }
    return a;
}

QCPAxis* RChart::yAxisOf(int layer)
{
    int l = layer;
    for (int n = 0; n < RChartModel::kLayers && m_model.JointY(l) != 0; ++n) l = m_model.JointY(l);
    if (l >= 1 && l <= 4) return scaleAxis(l);
    QCPAxis*& a = m_ownY[std::size_t(l)];
    if (!a) {
        a = m_plot->axisRect()->addAxis(QCPAxis::atLeft);
        a->setVisible(false);
    }
    return a;
}

void RChart::onSelectionRect(const QRect& r)
{
    if (r.width() < 2 || r.height() < 2) return;
    // A window narrower than the time axis can show is refused whole: the plot would draw
    // another window than the one the model, and with it the dose and the cursor, holds.
    const double xl = m_plot->xAxis->pixelToCoord(r.left()), xr = m_plot->xAxis->pixelToCoord(r.right());
    if (!(std::fabs(xr - xl) >= kMinTimeWindow)) return;
    // The zoom window sets every layer with an axis of its own; joint axes follow.
    for (int l = 1; l <= RChartModel::kLayers; ++l) {
        if (l > 4 && !m_ownX[std::size_t(l)] && !m_ownY[std::size_t(l)]) continue;
        QCPAxis* xa = xAxisOf(l);
        QCPAxis* ya = yAxisOf(l);
        const double x1 = xa->pixelToCoord(r.left()), x2 = xa->pixelToCoord(r.right());
        const double y1 = ya->pixelToCoord(r.bottom()), y2 = ya->pixelToCoord(r.top());
        m_model.SetRange(l, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    }
    emit zoomPan();
}

// ---------------------------------------------------------------- mirroring

void RChart::sync()
{
    if (m_generation != m_model.Generation()) {
        for (int l = 1; l <= RChartModel::kLayers; ++l) clearLayer(l);
        m_generation = m_model.Generation();
    }
    for (int l = 1; l <= RChartModel::kLayers; ++l) syncLayer(l);
    if (m_look != m_model.LookVersion()) {
        syncLook();
        m_look = m_model.LookVersion();
    } else if (m_crossSeen != m_model.CrossVersion()) {
        syncCross();
    }
    refreshGraphs();
}

// Hands each graph the points of its visible stretch: all of them while there are few,
// otherwise the extremes of blocks of about two pixel columns, taken from the run's
// block extremes. A repaint thereby costs the same at the end of a day-long recording as
// at its start.
void RChart::refreshGraphs()
{
    const std::uint64_t W = std::uint64_t(std::max(100, m_plot->axisRect()->width()));
    QVector<QCPGraphData> out;
    for (int l = 1; l <= RChartModel::kLayers; ++l) {
        for (auto& rp : m_layers[std::size_t(l)].runs) {
            Run& r = *rp;
            out.clear();
            auto put = [&](std::uint64_t abs) {
                const QPointF p = r.at(abs);
                out.append(QCPGraphData(p.x(), p.y()));
            };
            if (r.series()) r.indexSeries();
            std::uint64_t a = r.base, b = r.end();
            if (!r.unordered && b > a) {
                const QCPRange kr = r.graph->keyAxis()->range();
                // First index whose X passes `pass`, by bisection over the ascending X.
                auto firstWhere = [&](auto pass) {
                    std::uint64_t lo = r.base, hi = r.end();
                    while (lo < hi) {
                        const std::uint64_t mid = lo + (hi - lo) / 2;
                        if (pass(r.at(mid).x()))
                            hi = mid;
                        else
                            lo = mid + 1;
                    }
                    return lo;
                };
                a = firstWhere([&](double x) { return !(x < kr.lower); });
                b = firstWhere([&](double x) { return kr.upper < x; });
                // One neighbour on each side, so that lines run on to the edges.
                if (a > r.base) --a;
                if (b < r.end()) ++b;
            }
            const std::uint64_t m = b > a ? b - a : 0;
            if (r.unordered || m <= 2 * W) {
                out.reserve(int(m));
                for (std::uint64_t i = a; i < b; ++i) put(i);
            } else {
                const std::size_t coarsest = r.levels.empty() ? 1 : r.levels.size() + Run::kShift0 - 1;
                std::size_t k = 1;
                while (k < coarsest && (std::uint64_t(1) << k) < 2 * m / W) ++k;
                auto putAgg = [&](const PointAgg& g) {
                    std::uint64_t idx[3];
                    int c = 0;
                    if (g.any) {
                        idx[c++] = g.minI;
                        if (g.maxI != g.minI) idx[c++] = g.maxI;
                    }
                    if (g.nan) idx[c++] = g.nanI;
                    std::sort(idx, idx + c);
                    for (int j = 0; j < c; ++j) put(idx[j]);
                };
                auto scan = [&](std::uint64_t from, std::uint64_t to) {
                    PointAgg g;
                    for (std::uint64_t j = from; j < to; ++j) g.add(j, r.at(j).y());
                    putAgg(g);
                };
                const std::uint64_t firstFull = (a + (std::uint64_t(1) << k) - 1) >> k;
                const std::uint64_t endFull = b >> k;
                out.reserve(int(3 * W + 8));
                put(a);
                if (firstFull >= endFull) {
                    scan(a + 1, b);
                } else {
                    scan(a + 1, firstFull << k);
                    for (std::uint64_t blk = firstFull; blk < endFull; ++blk) putAgg(r.block(k, blk));
                    scan(endFull << k, b - 1);
                }
                put(b - 1);
            }
            r.graph->data()->set(out, true);
        }
    }
}

void RChart::clearLayer(int layer)
{
    LayerMirror& L = m_layers[std::size_t(layer)];
    for (auto& r : L.runs) m_plot->removeGraph(r->graph);
    L = LayerMirror{};
}

void RChart::syncLayer(int layer)
{
    LayerMirror& L = m_layers[std::size_t(layer)];
    const std::uint64_t A = m_model.Appended(layer), R = m_model.Removed(layer);
    if (A == L.appended && R == L.removed) return;
    if (mirrorSeries(layer)) return;
    const std::uint64_t removals = R - L.removed;
    const std::uint64_t held = L.appended - L.removed;
    if (removals > held || A < L.appended) {
        // The removals reach items never mirrored: start the layer again from the model.
        clearLayer(layer);
        L.appended = L.removed = R;
    } else {
        for (std::uint64_t i = 0; i < removals; ++i) mirrorRemoveFront(layer);
        L.removed = R;
    }
    for (std::uint64_t abs = L.appended; abs < A; ++abs) mirrorAppend(layer, m_model.Item(layer, int(abs - R)));
    L.appended = A;
}

RChart::Run& RChart::addRun(int layer, TColor color, std::uint8_t width, std::uint8_t pen)
{
    auto run = std::make_unique<Run>();
    run->graph = new WideLineGraph(xAxisOf(layer), yAxisOf(layer));
    run->graph->setAntialiased(false);
    run->graph->setAdaptiveSampling(true);
    run->graph->setPen(QPen(Qc(color), width, QtPen(pen)));
    run->color = color;
    run->width = width;
    run->pen = pen;
    LayerMirror& L = m_layers[std::size_t(layer)];
    L.runs.push_back(std::move(run));
    return *L.runs.back();
}

// A layer the model appended in one piece, every row drawn: one run over the model's arrays.
// Its points are those the item by item mirror would make: the first move, then each row's
// end point (each later move starts where the previous line ended).
bool RChart::mirrorSeries(int layer)
{
    LayerMirror& L = m_layers[std::size_t(layer)];
    std::shared_ptr<const PointArray> x;
    const SeriesTrace* t = nullptr;
    if (!L.runs.empty() || L.appended != L.removed || !m_model.Series(layer, x, t) || t->rows) return false;
    const std::uint64_t A = m_model.Appended(layer), R = m_model.Removed(layer);
    Run& run = addRun(layer, t->color, t->width, t->pen);
    run.seriesX = x.get();
    run.seriesY = t->y.get();
    run.seriesStart = t->startY;
    run.seriesCount = x->size() + 1;
    run.items = A - R;
    L.appended = A;
    L.removed = R;
    L.hasLast = true;
    L.lastX = x->back();
    L.lastY = t->y->at(x->size() - 1);
    return true;
}

void RChart::mirrorAppend(int layer, const ChartItem& it)
{
    LayerMirror& L = m_layers[std::size_t(layer)];
    const bool newRun = L.runs.empty() || L.runs.back()->color != it.color || L.runs.back()->width != it.width
        || L.runs.back()->pen != it.pen;
    if (newRun) addRun(layer, it.color, it.width, it.pen);
    Run& run = *L.runs.back();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Values the painter cannot place are drawn as a break.
    auto shown = [&](double y) { return (std::isfinite(y) && std::fabs(y) < 1e250) ? y : nan; };
    auto addPoint = [&](double x, double y) { run.push(x, shown(y)); };
    std::uint8_t created = 0;
    const bool xOk = std::isfinite(it.x);
    if (!it.line) {
        const bool same = !newRun && L.hasLast && !run.verts.empty() && L.lastX == it.x
            && (L.lastY == it.y || (std::isnan(L.lastY) && std::isnan(it.y)));
        if (same) {
            ++run.verts.back().refs;
        } else {
            std::uint8_t pts = 0;
            if (xOk) {
                if (!run.verts.empty()) {
                    addPoint(it.x, nan);
                    ++pts;
                }
                addPoint(it.x, it.y);
                ++pts;
            }
            run.verts.push_back({1, pts});
            created = 1;
        }
    } else {
        if (newRun && L.hasLast) {
            std::uint8_t pts = 0;
            if (std::isfinite(L.lastX)) {
                addPoint(L.lastX, L.lastY);
                pts = 1;
            }
            run.verts.push_back({1, pts});
            ++created;
        }
        std::uint8_t pts = 0;
        if (xOk) {
            addPoint(it.x, it.y);
            pts = 1;
        }
        run.verts.push_back({1, pts});
        ++created;
    }
    L.created.push_back(created);
    ++run.items;
    L.hasLast = true;
    L.lastX = it.x;
    L.lastY = it.y;
}

void RChart::mirrorRemoveFront(int layer)
{
    LayerMirror& L = m_layers[std::size_t(layer)];
    if (L.runs.empty() || L.created.empty()) return;
    Run& run = *L.runs.front();
    const std::uint8_t k = L.created.front();
    L.created.pop_front();
    if (k == 0) {
        if (!run.verts.empty() && run.verts.front().refs > 0) --run.verts.front().refs;
    } else {
        for (std::size_t j = 0; j < k && j < run.verts.size(); ++j)
            if (run.verts[j].refs > 0) --run.verts[j].refs;
    }
    int drop = 0;
    while (!run.verts.empty() && run.verts.front().refs == 0) {
        drop += run.verts.front().points;
        run.verts.pop_front();
    }
    run.popFront(drop);
    if (--run.items == 0) {
        m_plot->removeGraph(run.graph);
        L.runs.pop_front();
    }
    if (L.runs.empty()) L.hasLast = false;
}

void RChart::syncLook()
{
    const RChartModel& m = m_model;
    m_plot->axisRect()->setMinimumMargins(QMargins(m.MarginLeft, m.MarginTop, m.MarginRight, m.MarginBottom));
    QCPRange r;
    QCPAxis* x = m_plot->xAxis;
    const RScale& sx = m.Scale(ScaleId::Scale1X);
    x->setVisible(sx.Visible);
    x->setLabel(sx.Caption);
    if (Displayable(m.XLow(1), m.XHigh(1), 10.0 / 86400.0, r)) x->setRange(r);
    // The horizontal grid follows the first Y scale shown.
    int gridScale = 0;
    for (int k = 1; k <= 4 && !gridScale; ++k)
        if (m.Scale(ScaleId(k)).Visible) gridScale = k;
    for (int k = 1; k <= 4; ++k) {
        const RScale& s = m.Scale(ScaleId(k));
        QCPAxis* a = scaleAxis(k);
        a->setVisible(s.Visible);
        a->grid()->setVisible(k == gridScale);
        a->setLabel(s.Caption);
        const QColor c = Qc(s.ColorScale), f = Qc(s.FontColor);
        a->setBasePen(QPen(c));
        a->setTickPen(QPen(c));
        a->setSubTickPen(QPen(c));
        a->setTickLabelColor(f);
        a->setLabelColor(f);
        a->setOffset(0);
        if (Displayable(m.YLow(k), m.YHigh(k), 0.05, r)) a->setRange(r);
    }
    // Layers 2 to 4 may have an X axis of their own as well; their Y is a scale's.
    for (int l = 2; l <= RChartModel::kLayers; ++l) {
        if (QCPAxis* a = m_ownX[std::size_t(l)])
            if (Displayable(m.XLow(l), m.XHigh(l), 10.0 / 86400.0, r)) a->setRange(r);
        if (QCPAxis* a = m_ownY[std::size_t(l)])
            if (Displayable(m.YLow(l), m.YHigh(l), 0.05, r)) a->setRange(r);
    }
    syncCross();
}

void RChart::syncCross()
{
    const RChartModel& m = m_model;
    m_crossSeen = m.CrossVersion();
    for (int i = 0; i < 4; ++i) {
        const RCrossHair& c = m.CrossHair(i + 1);
        QCPItemStraightLine* line = m_cross[std::size_t(i)];
        line->setVisible(c.Mode != chOff);
        if (c.Mode == chOff) continue;
        line->setPen(QPen(Qc(c.Color), c.Width, QtPen(c.Pen)));
        QCPAxis* xa = xAxisOf(c.Layer);
        QCPAxis* ya = yAxisOf(c.Layer);
        line->point1->setAxes(xa, ya);
        line->point2->setAxes(xa, ya);
        if (c.Mode == chHorz) {
            line->point1->setCoords(0, c.PosY);
            line->point2->setCoords(1, c.PosY);
        } else {
            line->point1->setCoords(c.PosX, 0);
            line->point2->setCoords(c.PosX, 1);
        }
    }
}

} // namespace kvr
