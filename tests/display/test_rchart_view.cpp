#include <QtTest>
class T : public QObject { Q_OBJECT private slots: void t() {} };
QTEST_MAIN(T)
#include "test_rchart_view.moc"
