/*
 * Tests the ToggleSwitch widget by counting its switched signal with QSignalSpy. Changes made from
 * code emit only when the state actually changes, while silent changes and a detached handler emit
 * nothing. Mouse clicks and the space key toggle it as a user would. The tests also check the
 * state caption text and that hiding the caption shrinks the size hint.
 */
#include <QtTest>

#include "display/toggleswitch.h"

using namespace kvr;

class TestToggleSwitch : public QObject {
    Q_OBJECT
private slots:
    void handlerRunsOnEveryChange();
    void silentAndDetached();
    void userClick();
};

void TestToggleSwitch::handlerRunsOnEveryChange()
{
    ToggleSwitch sw;
    QSignalSpy spy(&sw, &ToggleSwitch::switched);
    QVERIFY(!sw.isOn());
    QCOMPARE(sw.stateCaption(), QString("Off"));

    sw.setOn(true); // change from code runs the handler
    sw.setOn(true); // no change, no handler
    sw.setOn(false);
    // Three calls give two signals, and each signal carries the new state as its first argument.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
    sw.setOn(true);
    QCOMPARE(sw.stateCaption(), QString("On"));
}

void TestToggleSwitch::silentAndDetached()
{
    ToggleSwitch sw;
    QSignalSpy spy(&sw, &ToggleSwitch::switched);
    sw.setStateSilently(true);
    QVERIFY(sw.isOn());
    QCOMPARE(spy.count(), 0);
    QVERIFY(sw.handlerAttached()); // the silent change gives the handler back

    sw.setHandlerAttached(false);
    sw.setOn(false);
    QCOMPARE(spy.count(), 0);
    sw.setStateSilently(true);
    QVERIFY(!sw.handlerAttached()); // a detached handler stays detached
    sw.setHandlerAttached(true);
    // This emits because the preceding silent call left the switch on, so turning it off is a real
    // change.
    sw.setOn(false);
    QCOMPARE(spy.count(), 1);
}

void TestToggleSwitch::userClick()
{
    ToggleSwitch sw;
    // The widget is sized and shown so that the click at x=10, mid-height, lands inside it.
    sw.resize(sw.sizeHint());
    sw.show();
    QSignalSpy spy(&sw, &ToggleSwitch::switched);
    QTest::mouseClick(&sw, Qt::LeftButton, {}, QPoint(10, sw.height() / 2));
    QVERIFY(sw.isOn());
    QCOMPARE(spy.count(), 1);
    // Key events go only to the focused widget, so the space key needs focus first.
    sw.setFocus();
    QTest::keyClick(&sw, Qt::Key_Space);
    QVERIFY(!sw.isOn());
    QCOMPARE(spy.count(), 2);

    // Hidden state captions make the switch narrower.
    const int withCaption = sw.sizeHint().width();
    sw.setStateCaptionVisible(false);
    QVERIFY(sw.sizeHint().width() < withCaption);
}

QTEST_MAIN(TestToggleSwitch)
#include "test_toggleswitch.moc"
