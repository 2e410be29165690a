// The report's pages: which bands and blocks print for which heads, the page count the footer
// shows, variables filled in as plain text, and every text inside its box in the real fonts.
#include <QtTest>
#include <QFontInfo>
#include <QPdfWriter>

#include "core/runtime.h"
#include "report_pages.h"

using namespace kvr;

namespace {

QStringList namesOn(const PreparedPage& p)
{
    QStringList n;
    for (const PreparedText& t : p.Texts) n << t.Name;
    for (const PreparedImage& i : p.Images) n << i.Name;
    return n;
}

QString textOf(const PreparedPage& p, const QString& name)
{
    for (const PreparedText& t : p.Texts)
        if (t.Name == name) return t.Lines.join('|');
    return "<absent>";
}

} // namespace

class TestReportLayout : public QObject {
    Q_OBJECT
    Device kvr;

private slots:
    void init()
    {
        fixture::fillDevice(kvr);
        FormatSettings().DecimalSeparator = ',';
    }

    void pagesFollowTheHeads_data()
    {
        QTest::addColumn<bool>("s2Connected");
        QTest::addColumn<int>("channels1");
        QTest::addColumn<int>("channels2");
        QTest::addColumn<QStringList>("footers");
        QTest::addColumn<QStringList>("shown");  // page:name
        QTest::addColumn<QStringList>("hidden"); // names on no page
        QTest::newRow("sensor 1 alone with one channel: one page, no sensor-2 block")
            << false << 1 << 1 << QStringList{"1/1"} << QStringList{"1:Picture2", "1:Sensor1Info", "1:Logo"}
            << QStringList{"Sensor2Info", "Sensor2Value", "PictureCH1", "Info1CH1", "DoseCH1Labels"};
        QTest::newRow("sensor 1 with three channels: a second page without channel 4")
            << false << 3 << 1 << QStringList{"1/2", "2/2"}
            << QStringList{"2:HeadingCH1", "2:PictureCH1", "2:DoseCH1Labels", "2:Info1CH3", "2:Value1CH3"}
            << QStringList{"Info1CH4", "Value1CH4", "Sensor2Info", "PictureCH2"};
        QTest::newRow("both heads with channels: three pages, the footer counts them")
            << true << 3 << 2 << QStringList{"1/3", "2/3", "3/3"}
            << QStringList{"1:Sensor2Value", "2:Info1CH3", "3:PictureCH2", "3:Info2CH2", "3:DoseCH2Values"}
            << QStringList{"Info1CH4", "Info2CH3", "Value2CH4"};
        QTest::newRow("sensor 2 alone with four channels")
            << true << 1 << 4 << QStringList{"1/2", "2/2"} << QStringList{"2:Info2CH4", "2:Value2CH4"}
            << QStringList{"PictureCH1", "Info1CH1"};
    }
    void pagesFollowTheHeads()
    {
        QFETCH(bool, s2Connected);
        QFETCH(int, channels1);
        QFETCH(int, channels2);
        QFETCH(QStringList, footers);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        kvr.Sensor2.connected = s2Connected;
        kvr.Sensor1.NumberOfChannels = channels1;
        kvr.Sensor2.NumberOfChannels = channels2;
        const PreparedReport r = fixture::prepared(kvr, fixture::reportData(kvr));
        QCOMPARE(int(r.Pages.size()), footers.size());
        for (int i = 0; i < footers.size(); ++i)
            QCOMPARE(textOf(r.Pages[std::size_t(i)], "PageNumber"), footers[i]);
        for (const QString& s : shown) {
            const int page = s.section(':', 0, 0).toInt();
            QVERIFY2(namesOn(r.Pages[std::size_t(page - 1)]).contains(s.section(':', 1)), qPrintable(s));
        }
        for (const PreparedPage& p : r.Pages)
            for (const QString& h : hidden) QVERIFY2(!namesOn(p).contains(h), qPrintable(h));
    }

    void theNextReportHidesWhatTheLastOneShowed()
    {
        ReportTemplate t = fixture::layoutFor(kvr);
        QCOMPARE(PrepareReport(t, {}).Pages.size(), std::size_t(3));
        ApplySensorVisibility(t, {true, 1}, {false, 1});
        const PreparedReport r = PrepareReport(t, {});
        QCOMPARE(r.Pages.size(), std::size_t(1));
        QVERIFY(!namesOn(r.Pages[0]).contains("Sensor2Info"));
        // The channel dose band keeps its visibility, but prints only under its chart page.
        QVERIFY(t.IsVisible("DoseDataCH1"));
        QVERIFY(!t.IsVisible("GraphCH1"));
    }

    void memoLinesAsTheLayoutGivesThem()
    {
        const PreparedReport r = fixture::prepared(kvr, fixture::reportData(kvr));
        const PreparedPage& p = r.Pages[0];
        QCOMPARE(textOf(p, "Title"), QString("KVR report"));
        QCOMPARE(textOf(p, "DosisHeading"), QString("Measurement info:"));
        QCOMPARE(textOf(p, "DeviceHeading"), QString("KVR-2 info:"));
        QCOMPARE(textOf(p, "SensorHeading"), QString("Sensor  info:"));
        QCOMPARE(textOf(p, "DosisLabels"),
                 QString("start time:|end time:|duration:||UVAB dose:|UVAB max:|UVAB min:|||VIS max:|VIS min:|"));
        QCOMPARE(textOf(p, "DosisValues"),
                 QString::fromUtf8("14.12.2026 10:00:00|15.12.2026 11:00:00|25:00:00||3,5 mJ/cm²|12,5mW/cm²|"
                                   "0,25mW/cm²|||1234,5µW/cm²|0,001µW/cm²"));
        QCOMPARE(textOf(p, "Sensor1Info"), QString("CH1 - UVAB|serial number|type|wavelength|calibration date"));
        QCOMPARE(textOf(p, "Sensor2Value"), QString("|S2-1042|VIS-2|400 - 700 nm|15.05.2024"));
        QCOMPARE(textOf(r.Pages[1], "Value1CH1"), QString::fromUtf8("|UVA|315 - 400 nm|0 - 2000 µW/cm²"));
        QCOMPARE(textOf(r.Pages[2], "DoseCH2Labels"), QString("start time:|end time:|duration:||RED dose|||"));
    }

    void variablesGoInAsPlainTextAndOnlyOnce_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("markup stays text") << "[A] info:"
                                           << "<b>KVR</b> &amp;"
                                           << "<b>KVR</b> &amp; info:";
        QTest::newRow("a value holding a variable is not filled in again") << "x[A]y"
                                                                           << "[A]"
                                                                           << "x[A]y";
        QTest::newRow("an unknown name is empty") << "a[B]c"
                                                  << "v"
                                                  << "ac";
        QTest::newRow("an open bracket without its close stays") << "a[A"
                                                                 << "v"
                                                                 << "a[A";
        QTest::newRow("several in a line") << "[A]-[A]"
                                           << "7"
                                           << "7-7";
    }
    void variablesGoInAsPlainTextAndOnlyOnce()
    {
        QFETCH(QString, line);
        QFETCH(QString, value);
        const ReportValueFn fn = [&](const QString& n, QString& v) {
            if (n != "A") return false;
            v = value;
            return true;
        };
        QTEST(ExpandVariables(line, fn), "expected");
    }

    void noTextIsClippedInTheReportFonts()
    {
        for (const char* family : {"Arial", "Times New Roman"})
            qInfo("%s is drawn with %s", family, qPrintable(QFontInfo(QFont(family)).family()));
        QTemporaryDir dir;
        QPdfWriter w(dir.filePath("probe.pdf"));
        w.setPageLayout(ReportPageLayout(fixture::prepared(kvr, fixture::reportData(kvr))));
        QCOMPARE(ClippedTexts(fixture::prepared(kvr, fixture::reportData(kvr)), w), QStringList());
        kvr.Sensor1.NumberOfChannels = 4;
        kvr.Sensor2.NumberOfChannels = 4;
        QCOMPARE(ClippedTexts(fixture::prepared(kvr, fixture::reportData(kvr)), w), QStringList());
        // And the check itself sees a box too narrow or too low for its lines.
        ReportTemplate t = fixture::layoutFor(kvr);
        t.Memo("DeviceInfo")->Rect.setWidth(20);
        t.Memo("DosisValues")->Rect.setHeight(40);
        const ReportData d = fixture::reportData(kvr);
        const PreparedReport r =
            PrepareReport(t, [&d](const QString& n, QString& v) { return ReportValue(d, n, v); });
        QCOMPARE(ClippedTexts(r, w), (QStringList{"DosisValues", "DeviceInfo"}));
    }

    // A box that reaches past its band prints over the band below it (or off the page), and
    // the clipping check above only sees text too large for its own box.
    void everyBoxLiesInsideItsBand()
    {
        const ReportTemplate t = BuildReportTemplate();
        const double width = t.PageSize.width() - t.Margins.left() - t.Margins.right();
        for (const ReportBand& b : t.Bands) {
            const QRectF band(0, 0, width, b.Height);
            for (const ReportMemo& m : b.Memos)
                QVERIFY2(band.contains(m.Rect), qPrintable(b.Name + ": " + m.Name));
            for (const ReportPicture& p : b.Pictures)
                QVERIFY2(band.contains(p.Rect), qPrintable(b.Name + ": " + p.Name));
        }
    }

    void chartPicturesKeepTheirProportionsOrFillTheirBox()
    {
        const PreparedReport r = fixture::prepared(kvr, fixture::reportData(kvr));
        const PreparedImage& sum = r.Pages[0].Images[1];
        QCOMPARE(sum.Name, QString("Picture2"));
        QVERIFY(qAbs(sum.Rect.width() - 180) < 0.01 && qAbs(sum.Rect.height() - 106) < 0.01);
        const PreparedImage& ch = r.Pages[1].Images[0];
        QCOMPARE(ch.Name, QString("PictureCH1"));
        QCOMPARE(ch.Rect.size(), QSizeF(180, 129));
    }
};

QTEST_MAIN(TestReportLayout)
#include "test_report_layout.moc"
