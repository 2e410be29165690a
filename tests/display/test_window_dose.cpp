// The store of parsed row values held against converting the cell texts, and the window
// dose held against a plain loop over the texts.
#include "display/rowvalues.h"
#include "display/windowdose.h"
#include "core/texttable.h"
#include <QtTest>
#include <cstring>

using namespace kvr;

namespace {

// Three tables laid out as a recording fills them.
struct Tables {
    // add fills each RL row with eight cells: date, time, sensor 1 sum, sensor 2 sum, two empty
    // cells and two fixed texts. M1 and M2 get date, time and three cells per channel for four
    // channels, 14 in all, with the channel value first.
    TextTable RL, M1, M2;
    // The store is declared after the three tables it is built on, so they are constructed before
    // it.
    RowValueStore store{RL, M1, M2};
    Device KVR;

    // Both sensors start connected, with ShowSum set and dose unit "Ws/m2"; n1 and n2 set their
    // channel counts, 4 by default.
    Tables(int n1 = 4, int n2 = 4)
    {
        RL.SetColCount(8);
        M1.SetColCount(14);
        M2.SetColCount(14);
        // Called before the fields below are set, so those settings are what the tests run with.
        ResetSensorRecords(KVR);
        for (Sensor* s : {&KVR.Sensor1, &KVR.Sensor2}) {
            s->connected = true;
            s->ShowSum = true;
            s->DosisEinheit[0] = QStringLiteral("Ws/m2");
        }
        KVR.Sensor1.NumberOfChannels = n1;
        KVR.Sensor2.NumberOfChannels = n2;
    }
    // One sample: date, time, the two sum values, and four channel values per sensor.
    void add(const QString& date, const QString& time, const QString& v1, const QString& v2,
             const QStringList& ch1 = {}, const QStringList& ch2 = {})
    {
        RL.AddRow({date, time, v1, v2, QString(), QString(), QStringLiteral("21,5"), QStringLiteral("22,0")});
        for (auto [t, ch] : {std::pair{&M1, ch1}, std::pair{&M2, ch2}}) {
            QStringList row{date, time};
            // Channel k takes column 3 k + 3, so channel 0 lands in column 3 and channel 3 in
            // column 12. A channel missing from the list gets an empty text from value().
            for (int k = 0; k < 4; ++k) row << ch.value(k) << QString() << QString();
            t->AddRow(row);
        }
    }
};

TDateTime At(int y, int m, int d, int h, int n, int s, int ms = 0)
{
    return EncodeDate(y, m, d) + EncodeTime(h, n, s, ms);
}

bool SameBits(double a, double b)
{
    // Compares the bytes, so 0 and -0 differ and got must match want exactly, not merely compare
    // equal.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A cell's number under the separator its text carries. A text that converts under both
// carries neither and reads the same under both.
bool OwnSeparator(const QString& text, double& v)
{
    // The comma is tried first; "1.5" fails under it and then reads under the dot.
    return TryStrToFloat(text, v, QChar(',')) || TryStrToFloat(text, v, QChar('.'));
}

// The plain loop over the texts, in row order: what the store must reproduce to the bit.
struct Slot {
    // Minimum and maximum start at their reset values, so the first value taken replaces both. A
    // slot that no value reaches keeps them, with a dose of 0.
    double dose = 0, mn = kDoseMinReset, mx = kDoseMaxReset;
};
std::array<Slot, 5> PlainLoop(const Tables& t, int sensor, TDateTime low, TDateTime high)
{
    // Swapped ends are accepted, as the "ends swapped" case needs.
    if (high < low) std::swap(low, high);
    // Both ends and the rows are compared in whole seconds. The "ends with milliseconds" case
    // expects rows 23:59:57 and 23:59:58 from a window of 57.999 to 58.001 s.
    const std::int64_t lo = RowValueStore::ToSeconds(low), hi = RowValueStore::ToSeconds(high);
    std::array<Slot, 5> out;
    const Sensor& s = sensor == 1 ? t.KVR.Sensor1 : t.KVR.Sensor2;
    const TextTable& multi = sensor == 1 ? t.M1 : t.M2;
    for (int r = 1; r <= t.RL.RowCount(); ++r) {
        // A row whose date and time do not parse in this strict format is in no window.
        const QDateTime dt = QDateTime::fromString(t.RL.Cell(1, r) + ' ' + t.RL.Cell(2, r), "dd.MM.yyyy HH:mm:ss");
        if (!dt.isValid()) continue;
        const std::int64_t secs = RowValueStore::ToSeconds(QDateTimeToDateTime(dt));
        if (secs < lo || secs > hi) continue;
        auto take = [&](int k, const QString& text) {
            double v;
            // A text that is a number under neither separator is left out of the dose, minimum and
            // maximum, not counted as 0.
            if (!OwnSeparator(text, v)) return;
            Slot& o = out[std::size_t(k)];
            if (v > o.mx) o.mx = v;
            if (v < o.mn) o.mn = v;
            o.dose += v;
        };
        // Slot 0 is the sensor's sum: column 3 for sensor 1, column 4 for sensor 2.
        take(0, t.RL.Cell(sensor == 1 ? 3 : 4, r));
        // Channel slots 1 to n are filled only for more than one channel, so a one-channel head
        // counts only its sum. Channel k reads column 3 (k - 1) + 3, where add put it. Whether the
        // sensor is connected is not checked here.
        if (s.NumberOfChannels > 1)
            for (int k = 1; k <= s.NumberOfChannels; ++k) take(k, multi.Cell((k - 1) * 3 + 3, r));
    }
    return out;
}

} // namespace

class TestWindowDose : public QObject {
    Q_OBJECT
private slots:
    // Several tests change the global decimal separator, and Integral can change it too, so each
    // test starts from default settings.
    void cleanup() { FormatSettings() = TFormatSettings(); }

    void storeGivesWhatTheTextGives_data()
    {
        QTest::addColumn<QString>("text");
        const char* texts[] = {
            "1,5",
            "1.5",
            "15",
            "-",
            "",
            " 1,5 ",
            "1e3",
            "1,5e-3",
            "1.5E+2",
            "+2",
            "-0",
            "-0,0",
            "1,2,3",
            "1.5,2",
            ",5",
            ".5",
            "5,",
            "5.",
            "abc",
            "1E",
            "1e+",
            "e5",
            "+",
            "-,",
            "12345678901234567890",
            "0,1",
            "0.1",
            "3,4028234663852886e38",
            "1e999",
            "1e-400",
            "4,9e-324",
            "0,30000000000000004",
            "\t7,25\t",
            "7 ,25",
            "١٢",
            "1,5°C",
            "00012,000",
            "123456789012345",
            "1234567890123456",
            "9007199254740993",
            "0,1234567890123456789012",
            "0,0000000000000000000001",
            "0,00000000000000000000001",
            "999999999999999,9",
            "-123,456",
        };
        // Each text names its own row; the empty text gets the name "(empty)".
        for (const char* t : texts) QTest::newRow(t[0] ? t : "(empty)") << QString::fromUtf8(t);
    }
    void storeGivesWhatTheTextGives()
    {
        QFETCH(QString, text);
        Tables t;
        // The text goes into sensor 1's sum, its channels 1 and 4, and sensor 2's channel 2, the
        // four cells checked below. The other cells hold plain numbers.
        t.add("01.02.2026", "10:00:00", text, "0", {text, "1", "2", text}, {"1", text});
        // For each separator, including ';', which no cell uses, the store must succeed exactly
        // when TryStrToFloat does and give the same bits.
        for (QChar sep : {QChar(','), QChar('.'), QChar(';')}) {
            for (RowCell c : {RowCell::Sum1, RowCell::Channel1_1, RowCell::Channel1_4, RowCell::Channel2_2}) {
                double want = 0, got = 0;
                const bool wantOk = TryStrToFloat(text, want, sep);
                const bool gotOk = t.store.Value(1, c, got, sep);
                QVERIFY2(gotOk == wantOk, qPrintable(QString("separator %1 cell %2").arg(sep).arg(int(c))));
                if (wantOk) QVERIFY2(SameBits(got, want), qPrintable(QString::number(got, 'g', 17)));
            }
        }
        // Without a separator: the one the text carries, whatever the one in force.
        for (QChar inForce : {QChar(','), QChar('.')}) {
            FormatSettings().DecimalSeparator = inForce;
            for (RowCell c : {RowCell::Sum1, RowCell::Channel1_1, RowCell::Channel1_4, RowCell::Channel2_2}) {
                double want = 0, got = 0;
                const bool wantOk = OwnSeparator(text, want);
                QCOMPARE(t.store.Value(1, c, got), wantOk);
                if (wantOk) QVERIFY2(SameBits(got, want), qPrintable(QString::number(got, 'g', 17)));
            }
        }
    }

    // Decimals of every length and scale, as a quick conversion must give them to the bit.
    void randomDecimalsConvertAsTheTextDoes()
    {
        Tables t;
        // A fixed seed gives the same 20000 texts on every run, so a failure can be repeated.
        QRandomGenerator rnd(11);
        QStringList texts;
        for (int i = 0; i < 20000; ++i) {
            QString digits;
            // Each text has 1 to 20 digits. The comma goes after point digits, with point from 0
            // to n, and there is no comma when point equals n; one text in four gets a leading
            // minus. Digits "12345" with point 2 give "12,345"; point 0 gives ",12345".
            const int n = 1 + int(rnd.bounded(20));
            for (int k = 0; k < n; ++k) digits += QChar('0' + int(rnd.bounded(10)));
            const int point = int(rnd.bounded(n + 1));
            QString text = (rnd.bounded(4) == 0 ? QStringLiteral("-") : QString()) + digits.left(point);
            if (point < n) text += QLatin1Char(',') + digits.mid(point);
            texts << text;
            t.add("01.02.2026", "10:00:00", text, "0", {text, "1", "2", "3"}, {"1", "2"});
        }
        // Row r holds texts[r - 1], so a failure names the text.
        for (int r = 1; r <= texts.size(); ++r) {
            double want = 0, got = 0;
            QVERIFY(TryStrToFloat(texts[r - 1], want, QChar(',')));
            QVERIFY(t.store.Value(r, RowCell::Sum1, got, QChar(',')));
            QVERIFY2(SameBits(got, want), qPrintable(texts[r - 1]));
        }
    }

    // A whole file read at once is converted table by table side by side; every answer must
    // be what the row-by-row path of a recording gives.
    void wholeFileConvertedAtOnceAnswersAsRowByRow()
    {
        const QStringList texts{"1,5", "-", "2.25", "", "1e3", "x", "7,125"};
        // once is never synced while it fills, so its store converts all rows at the first
        // question; stepwise syncs after every row, as a recording would.
        Tables once, stepwise;
        const int rows = 30000;
        for (int r = 0; r < rows; ++r) {
            // The day is 1 + r / 9000, so the 30000 rows fall on 01 to 04 February. The time is r
            // seconds past midnight, taken modulo a day; for example r = 3725 gives "01:02:05".
            const QString date = QStringLiteral("%1.02.2026").arg(1 + r / 9000, 2, 10, QLatin1Char('0'));
            const QString time = QStringLiteral("%1:%2:%3")
                                     .arg(r / 3600 % 24, 2, 10, QLatin1Char('0'))
                                     .arg(r / 60 % 60, 2, 10, QLatin1Char('0'))
                                     .arg(r % 60, 2, 10, QLatin1Char('0'));
            // v and w step through the texts at different rates, so the sums and channels mix
            // numbers, dashes, empty texts and both separators.
            const QString v = texts[r % texts.size()], w = texts[(r * 3 + 1) % texts.size()];
            for (Tables* t : {&once, &stepwise})
                t->add(r % 4999 == 7 ? QStringLiteral("bad") : date, time, v, w, {w, v, v, w}, {v, w});
            stepwise.store.Sync();
        }
        QCOMPARE(once.store.RowCount(), rows);
        for (int r = 1; r <= rows; ++r) {
            // The seconds must match too, including the no-time value of the "bad" rows.
            QCOMPARE(once.store.Seconds(r), stepwise.store.Seconds(r));
            // Every cell kind from Sum1 to Channel2_4 is asked by its integer value.
            for (int c = int(RowCell::Sum1); c <= int(RowCell::Channel2_4); ++c) {
                double a = 0, b = 0;
                const bool okA = once.store.Value(r, RowCell(c), a, QChar(','));
                const bool okB = stepwise.store.Value(r, RowCell(c), b, QChar(','));
                QCOMPARE(okA, okB);
                if (okA) QVERIFY(SameBits(a, b));
            }
        }
    }

    void rowTimesAreTheDateAndTimeCells_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("dateTime");
        QTest::newRow("plain") << "31.12.2026"
                               << "23:59:59" << true << At(2026, 12, 31, 23, 59, 59);
        QTest::newRow("midnight") << "01.01.2027"
                                  << "00:00:00" << true << At(2027, 1, 1, 0, 0, 0);
        QTest::newRow("short fields") << "1.2.2026"
                                      << "1:2:3" << true << At(2026, 2, 1, 1, 2, 3);
        // A two-digit year maps to 1999, and a time without seconds reads as 12:00:00.
        QTest::newRow("two-digit year") << "01.02.99"
                                        << "12:00" << true << At(1999, 2, 1, 12, 0, 0);
        QTest::newRow("the year 0099 is widened to 1999 as the text path widens it")
            << "01.02.0099"
            << "12:00:00" << true << At(1999, 2, 1, 12, 0, 0);
        QTest::newRow("no such day") << "30.02.2026"
                                     << "12:00:00" << false << 0.0;
        QTest::newRow("hour 24") << "01.02.2026"
                                 << "24:00:00" << false << 0.0;
        QTest::newRow("second 60 is refused, not read as the next minute") << "01.02.2026"
                                                                           << "12:00:60" << false << 0.0;
        QTest::newRow("minute 60 is refused, not read as the next hour") << "01.02.2026"
                                                                         << "12:60:00" << false << 0.0;
        QTest::newRow("empty date") << ""
                                    << "12:00:00" << false << 0.0;
        QTest::newRow("zero from a clean-up") << "0"
                                              << "0" << false << 0.0;
        QTest::newRow("slash date") << "01/02/2026"
                                    << "12:00:00" << false << 0.0;
        // A zero byte in either field makes the row fail, whatever comes before it.
        QTest::newRow("a zero byte inside the date")
            << QString::fromLatin1(QByteArrayLiteral("15.0\0001.2026")) << "12:00:00" << false << 0.0;
        QTest::newRow("a zero byte inside the time")
            << "15.01.2026" << QString::fromLatin1(QByteArrayLiteral("12:0\0000:00")) << false << 0.0;
    }
    void rowTimesAreTheDateAndTimeCells()
    {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(bool, ok);
        QFETCH(double, dateTime);
        Tables t;
        t.add(date, time, "1", "1");
        TDateTime got = -1;
        QCOMPARE(t.store.RowDateTime(1, got), ok);
        if (ok)
            QVERIFY(SameBits(got, StrToDate(date) + StrToTime(time)) && got == dateTime);
        else
            QCOMPARE(t.store.Seconds(1), RowValueStore::kNoTime);
        // A row without a time is in no window: counted for the message after Open.
        QCOMPARE(RowsWithoutTime(t.store), ok ? 0LL : 1LL);
    }

    void storeFollowsEveryChangeOfTheTables()
    {
        Tables t;
        t.add("01.02.2026", "10:00:00", "1", "2", {"3"});
        double v = 0;
        // The first question builds the store. The later changes are made to the tables alone and
        // must show in its answers without a call to Sync.
        QVERIFY(t.store.Value(1, RowCell::Sum1, v, ',') && v == 1);
        t.add("01.02.2026", "10:00:01", "4", "5"); // appended after a question
        QCOMPARE(t.store.RowCount(), 2);
        QVERIFY(t.store.Value(2, RowCell::Sum1, v, ',') && v == 4);
        t.RL.SetCell(3, 1, "7,5"); // a changed cell
        QVERIFY(t.store.Value(1, RowCell::Sum1, v, ',') && v == 7.5);
        t.M1.SetCell(3, 1, "-");
        QVERIFY(!t.store.Value(1, RowCell::Channel1_1, v, ','));
        // Row 2 now lies before row 1. The first row not before 09:30 is row 1, and row 2's
        // seconds follow the new time.
        t.RL.SetCell(2, 2, "09:00:00"); // a changed time moves the row
        QCOMPARE(t.store.FirstRowNotBefore(RowValueStore::ToSeconds(At(2026, 2, 1, 9, 30, 0))), 1);
        QCOMPARE(t.store.Seconds(2), RowValueStore::ToSeconds(At(2026, 2, 1, 9, 0, 0)));
        t.RL.Clear();
        // After the clear the store holds no rows, so any row asked for fails.
        QCOMPARE(t.store.RowCount(), 0);
        QVERIFY(!t.store.Value(1, RowCell::Sum1, v, ','));
        QVERIFY(!t.store.Value(3, RowCell::Channel1_1, v, ',')); // past the channel table's end
    }

    // The cursor's row: first row not earlier than the cursor, the row after the last if none.
    void firstRowNotBefore_data()
    {
        QTest::addColumn<double>("cursor");
        QTest::addColumn<int>("row");
        QTest::newRow("left of the first sample reads row 1") << At(2026, 2, 1, 9, 0, 0) << 1;
        QTest::newRow("on a sample") << At(2026, 2, 1, 10, 0, 1) << 2;
        QTest::newRow("999 ms after a second reads that second") << At(2026, 2, 1, 10, 0, 1, 999) << 2;
        // Five rows, so the row after the last is 6.
        QTest::newRow("right of the last gives the row after it") << At(2026, 2, 1, 11, 0, 0) << 6;
        QTest::newRow("after midnight finds the rows of the next day") << At(2026, 2, 2, 0, 0, 0) << 6;
        QTest::newRow("a row without a time is passed over") << At(2026, 2, 1, 10, 0, 2) << 4;
    }
    void firstRowNotBefore()
    {
        QFETCH(double, cursor);
        QFETCH(int, row);
        // The rows are: 1 at 10:00:00, 2 at 10:00:01, 3 with no time, 4 at 10:00:02 and 5 at
        // 10:00:03. The cursor is taken in whole seconds, so 10:00:01.999 finds row 2.
        Tables t;
        t.add("01.02.2026", "10:00:00", "1", "1");
        t.add("01.02.2026", "10:00:01", "1", "1");
        t.add("0", "0", "1", "1");
        t.add("01.02.2026", "10:00:02", "1", "1");
        t.add("01.02.2026", "10:00:03", "1", "1");
        QCOMPARE(t.store.FirstRowNotBefore(RowValueStore::ToSeconds(cursor)), row);
    }

    // Windows over a recording that crosses midnight, has a clock set back, rows without a
    // time, bad cells and both separators: every slot equals the plain loop bit for bit,
    // whichever separator was in force before (a cell of the other one counts all the same).
    void integralEqualsThePlainLoop_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<int>("rows"); // rows counted by sensor 1's sum, for reading the case
        // Twenty rows, one of them without a time, give 19.
        QTest::newRow("whole table") << At(2026, 1, 1, 0, 0, 0) << At(2026, 12, 1, 0, 0, 0) << 19;
        QTest::newRow("ends swapped") << At(2026, 12, 1, 0, 0, 0) << At(2026, 1, 1, 0, 0, 0) << 19;
        // Both ends count: 23:59:50 to 00:00:00 takes the ten rows 23:59:50 to 23:59:59 and the
        // one at midnight.
        QTest::newRow("10 s wide takes 11 rows") << At(2026, 3, 1, 23, 59, 50) << At(2026, 3, 2, 0, 0, 0) << 11;
        // That is 23:59:55 to 23:59:59 and 00:00:00 to 00:00:04, five rows each.
        QTest::newRow("across midnight") << At(2026, 3, 1, 23, 59, 55) << At(2026, 3, 2, 0, 0, 4) << 10;
        // That is rows 00:00:00 to 00:00:05 and the 00:00:06 row written with a dot, 7 in all.
        QTest::newRow("after midnight only") << At(2026, 3, 2, 0, 0, 0) << At(2026, 3, 2, 0, 0, 30) << 7;
        QTest::newRow("ends with milliseconds")
            << At(2026, 3, 1, 23, 59, 57, 999) << At(2026, 3, 1, 23, 59, 58, 1) << 2;
        QTest::newRow("rows of a clock set back") << At(2026, 3, 1, 23, 0, 0) << At(2026, 3, 1, 23, 0, 1) << 2;
        QTest::newRow("empty window") << At(2026, 5, 1, 0, 0, 0) << At(2026, 5, 1, 1, 0, 0) << 0;
    }
    void integralEqualsThePlainLoop()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(int, rows);
        Tables t;
        const QString d1 = "01.03.2026", d2 = "02.03.2026";
        // Sensor 1's sums are "0," followed by 7 s + 1, so s = 50 gives "0,351"; sensor 2's sum is
        // "1e-3" on every row.
        for (int s = 50; s <= 59; ++s) // 23:59:50 .. 23:59:59, with awkward sums
            t.add(d1, QString("23:59:%1").arg(s), QString("0,%1").arg(s * 7 + 1), "1e-3",
                  {"0,1", "0,2", QString("%1,25").arg(s), "-"}, {"3", "0,30000000000000004", "", "1,5"});
        for (int s = 0; s <= 5; ++s)
            t.add(d2, QString("00:00:0%1").arg(s), QString("%1,5").arg(s), "2", {"1", "1", "1", "1"}, {"9", "9"});
        t.add("", "", "1000", "1000", {"1000"}, {"1000"});  // no time: never in a window
        // These two rows come after the midnight rows but carry 23:00. Sensor 2's sum "x" reads
        // under neither separator.
        t.add(d1, "23:00:00", "-7,5", "x", {"1.5"}, {"2"}); // the clock set back
        t.add(d1, "23:00:01", "8", "3", {"2"}, {"2"});
        t.add(d2, "00:00:06", "1.5", "1,5"); // the other separator
        // '/' matches no cell text. Setting the separator before each pass also undoes any change
        // Integral made to it.
        for (QChar sep : {QChar(','), QChar('.'), QChar('/')}) {
            FormatSettings().DecimalSeparator = sep;
            Device& kvr = t.KVR;
            // Integral writes Dosis, Min and Max of both sensors: slot 0 for the sum and slots 1
            // to 4 for the channels.
            Integral(kvr, t.store, t.RL, low, high);
            for (int sensor : {1, 2}) {
                const auto want = PlainLoop(t, sensor, low, high);
                const Sensor& s = sensor == 1 ? kvr.Sensor1 : kvr.Sensor2;
                for (int k = 0; k < 5; ++k) {
                    QVERIFY2(SameBits(s.Dosis[k], want[k].dose),
                             qPrintable(QString("sensor %1 slot %2").arg(sensor).arg(k)));
                    QVERIFY(SameBits(s.Min[k], want[k].mn));
                    QVERIFY(SameBits(s.Max[k], want[k].mx));
                }
            }
        }
        int counted = 0;
        // Uses the same whole-second, swapped-end handling as PlainLoop. It counts rows that have
        // a time in the window and a readable sensor 1 sum, tying each case's row count to the
        // data.
        const std::int64_t lo = RowValueStore::ToSeconds(std::min(low, high));
        const std::int64_t hi = RowValueStore::ToSeconds(std::max(low, high));
        for (int r = 1; r <= t.RL.RowCount(); ++r) {
            const std::int64_t secs = t.store.Seconds(r);
            double v;
            counted +=
                secs != RowValueStore::kNoTime && secs >= lo && secs <= hi && OwnSeparator(t.RL.Cell(3, r), v);
        }
        QCOMPARE(counted, rows);
    }

    // Over the whole file, the values that every dose leaves out: the cells the dose takes
    // (by the sensors connected and their channel counts) that are numbers under neither
    // separator, and the cells a channel table cut short lacks. A cell of the other separator
    // is a number; a row without a time is in no window.
    void unreadableCellsAreTheValuesEveryDoseLeavesOut_data()
    {
        QTest::addColumn<int>("n1");
        QTest::addColumn<int>("n2");
        QTest::addColumn<bool>("connected2");
        QTest::addColumn<int>("cells");
        // Head 1: "abc" and "1.5,2"; channels of sensor 1: "x", "1.5,0", and four missing;
        // channels of sensor 2: "y", "", and two missing.
        QTest::newRow("both sensors with channels") << 4 << 2 << true << 2 + 2 + 4 + 2 + 2;
        // With sensor 1 at one channel, its four channel cells no longer count, leaving its two
        // sums and sensor 2's four cells.
        QTest::newRow("a one-channel head: its channel table is not read") << 1 << 2 << true << 2 + 2 + 2;
        // With sensor 2 off, what remains is sensor 1's two sums, its two bad channels and its
        // four missing cells.
        QTest::newRow("a sensor not connected is not read") << 4 << 2 << false << 2 + 2 + 4;
    }
    void unreadableCellsAreTheValuesEveryDoseLeavesOut()
    {
        QFETCH(int, n1);
        QFETCH(int, n2);
        QFETCH(bool, connected2);
        Tables t(n1, n2);
        t.KVR.Sensor2.connected = connected2;
        t.add("01.02.2026", "10:00:00", "1,5", "2.5", {"1", "x", "1", "1"}, {"1", "1"});
        t.add("01.02.2026", "10:00:01", "abc", "1", {"1", "1,5", "1.5", "1.5,0"}, {"y", "1"});
        t.add("", "", "zzz", "zzz", {"zzz", "zzz", "zzz", "zzz"}, {"zzz", "zzz"});
        t.add("01.02.2026", "10:00:02", "1.5,2", "3", {"1", "1", "1", "1"}, {"1", ""});
        t.RL.AddRow({"01.02.2026", "10:00:03", "2", "2", "0", "0", "21,5", "22,0"}); // channel tables cut short
        QTEST(int(UnreadableDoseCells(t.KVR, t.store)), "cells");
        // The whole-series dose indeed leaves out the head's two cells and nothing else.
        Integral(t.KVR, t.store, t.RL, At(2026, 2, 1, 0, 0, 0), At(2026, 2, 2, 0, 0, 0));
        // Sensor 1's sum counts rows 1 and 5 (1,5 and 2). "abc" and "1.5,2" are left out, and the
        // no-time row is in no window. Sensor 2 gives 2.5 + 1 + 3 + 2, or 0 when it is not
        // connected.
        QCOMPARE(t.KVR.Sensor1.Dosis[0], 1.5 + 2);
        QCOMPARE(t.KVR.Sensor2.Dosis[0], connected2 ? 2.5 + 1 + 3 + 2 : 0.0);
        // With neither sensor connected no cell is read, so none is counted.
        t.KVR.Sensor1.connected = t.KVR.Sensor2.connected = false;
        QCOMPARE(UnreadableDoseCells(t.KVR, t.store), 0LL);
    }

    // What Open says of what the dose leaves out: one message for values and rows alike.
    void theMessageAfterOpenCountsValuesAndRows_data()
    {
        QTest::addColumn<int>("cells");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("text");
        const QString them = ". The dose, minimum and maximum leave them out.";
        QTest::newRow("nothing left out: no message") << 0 << 0 << QString();
        QTest::newRow("values") << 2 << 0 << "2 values of this file are not numbers" + them;
        QTest::newRow("one value")
            << 1 << 0 << "1 value of this file is not a number. The dose, minimum and maximum leave it out.";
        QTest::newRow("rows") << 0 << 3 << "3 rows of this file have no readable date and time" + them;
        QTest::newRow("one row") << 0 << 1
                                 << "1 row of this file has no readable date and time. The dose, minimum and "
                                    "maximum leave it out.";
        // With both counts, the second clause drops "of this file" and shares the closing
        // sentence.
        QTest::newRow("one value and one row")
            << 1 << 1 << "1 value of this file is not a number, and 1 row has no readable date and time" + them;
        QTest::newRow("values and rows")
            << 1234 << 5
            << "1234 values of this file are not numbers, and 5 rows have no readable "
               "date and time"
                + them;
    }
    void theMessageAfterOpenCountsValuesAndRows()
    {
        QFETCH(int, cells);
        QFETCH(int, rows);
        QTEST(LeftOutOfDoseMessage(cells, rows), "text");
    }

    // A window without a sample has no dose to show, not a dose of 0.
    void emptyWindowResetsEverySlotAndTheGridShowsNoDose()
    {
        // No rows are added, so the window holds no sample. Sensor 2 is neither connected nor
        // showing its sum, and it is reset as well.
        Tables t(1, 4);
        t.KVR.Sensor2.connected = false;
        t.KVR.Sensor2.ShowSum = false;
        t.KVR.Sensor1.Dosis[2] = 5; // a slot above the channel count is reset too
        Integral(t.KVR, t.store, t.RL, At(2026, 1, 1, 0, 0, 0), At(2026, 1, 2, 0, 0, 0));
        for (const Sensor* s : {&t.KVR.Sensor1, &t.KVR.Sensor2})
            for (int k = 0; k < 5; ++k) {
                QCOMPARE(s->Dosis[k], 0.0);
                // Min is reset to the large positive value and Max to its negative, so a later
                // first sample replaces both.
                QCOMPARE(s->Min[k], 3.4028234663852886e38);
                QCOMPARE(s->Max[k], -3.4028234663852886e38);
            }
        QCOMPARE(WindowDoseText(t.KVR.Sensor1), QString());
        QCOMPARE(WindowDoseText(t.KVR.Sensor2), QString());
    }

    void aDoseShowsOnlyOverSamples_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("shown");
        QTest::newRow("values of zero give a dose of zero") << "0"
                                                            << "0 Ws/m2";
        QTest::newRow("a cell that does not convert is no sample") << "n/a"
                                                                   << "";
    }
    void aDoseShowsOnlyOverSamples()
    {
        QFETCH(QString, cell);
        // Tables(1, 0) gives sensor 1 one channel, so only its sum cell counts.
        Tables t(1, 0);
        t.KVR.Sensor2.connected = false;
        t.add("01.02.2026", "10:00:00", cell, "9");
        Integral(t.KVR, t.store, t.RL, At(2026, 2, 1, 0, 0, 0), At(2026, 2, 2, 0, 0, 0));
        // "0" is read, so a dose of 0 is shown with its unit; "n/a" leaves the window without a
        // sample and the text empty.
        QTEST(WindowDoseText(t.KVR.Sensor1), "shown");
    }

    void oneChannelSensorSumsOnlyItsHeadValue()
    {
        Tables t(1, 0);
        t.KVR.Sensor2.connected = false;
        // The channel cells of 100 are ignored because sensor 1 has one channel.
        t.add("01.02.2026", "10:00:00", "2,5", "9", {"100"});
        t.add("01.02.2026", "10:00:01", "3", "9", {"100"});
        Integral(t.KVR, t.store, t.RL, At(2026, 2, 1, 0, 0, 0), At(2026, 2, 2, 0, 0, 0));
        // 2,5 + 3 = 5,5 from the sums alone; slot 1 stays 0.
        QCOMPARE(t.KVR.Sensor1.Dosis[0], 5.5);
        QCOMPARE(t.KVR.Sensor1.Min[0], 2.5);
        QCOMPARE(t.KVR.Sensor1.Max[0], 3.0);
        QCOMPARE(t.KVR.Sensor1.Dosis[1], 0.0);
        QCOMPARE(t.KVR.Sensor2.Dosis[0], 0.0);
        QCOMPARE(WindowDoseText(t.KVR.Sensor1), QString("5,5 Ws/m2"));
    }

    // Each channel of a head with two or three channels counts in its own slot, and a
    // one-channel head beside it counts only its head value.
    void channelsOfEveryHeadSizeAreSummed_data()
    {
        QTest::addColumn<int>("n1");
        QTest::addColumn<int>("n2");
        QTest::newRow("two two-channel heads") << 2 << 2;
        QTest::newRow("three channels and two") << 3 << 2;
        QTest::newRow("two channels and one") << 2 << 1;
    }
    void channelsOfEveryHeadSizeAreSummed()
    {
        QFETCH(int, n1);
        QFETCH(int, n2);
        FormatSettings().DecimalSeparator = ',';
        Tables t(n1, n2);
        // Row s holds sensor 1 channels "1,5", s + 2, "7", "8" and sensor 2 channels "4", "0,"
        // followed by s + 1, "5", "6", for s = 0 to 2.
        for (int s = 0; s < 3; ++s)
            t.add("01.02.2026", QString("10:00:0%1").arg(s), "1", "2", {"1,5", QString::number(s + 2), "7", "8"},
                  {"4", QString("0,%1").arg(s + 1), "5", "6"});
        const TDateTime low = At(2026, 2, 1, 0, 0, 0), high = At(2026, 2, 2, 0, 0, 0);
        Integral(t.KVR, t.store, t.RL, low, high);
        for (int sensor : {1, 2}) {
            const auto want = PlainLoop(t, sensor, low, high);
            const Sensor& s = sensor == 1 ? t.KVR.Sensor1 : t.KVR.Sensor2;
            for (int k = 0; k < 5; ++k) {
                const QByteArray where = QString("sensor %1 slot %2").arg(sensor).arg(k).toUtf8();
                QVERIFY2(SameBits(s.Dosis[k], want[std::size_t(k)].dose), where);
                QVERIFY2(SameBits(s.Min[k], want[std::size_t(k)].mn), where);
                QVERIFY2(SameBits(s.Max[k], want[std::size_t(k)].mx), where);
            }
        }
        // The reference itself sees the second channels.
        QCOMPARE(t.KVR.Sensor1.Dosis[2], 9.0);
        // Sensor 1's slot 2 above is 2 + 3 + 4. Sensor 2's slot 2 is 0,1 + 0,2 + 0,3 with two or
        // more channels, and 0 for a one-channel head. QCOMPARE of doubles uses a fuzzy compare,
        // so the sum need not be exactly 0.6.
        QCOMPARE(t.KVR.Sensor2.Dosis[2], n2 > 1 ? 0.6 : 0.0);
    }

    // The separator follows the first row of the window, and stays.
    void decimalSeparatorComesFromTheFirstRowOfTheWindow_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("after");
        QTest::newRow("a dot switches to dot") << ","
                                               << "1.5"
                                               << ".";
        QTest::newRow("a comma switches to comma") << "."
                                                   << "1,5"
                                                   << ",";
        QTest::newRow("an integer leaves it") << "."
                                              << "15"
                                              << ".";
        QTest::newRow("a dash leaves it") << ","
                                          << "-"
                                          << ",";
        QTest::newRow("both: the comma wins") << "."
                                              << "1.5,2"
                                              << ",";
    }
    void decimalSeparatorComesFromTheFirstRowOfTheWindow()
    {
        QFETCH(QString, before);
        QFETCH(QString, cell);
        QFETCH(QString, after);
        Tables t;
        t.add("01.02.2026", "10:00:00", "1,0", "0"); // before the window
        t.add("01.02.2026", "10:00:05", cell, "0");
        FormatSettings().DecimalSeparator = before[0];
        // Row 1 at 10:00:00 holds "1,0" but lies before the window, which opens at 10:00:03, so
        // only row 2 at 10:00:05 may set the separator. The "an integer leaves it" case shows that
        // row 1's comma is not taken.
        Integral(t.KVR, t.store, t.RL, At(2026, 2, 1, 10, 0, 3), At(2026, 2, 1, 11, 0, 0));
        QCOMPARE(FormatSettings().DecimalSeparator, after[0]);
    }
};

QTEST_GUILESS_MAIN(TestWindowDose)
#include "test_window_dose.moc"
