// The chart widget under synthetic mouse events: only the left button draws a zoom window,
// other buttons reach the handlers as plain presses and releases, and the mouse position
// is measured against the model's current window even before a repaint.
#include "display/livecharts.h"
#include "display/rchart_view.h"
#include "display/timeaxis.h"
#include <qcustomplot.h>
#include <QtTest>

using namespace kvr;

namespace {
constexpr double kSec = 1.0 / 86400.0;
constexpr double kT0 = 46000.5;

void Send(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint p)
{
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A press at a, moves to b in steps, a release at b, all with one button.
void Drag(QWidget* w, Qt::MouseButton button, QPoint a, QPoint b)
{
    Send(w, QEvent::MouseButtonPress, button, button, a);
    for (int i = 1; i <= 4; ++i) Send(w, QEvent::MouseMove, Qt::NoButton, button, a + (b - a) * i / 4);
    Send(w, QEvent::MouseButtonRelease, button, Qt::NoButton, b);
}

struct Fixture {
    RChartModel m;
    RChart view{m};
    int zooms = 0, downs = 0, ups = 0;
    Fixture()
    {
        SetupSumChart(m);
        m.SetRange(1, kT0, 0, kT0 + 100 * kSec, 100);
        view.resize(800, 500);
        view.show();
        QObject::connect(&view, &RChart::zoomPan, [this] { ++zooms; });
        QObject::connect(&view, &RChart::mouseDown, [this] { ++downs; });
        QObject::connect(&view, &RChart::mouseUp, [this] { ++ups; });
    }
    QWidget* plot() { return view.plot(); }
    QRect area() { return view.plot()->axisRect()->rect(); }
    double width() const { return m.RangeHigh(ScaleId::Scale1X) - m.RangeLow(ScaleId::Scale1X); }
};
} // namespace

class TestChartMouse : public QObject {
    Q_OBJECT
private slots:
    void onlyTheLeftButtonDrawsTheZoomWindow_data();
    void onlyTheLeftButtonDrawsTheZoomWindow();
    void anotherButtonDuringALeftDragNeitherEndsNorRestartsIt();
    void noZoomWindowWhileTheMouseHasNoAction();
    void positionReadFromTheModelBeforeTheRepaint();
    void deepZoomsStopAtTheNarrowestWindowTheAxisCanShow();
};

void TestChartMouse::onlyTheLeftButtonDrawsTheZoomWindow_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("zooms");
    QTest::newRow("left") << int(Qt::LeftButton) << true;
    QTest::newRow("middle") << int(Qt::MiddleButton) << false;
    QTest::newRow("right") << int(Qt::RightButton) << false;
}

void TestChartMouse::onlyTheLeftButtonDrawsTheZoomWindow()
{
    QFETCH(int, button);
    QFETCH(bool, zooms);
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    f.view.FlushNow();
    const QRect a = f.area();
    const double before = f.width();
    Drag(f.plot(), Qt::MouseButton(button), a.topLeft() + QPoint(100, 50), a.topLeft() + QPoint(300, 200));
    QCOMPARE(f.zooms, zooms ? 1 : 0);
    QCOMPARE(f.downs, 1);
    QCOMPARE(f.ups, 1);
    if (zooms)
        QVERIFY(f.width() < before / 2);
    else
        QCOMPARE(f.width(), before);
    // The next left drag still zooms, whatever the button before it.
    Drag(f.plot(), Qt::LeftButton, a.topLeft() + QPoint(50, 50), a.topLeft() + QPoint(200, 200));
    QCOMPARE(f.zooms, zooms ? 2 : 1);
}

void TestChartMouse::anotherButtonDuringALeftDragNeitherEndsNorRestartsIt()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    f.view.FlushNow();
    const QRect a = f.area();
    const QPoint p0 = a.topLeft() + QPoint(100, 50), p1 = a.topLeft() + QPoint(400, 300);
    const double lo = f.m.XLow(1), w = f.width();
    Send(f.plot(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, p0);
    Send(f.plot(), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, p0 + QPoint(50, 50));
    Send(f.plot(), QEvent::MouseButtonPress, Qt::MiddleButton, Qt::LeftButton | Qt::MiddleButton,
         p0 + QPoint(60, 60));
    Send(f.plot(), QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::LeftButton, p0 + QPoint(70, 70));
    QCOMPARE(f.zooms, 0);
    QCOMPARE(f.downs, 2);
    QCOMPARE(f.ups, 1);
    Send(f.plot(), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, p1);
    Send(f.plot(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, p1);
    QCOMPARE(f.zooms, 1);
    // The window runs from the first press, not from where the middle button went down.
    const double expected = lo + double(p0.x() - a.left()) / a.width() * w;
    QVERIFY(qAbs(f.m.XLow(1) - expected) < w / a.width() * 2);
}

void TestChartMouse::noZoomWindowWhileTheMouseHasNoAction()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    f.view.FlushNow();
    f.view.setMouseAction(maNone);
    const QRect a = f.area();
    Drag(f.plot(), Qt::LeftButton, a.topLeft() + QPoint(100, 50), a.topLeft() + QPoint(300, 200));
    QCOMPARE(f.zooms, 0);
    f.view.setMouseAction(maZoomWindPos);
    Drag(f.plot(), Qt::LeftButton, a.topLeft() + QPoint(100, 50), a.topLeft() + QPoint(300, 200));
    QCOMPARE(f.zooms, 1);
}

void TestChartMouse::positionReadFromTheModelBeforeTheRepaint()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    f.view.FlushNow();
    const QRect a = f.area();
    QList<double> xs;
    QList<bool> ins;
    QObject::connect(&f.view, &RChart::mouseMoveInChart, [&](bool in, Qt::KeyboardModifiers, double x, double) {
        xs << x;
        ins << in;
    });
    const QPoint mid(a.left() + a.width() / 2, a.top() + a.height() / 2);
    Send(f.plot(), QEvent::MouseMove, Qt::NoButton, Qt::NoButton, mid);
    // The window moves on by 50 s; the next move, before any repaint, sees the new window.
    f.m.SetRange(1, kT0 + 50 * kSec, 0, kT0 + 150 * kSec, 100);
    Send(f.plot(), QEvent::MouseMove, Qt::NoButton, Qt::NoButton, mid);
    Send(f.plot(), QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPoint(a.left() - 5, mid.y()));
    QCOMPARE(xs.size(), 3);
    QVERIFY(qAbs((xs[1] - xs[0]) / kSec - 50) < 0.5);
    QVERIFY(qAbs((xs[0] - kT0) / kSec - 50) < 0.5);
    QCOMPARE(ins, (QList<bool>{true, true, false}));
}

// Zoom windows a few pixels wide, again and again: each zoom the axis can show is taken, the
// first one narrower than a second is refused whole, and the window drawn is always the window
// the model holds (the one the dose and the cursor use).
void TestChartMouse::deepZoomsStopAtTheNarrowestWindowTheAxisCanShow()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    int taken = 0;
    for (int i = 0; i < 6; ++i) {
        f.view.FlushNow();
        const QRect a = f.area();
        const double lo = f.m.XLow(1), hi = f.m.XHigh(1);
        const int zoomsBefore = f.zooms;
        const QPoint p0 = a.topLeft() + QPoint(a.width() / 2, 20);
        Drag(f.plot(), Qt::LeftButton, p0, p0 + QPoint(8, 100));
        if (f.zooms > zoomsBefore) {
            ++taken;
            QVERIFY2(f.width() >= kMinTimeWindow, qPrintable(QString::number(f.width() / kSec)));
        } else {
            QCOMPARE(f.m.XLow(1), lo);
            QCOMPARE(f.m.XHigh(1), hi);
        }
        f.view.FlushNow();
        const QCPRange shown = f.view.plot()->xAxis->range();
        QVERIFY2(qAbs(shown.lower - f.m.XLow(1)) < 1e-3 * kSec && qAbs(shown.upper - f.m.XHigh(1)) < 1e-3 * kSec,
                 qPrintable(QString("zoom %1: shown %2 s wide, model %3 s")
                                .arg(i)
                                .arg(shown.size() / kSec)
                                .arg(f.width() / kSec)));
    }
    // 100 s over some 700 pixels: the first window of 8 pixels is about a second, no more.
    QVERIFY(taken >= 1);
    QVERIFY(taken < 6);
}

QTEST_MAIN(TestChartMouse)
#include "test_chart_mouse.moc"
