// What Open shows of a file's series on the real main window: the same window gives the same
// dose however it was reached, whatever decimal separator the cells carry; the whole series
// spans every row and its Y range counts every sample; and a zoom of the shown file does not
// carry over into the next one.
#include <QtTest>

#include "e2e_fixture.h"
#include "open_files.h"
#include "app/mainform.h"
#include "core/messages.h"
#include "device/portlist.h"
#include "display/rchart_view.h"
#include "display/zoompan.h"
#include "files/datafile_open.h"

#include <array>
#include <cstring>
#include <tuple>

using namespace kvr;

namespace {

constexpr double kSec = 1.0 / 86400.0;

// One sample of the four-plus-one recording: channels 1..4 of sensor 1, its head value, and
// sensor 2's head value.
struct Sample {
    QByteArray time;
    std::array<double, 6> v;
};

// How the cells of a file are written: every value with ',', every one with '.', or ',' and
// '.' by turns, cell by cell; optionally the first row's values as integers, which carry no
// separator at all.
enum class Cells { Comma, Dot, Mixed };
constexpr int kIntegersFirst = 4;

QByteArray cell(double v, int how, int row, int n)
{
    if ((how & kIntegersFirst) && row == 0) return QByteArray::number(qRound(v));
    QByteArray t = QByteArray::number(v, 'f', 2);
    const Cells c = Cells(how & 3);
    if (c == Cells::Comma || (c == Cells::Mixed && (row + n) % 2)) t.replace('.', ',');
    return t;
}

// The four-plus-one recording's header, declaring `declared` as its decimal separator, with
// these rows on 14.12.2026. `bad` replaces single cells: {row, value index, text}.
QByteArray recording(const QByteArray& declared, const QList<Sample>& rows, int how,
                     const QList<std::tuple<int, int, QByteArray>>& bad = {})
{
    QByteArray b = fixture("recording_4plus1.csv");
    b.replace("@FILE@", "C:\\old\\r.csv");
    b.replace("Decimal separator;, [comma]", "Decimal separator;" + declared);
    b.truncate(b.indexOf("\r\n;14.12.2026;10:20:30") + 2);
    for (int r = 0; r < rows.size(); ++r) {
        QByteArray line = ";14.12.2026;" + rows[r].time;
        for (int n = 0; n < 6; ++n) {
            QByteArray text = cell(rows[r].v[std::size_t(n)], how, r, n);
            for (const auto& [br, bn, btext] : bad)
                if (br == r && bn == n) text = btext;
            line += ';' + text;
        }
        line += ";0;0;0;0;0;;" + cell(23.5, how, r, 0) + ';' + cell(24, how, r, 1) + "\r\n";
        b += line;
    }
    return b + "\r\n***File closed***;14.12.2026;10:20:40\r\n";
}

QList<Sample> samples(const QList<QByteArray>& times, int seed)
{
    QList<Sample> out;
    for (int r = 0; r < times.size(); ++r) {
        Sample s{times[r], {}};
        for (int n = 0; n < 6; ++n) s.v[std::size_t(n)] = 10 * (n + 1) + ((r * 7 + n * 3 + seed) % 11) * 1.25;
        out << s;
    }
    return out;
}

// Dose, minimum and maximum of every slot of both sensors.
struct Results {
    std::array<double, 30> v{};
    explicit Results(const Device& d)
    {
        std::size_t i = 0;
        for (const Sensor* s : {&d.Sensor1, &d.Sensor2})
            for (int k = 0; k < 5; ++k) {
                v[i++] = s->Dosis[std::size_t(k)];
                v[i++] = s->Min[std::size_t(k)];
                v[i++] = s->Max[std::size_t(k)];
            }
    }
    bool operator==(const Results& o) const { return std::memcmp(v.data(), o.v.data(), sizeof v) == 0; }
};

} // namespace

class TestOpenSeriesE2e : public E2eTest {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString write(const QString& name, const QByteArray& bytes) { return writeInto(m_dir, name, bytes); }
    void open(TMainForm& f, const QString& path)
    {
        ScriptedOpen dlg;
        dlg.name = path;
        f.OpenQuestions = &dlg;
        f.KVR_CSV_OpenClick();
        f.OpenQuestions = nullptr;
    }
    static void zoom(TMainForm& f, TDateTime lo, TDateTime hi)
    {
        f.Charts.RChart1.SetRange(0, lo, 0, hi, 200);
        f.RChart1ZoomPan(f.RChart1);
    }

private slots:
    void initTestCase() { setUpCase(); }
    void init()
    {
        setUpTest();
        SetPortListSource([] { return QStringList(); });
        FormatSettings() = TFormatSettings();
    }

    // Open, Reset Zoom, a zoom into part of the series and one back to the whole of it: the
    // whole series gives the same numbers every time, the true sums of the file, whatever
    // separator the file declares, the cells carry, or was in force before.
    void theWholeSeriesGivesTheSameDoseHoweverItIsReached_data()
    {
        QTest::addColumn<QByteArray>("declared");
        QTest::addColumn<int>("cells");
        QTest::addColumn<QChar>("before");
        const QByteArray comma = ", [comma]", dot = ". [dot]";
        const int c = int(Cells::Comma), d = int(Cells::Dot), m = int(Cells::Mixed);
        QTest::newRow("cells in the declared separator") << comma << c << QChar('.');
        QTest::newRow("cells in the other separator") << comma << d << QChar(',');
        QTest::newRow("a dot file of comma cells") << dot << c << QChar('.');
        QTest::newRow("the other separator after a first row of integers")
            << comma << (d | kIntegersFirst) << QChar(',');
        QTest::newRow("a dot file of comma cells after integers") << dot << (c | kIntegersFirst) << QChar('.');
        QTest::newRow("both separators in one file") << comma << m << QChar(',');
        QTest::newRow("both, after a first row of integers") << dot << (m | kIntegersFirst) << QChar(',');
    }
    void theWholeSeriesGivesTheSameDoseHoweverItIsReached()
    {
        QFETCH(QByteArray, declared);
        QFETCH(int, cells);
        QFETCH(QChar, before);
        QList<QByteArray> times;
        for (int s = 30; s < 42; ++s) times << "10:20:" + QByteArray::number(s);
        const QList<Sample> rows = samples(times, cells);
        TMainForm f;
        FormatSettings().DecimalSeparator = before;
        open(f, write("series.csv", recording(declared, rows, cells)));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        QCOMPARE(f.RL->RowCount(), rows.size());

        // The file's own numbers, summed in row order as the dose sums them.
        std::array<double, 6> sum{}, mn, mx;
        mn.fill(1e300);
        mx.fill(-1e300);
        for (int r = 0; r < rows.size(); ++r)
            for (std::size_t n = 0; n < 6; ++n) {
                const double v = (cells & kIntegersFirst) && r == 0 ? qRound(rows[r].v[n]) : rows[r].v[n];
                sum[n] += v;
                mn[n] = std::min(mn[n], v);
                mx[n] = std::max(mx[n], v);
            }
        const Sensor& s1 = f.KVR.Sensor1;
        for (int k = 1; k <= 4; ++k) {
            QCOMPARE(s1.Dosis[std::size_t(k)], sum[std::size_t(k - 1)]);
            QCOMPARE(s1.Min[std::size_t(k)], mn[std::size_t(k - 1)]);
            QCOMPARE(s1.Max[std::size_t(k)], mx[std::size_t(k - 1)]);
        }
        QCOMPARE(s1.Dosis[0], sum[4]);
        QCOMPARE(s1.Max[0], mx[4]);
        QCOMPARE(f.KVR.Sensor2.Dosis[0], sum[5]);
        QCOMPARE(f.KVR.Sensor2.Min[0], mn[5]);
        const Results atOpen(f.KVR);

        f.ResetZoomExecute();
        QVERIFY(Results(f.KVR) == atOpen);
        const TDateTime lo = f.Charts.RChart1.RangeLow(ScaleId::Scale1X);
        const TDateTime hi = f.Charts.RChart1.RangeHigh(ScaleId::Scale1X);
        zoom(f, lo + 3.5 * kSec, lo + 7.5 * kSec);
        QVERIFY(!(Results(f.KVR) == atOpen));
        zoom(f, lo, hi);
        QVERIFY(Results(f.KVR) == atOpen);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
    }

    // Cells that are numbers under neither separator, and rows whose date or time cannot be
    // read, count for nothing in every window, and Open says how many of each in one message;
    // Reset Zoom and zooms add no message, a clean file none either.
    void valuesThatAreNoNumbersAreCountedOnceAtOpen()
    {
        QList<QByteArray> times;
        for (int s = 30; s < 36; ++s) times << "10:20:" + QByteArray::number(s);
        const QList<Sample> rows = samples(times, 3);
        TMainForm f;
        open(f,
             write("bad.csv", recording(", [comma]", rows, int(Cells::Comma), {{2, 4, "abc"}, {5, 1, "1,2.5"}})));
        QCOMPARE(
            m_messages,
            QStringList{"2 values of this file are not numbers. The dose, minimum and maximum leave them out."});
        double head = 0, channel2 = 0;
        for (int r = 0; r < rows.size(); ++r) {
            if (r != 2) head += rows[r].v[4];
            if (r != 5) channel2 += rows[r].v[1];
        }
        QCOMPARE(f.KVR.Sensor1.Dosis[0], head);
        QCOMPARE(f.KVR.Sensor1.Dosis[2], channel2);
        f.ResetZoomExecute();
        QCOMPARE(f.KVR.Sensor1.Dosis[0], head);
        zoom(f, f.StartTime, f.Zeit);
        QCOMPARE(m_messages.size(), 1);

        open(f, write("one bad.csv", recording(", [comma]", rows, int(Cells::Dot), {{0, 5, "-x"}})));
        QCOMPARE(m_messages.size(), 2);
        QCOMPARE(
            m_messages[1],
            QStringLiteral("1 value of this file is not a number. The dose, minimum and maximum leave it out."));
        open(f, write("clean.csv", recording(", [comma]", rows, int(Cells::Mixed))));
        QCOMPARE(m_messages.size(), 2);

        // A zero byte inside one row's date, another's time: both rows are shown and left out.
        QByteArray undated = recording(", [comma]", rows, int(Cells::Comma), {{1, 4, "abc"}});
        undated.replace(";14.12.2026;10:20:32;", QByteArrayLiteral(";14.1\0002.2026;10:20:32;"));
        undated.replace(";14.12.2026;10:20:34;", QByteArrayLiteral(";14.12.2026;10:2\0000:34;"));
        open(f, write("undated.csv", undated));
        QCOMPARE(m_messages.size(), 3);
        QCOMPARE(m_messages[2],
                 QStringLiteral("1 value of this file is not a number, and 2 rows have no readable date "
                                "and time. The dose, minimum and maximum leave them out."));
        QCOMPARE(f.RL->RowCount(), rows.size());
        head = 0;
        for (int r = 0; r < rows.size(); ++r)
            if (r != 1 && r != 2 && r != 4) head += rows[r].v[4];
        QCOMPARE(f.KVR.Sensor1.Dosis[0], head);
        f.ResetZoomExecute();
        QCOMPARE(f.KVR.Sensor1.Dosis[0], head);
        QCOMPARE(m_messages.size(), 3);
    }

    // A file cut inside its last row and a row behind zero bytes are said in the one warning
    // after Open, after what the dose leaves out: the cut row is shown and counted as read,
    // the row behind zero bytes not at all. A file that ends in a line end, the writer's own
    // or one cut right after a row, says nothing of either.
    void whatOpenLeavesOutOrFindsCutIsSaidInTheOneWarning()
    {
        QList<QByteArray> times;
        for (int s = 30; s < 36; ++s) times << "10:20:" + QByteArray::number(s);
        const QList<Sample> rows = samples(times, 5);
        const QString cut = "The file's last line has no line end, so its last row may be cut short.";
        const QString behind =
            "holds a row's date and time but was not read, because something stands before them.";
        // The last row cut after the first digit of sensor 1's head value.
        auto cutInLastRow = [&](QByteArray b) {
            const QByteArray head = cell(rows[5].v[4], int(Cells::Comma), 5, 4);
            const qsizetype row = b.indexOf(";14.12.2026;" + rows[5].time + ";");
            b.truncate(b.indexOf(';' + head + ';', row) + 2);
            return b;
        };
        auto behindZeroBytes = [&](QByteArray b) {
            return b.insert(b.indexOf(";14.12.2026;" + rows[2].time + ";"), QByteArray(3, '\0'));
        };
        const QByteArray whole = recording(", [comma]", rows, int(Cells::Comma));
        double head = 0;
        for (int r = 0; r < 5; ++r) head += rows[r].v[4];
        const QByteArray firstDigit = cell(rows[5].v[4], int(Cells::Comma), 5, 4).left(1);

        TMainForm f;
        open(f, write("cut.csv", cutInLastRow(whole)));
        QCOMPARE(m_messages, QStringList{cut});
        QCOMPARE(f.RL->RowCount(), rows.size());
        QCOMPARE(f.RL->Cell(3, rows.size()), QString::fromLatin1(firstDigit));
        QCOMPARE(f.KVR.Sensor1.Dosis[0], head + firstDigit.toDouble());

        open(f, write("zero.csv", behindZeroBytes(whole)));
        QCOMPARE(m_messages.value(1), "1 line of this file " + behind);
        QCOMPARE(f.RL->RowCount(), rows.size() - 1);
        QCOMPARE(f.RL->Cell(2, 3), QString::fromLatin1(rows[3].time));

        open(f,
             write(
                 "both.csv",
                 cutInLastRow(behindZeroBytes(recording(", [comma]", rows, int(Cells::Comma), {{0, 5, "abc"}})))));
        QCOMPARE(m_messages.value(2),
                 "1 value of this file is not a number. The dose, minimum and maximum leave it "
                 "out. 1 line "
                     + behind + ' ' + cut);

        open(f, write("whole.csv", whole));
        open(f, write("rows only.csv", whole.left(whole.indexOf("\r\n\r\n***File closed") + 2)));
        QCOMPARE(m_messages.size(), 3);
        QCOMPARE(f.RL->RowCount(), rows.size());
    }

    // After Open and after Reset Zoom the window is the whole series, from the earliest to
    // the latest row, and its first and last samples count for the Y range.
    void theWholeSeriesShowsEveryRowAndEverySample_data()
    {
        QTest::addColumn<QList<QByteArray>>("times");
        QTest::addColumn<QList<double>>("heads"); // sensor 1's head value per row
        QTest::addColumn<QByteArray>("earliest");
        QTest::addColumn<QByteArray>("latest");
        QTest::newRow("two rows get their own scale, not +/-0.05")
            << QList<QByteArray>{"10:20:30", "10:20:31"} << QList<double>{5, 7} << QByteArray("10:20:30")
            << QByteArray("10:20:31");
        QTest::newRow("a peak on the last row is on the chart")
            << QList<QByteArray>{"10:20:30", "10:20:31", "10:20:32"} << QList<double>{1, 2, 50}
            << QByteArray("10:20:30") << QByteArray("10:20:32");
        QTest::newRow("a clock set back keeps every row in view")
            << QList<QByteArray>{"10:20:35", "10:20:36", "10:20:30", "10:20:31"} << QList<double>{1, 2, 3, 4}
            << QByteArray("10:20:30") << QByteArray("10:20:36");
    }
    void theWholeSeriesShowsEveryRowAndEverySample()
    {
        QFETCH(QList<QByteArray>, times);
        QFETCH(QList<double>, heads);
        QFETCH(QByteArray, earliest);
        QFETCH(QByteArray, latest);
        QList<Sample> rows = samples(times, 0);
        double top = 0, total = 0;
        for (int r = 0; r < rows.size(); ++r) {
            rows[r].v[4] = heads[r];
            top = std::max(top, heads[r]);
            total += heads[r];
        }
        TMainForm f;
        open(f, write("whole.csv", recording(", [comma]", rows, int(Cells::Comma))));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        const TDateTime day = EncodeDate(2026, 12, 14);
        auto at = [&](const QByteArray& t) { return day + StrToTime(QString::fromLatin1(t)); };
        for (int pass = 0; pass < 2; ++pass) {
            const RChartModel& sum = f.Charts.RChart1;
            QCOMPARE(sum.RangeLow(ScaleId::Scale1X), at(earliest));
            QCOMPARE(sum.RangeHigh(ScaleId::Scale1X), at(latest));
            QCOMPARE(f.Charts.MultiChart1.RangeHigh(ScaleId::Scale1X), at(latest));
            QCOMPARE(sum.YLow(1), -0.05);
            QCOMPARE(sum.YHigh(1), top * 1.1);
            QCOMPARE(f.KVR.Sensor1.Dosis[0], total);
            // A narrow zoom, then back to the whole series.
            zoom(f, at(earliest) + 0.5 * kSec, at(earliest) + 0.9 * kSec);
            f.ResetZoomExecute();
        }
    }

    // A zoom window narrows the temperature scale with the others; the next file opened
    // starts from its own scales.
    void aZoomedTemperatureScaleDoesNotCarryOverIntoTheNextFile()
    {
        QList<QByteArray> times{"10:20:30", "10:20:31", "10:20:32"};
        TMainForm f;
        open(f, write("first.csv", recording(", [comma]", samples(times, 1), int(Cells::Comma))));
        zoom(f, f.StartTime + 0.5 * kSec, f.StartTime + 1.5 * kSec);
        QCOMPARE(f.Charts.RChart1.YHigh(3), 200.0);
        open(f, write("second.csv", recording(", [comma]", samples(times, 2), int(Cells::Comma))));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        QCOMPARE(f.Charts.RChart1.YLow(3), 0.0);
        QCOMPARE(f.Charts.RChart1.YHigh(3), 80.0);
        QCOMPARE(f.Charts.RChart1.YHigh(4), 80.0);
    }
};

QTEST_MAIN(TestOpenSeriesE2e)
#include "test_open_series_e2e.moc"
