// The block queue behind the chart point lists must behave exactly as a std::deque would:
// any mismatch shows up as a wrong or stale point on a chart, far from its cause.
#include "display/chunked_queue.h"
#include <QtTest>
#include <algorithm>
#include <deque>
#include <random>

using namespace kvr;

class TestChunkedQueue : public QObject {
    Q_OBJECT
private slots:
    void matchesDequeUnderMixedAppendsAndRemovals_data();
    void matchesDequeUnderMixedAppendsAndRemovals();
    void elementsStayPutWhileOthersComeAndGo();
    void binarySearchOverIteratorsFindsTheSameRun();
};

void TestChunkedQueue::matchesDequeUnderMixedAppendsAndRemovals_data()
{
    QTest::addColumn<int>("appendPercent");
    QTest::addColumn<int>("steps");
    // Growing, scrolling at a steady length across block borders, and draining to empty
    // and refilling, which reuses the block kept back.
    QTest::newRow("mostly appends") << 90 << 20000;
    QTest::newRow("steady scrolling") << 50 << 40000;
    QTest::newRow("draining and refilling") << 30 << 40000;
}

void TestChunkedQueue::matchesDequeUnderMixedAppendsAndRemovals()
{
    QFETCH(int, appendPercent);
    QFETCH(int, steps);
    ChunkedQueue<int, 64> q; // 16 per block: many borders crossed
    std::deque<int> ref;
    std::mt19937 rng(7);
    int next = 0;
    for (int s = 0; s < steps; ++s) {
        const bool burst = s % 5000 < 50; // sometimes fill far past one block
        if (burst || int(rng() % 100) < appendPercent) {
            q.push_back(next);
            ref.push_back(next);
            ++next;
        } else if (!ref.empty()) {
            q.pop_front();
            ref.pop_front();
        }
        QCOMPARE(q.size(), ref.size());
        QCOMPARE(q.empty(), ref.empty());
        if (!ref.empty()) {
            QCOMPARE(q.front(), ref.front());
            QCOMPARE(q.back(), ref.back());
            const std::size_t i = rng() % ref.size();
            QCOMPARE(q[i], ref[i]);
        }
        if (s % 997 == 0) QVERIFY(std::equal(q.begin(), q.end(), ref.begin(), ref.end()));
    }
    q.clear();
    QVERIFY(q.empty());
    q.push_back(5);
    QCOMPARE(q.front(), 5);
    QCOMPARE(q.size(), std::size_t(1));
}

void TestChunkedQueue::elementsStayPutWhileOthersComeAndGo()
{
    ChunkedQueue<double, 64> q;
    for (int i = 0; i < 100; ++i) q.push_back(i);
    const double* kept = &q[50];
    for (int i = 0; i < 40; ++i) q.pop_front();
    for (int i = 0; i < 1000; ++i) q.push_back(-1);
    QCOMPARE(kept, &q[10]);
    QCOMPARE(*kept, 50.0);
}

void TestChunkedQueue::binarySearchOverIteratorsFindsTheSameRun()
{
    ChunkedQueue<double, 64> q;
    for (int i = 0; i < 300; ++i) q.push_back(i / 3); // runs of equal values
    for (int i = 0; i < 7; ++i) q.pop_front();
    const ChunkedQueue<double, 64>& c = q;
    auto a = std::upper_bound(c.begin(), c.end(), 20.0);
    auto b = std::lower_bound(c.begin(), c.end(), 40.0);
    QCOMPARE(a - c.begin(), std::ptrdiff_t(63 - 7));
    QCOMPARE(b - c.begin(), std::ptrdiff_t(120 - 7));
    QCOMPARE(*a, 21.0);
    QCOMPARE(*(b - 1), 39.0);
    QCOMPARE(std::upper_bound(c.begin(), c.end(), 1e9), c.end());
}

QTEST_GUILESS_MAIN(TestChunkedQueue)
#include "test_chunked_queue.moc"
