#include <QtTest>
#include "core/runtime.h"
using namespace kvr;
class TestRuntime : public QObject { Q_OBJECT
private slots:
    void smoke() { QCOMPARE(FloatToStr(1.5, ','), QString("1,5")); }
};
QTEST_MAIN(TestRuntime)
#include "test_runtime.moc"
