// The report's pages: which bands and blocks print for which heads, the page count the footer
// shows, variables filled in as plain text, and every text inside its box and clear of every
// other text in the real fonts. The test also runs with other faces standing in for Arial and
// Times New Roman; KVR_TEST_REPORT_FACES then names the sans and the serif face it expects,
// and KVR_TEST_REPORT_FACES_OPTIONAL the package that brings them when the set-up does not.
#include <QtTest>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPdfWriter>

#include "core/runtime.h"
#include "poppler.h"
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

// Pages counted from 1. A page the report lacks is null, so that it fails a check instead of
// ending the run.
const PreparedPage* pageOf(const PreparedReport& r, int number)
{
    return number >= 1 && std::size_t(number) <= r.Pages.size() ? &r.Pages[std::size_t(number - 1)] : nullptr;
}

QString textOf(const PreparedPage* p, const QString& name)
{
    if (!p) return "<no such page>";
    for (const PreparedText& t : p->Texts)
        if (t.Name == name) return t.Lines.join('|');
    return "<absent>";
}

const PreparedText* textNamed(const PreparedReport& r, const QString& name)
{
    for (const PreparedPage& p : r.Pages)
        for (const PreparedText& t : p.Texts)
            if (t.Name == name) return &t;
    return nullptr;
}

QString textOf(const PreparedReport& r, const QString& name)
{
    const PreparedText* t = textNamed(r, name);
    return t ? t->Lines.join('|') : "<absent>";
}

const PreparedImage* imageNamed(const PreparedReport& r, const QString& name)
{
    for (const PreparedPage& p : r.Pages)
        for (const PreparedImage& i : p.Images)
            if (i.Name == name) return &i;
    return nullptr;
}

const ReportFont kArial{QStringLiteral("Arial"), 19, false};
const ReportFont kTimes{QStringLiteral("Times New Roman"), 11, false};

// The sans and the serif face this run expects in place of Arial and Times New Roman.
QStringList expectedFaces()
{
    const QString faces = qEnvironmentVariable("KVR_TEST_REPORT_FACES");
    return faces.isEmpty() ? QStringList{"Liberation Sans", "Liberation Serif"} : faces.split(',');
}

bool setUpFacesInUse()
{
    return expectedFaces() == QStringList{"Liberation Sans", "Liberation Serif"};
}

} // namespace

class TestReportLayout : public QObject {
    Q_OBJECT
    Device kvr;

private slots:
    // A run meant for stand-in faces proves nothing when fontconfig has none of them to give:
    // Qt would quietly draw with some other face.
    void initTestCase()
    {
        const QStringList installed = QFontDatabase::families();
        QStringList missing;
        for (const QString& face : expectedFaces())
            if (!installed.contains(face)) missing << face;
        if (missing.isEmpty()) return;
        const QString package = qEnvironmentVariable("KVR_TEST_REPORT_FACES_OPTIONAL");
        if (!package.isEmpty())
            QSKIP(qPrintable(missing.join(", ") + " not installed: the package " + package + " brings them"));
        QFAIL(qPrintable(missing.join(", ") + " not installed, though the set-up installs them"));
    }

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
        for (int i = 0; i < footers.size(); ++i) QCOMPARE(textOf(pageOf(r, i + 1), "PageNumber"), footers[i]);
        for (const QString& s : shown) {
            const PreparedPage* page = pageOf(r, s.section(':', 0, 0).toInt());
            QVERIFY2(page && namesOn(*page).contains(s.section(':', 1)), qPrintable(s));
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
        QVERIFY(!namesOn(*pageOf(r, 1)).contains("Sensor2Info"));
        // The channel dose band keeps its visibility, but prints only under its chart page.
        QVERIFY(t.IsVisible("DoseDataCH1"));
        QVERIFY(!t.IsVisible("GraphCH1"));
    }

    // By name on whichever page: the pages each text lands on are pinned above, in the faces
    // whose page count is known.
    void memoLinesAsTheLayoutGivesThem()
    {
        const PreparedReport r = fixture::prepared(kvr, fixture::reportData(kvr));
        QCOMPARE(textOf(r, "Title"), QString("KVR report"));
        QCOMPARE(textOf(r, "DosisHeading"), QString("Measurement info:"));
        QCOMPARE(textOf(r, "DeviceHeading"), QString("KVR-2 info:"));
        QCOMPARE(textOf(r, "SensorHeading"), QString("Sensor  info:"));
        QCOMPARE(textOf(r, "DosisLabels"),
                 QString("start time:|end time:|duration:||UVAB dose:|UVAB max:|UVAB min:|||VIS max:|VIS min:|"));
        QCOMPARE(textOf(r, "DosisValues"),
                 QString::fromUtf8("14.12.2026 10:00:00|15.12.2026 11:00:00|25:00:00||3,5 mJ/cm²|12,5mW/cm²|"
                                   "0,25mW/cm²|||1234,5µW/cm²|0,001µW/cm²"));
        QCOMPARE(textOf(r, "Sensor1Info"), QString("CH1 - UVAB|serial number|type|wavelength|calibration date"));
        QCOMPARE(textOf(r, "Sensor2Value"), QString("|S2-1042|VIS-2|400 - 700 nm|15.05.2024"));
        QCOMPARE(textOf(r, "Value1CH1"), QString::fromUtf8("|UVA|315 - 400 nm|0 - 2000 µW/cm²"));
        QCOMPARE(textOf(r, "DoseCH2Labels"), QString("start time:|end time:|duration:||RED dose|||"));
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

    void theReportAsksForTheFacesTheSetUpInstallsFirst()
    {
        QCOMPARE(ReportQFont(kArial).families(), (QStringList{"Liberation Sans", "Arial"}));
        QCOMPARE(ReportQFont(kTimes).families(), (QStringList{"Liberation Serif", "Times New Roman"}));
        QCOMPARE(ReportQFont({"Courier New", 19, false}).families(), QStringList{"Courier New"});
        QCOMPARE(QFontInfo(ReportQFont(kArial)).family(), expectedFaces().value(0));
        QCOMPARE(QFontInfo(ReportQFont(kTimes)).family(), expectedFaces().value(1));
    }

    void noTextIsClippedInTheReportFonts()
    {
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
        const ReportData d = fixture::reportData(kvr);
        PreparedReport r = PrepareReport(t, [&d](const QString& n, QString& v) { return ReportValue(d, n, v); });
        for (PreparedPage& page : r.Pages)
            for (PreparedText& text : page.Texts)
                if (text.Name == "DosisValues") text.Rect.setHeight(40);
        QCOMPARE(ClippedTexts(r, w), (QStringList{"DosisValues", "DeviceInfo"}));
    }

    // Read back from the PDF, so it holds for the face the system really draws with, which
    // may be larger than the one the boxes were measured for.
    void noTwoWordsOverlapOnThePrintedPages()
    {
        kvr.Sensor1.NumberOfChannels = 4;
        kvr.Sensor2.NumberOfChannels = 4;
        QTemporaryDir dir;
        const QString pdf = dir.filePath("report.pdf");
        QVERIFY(WriteReportPdf(fixture::prepared(kvr, fixture::reportData(kvr)), pdf, nullptr));
        const std::vector<poppler::Word> words = poppler::words(pdf);
        QVERIFY(words.size() > 150);
        constexpr double kTolerance = 0.03; // points, for the rounding of the text positions
        for (std::size_t i = 0; i < words.size(); ++i)
            for (std::size_t j = i + 1; j < words.size(); ++j) {
                const poppler::Word& a = words[i];
                const poppler::Word& b = words[j];
                const QRectF common = a.Box.intersected(b.Box);
                QVERIFY2(
                    a.Page != b.Page || common.width() < kTolerance || common.height() < kTolerance,
                    qPrintable(QStringLiteral("page %1: \"%2\" overlaps \"%3\"").arg(a.Page).arg(a.Text, b.Text)));
            }
    }

    // Every text in a box its lines fit (checked above), and no box on another: then no text
    // prints over a text or a chart, whichever face stands in and whatever it makes grow.
    void noTwoBoxesOverlapOnAPage_data()
    {
        QTest::addColumn<bool>("s2Connected");
        QTest::addColumn<int>("channels");
        QTest::newRow("one head with one channel: the data bands end near the footer") << false << 1;
        QTest::newRow("both heads with four channels: every block") << true << 4;
    }
    void noTwoBoxesOverlapOnAPage()
    {
        QFETCH(bool, s2Connected);
        QFETCH(int, channels);
        kvr.Sensor2.connected = s2Connected;
        kvr.Sensor1.NumberOfChannels = channels;
        kvr.Sensor2.NumberOfChannels = channels;
        const PreparedReport r = fixture::prepared(kvr, fixture::reportData(kvr));
        const QRectF printable(QPointF(0, 0), r.PageSize.shrunkBy(r.Margins));
        constexpr double kTouch = 1e-6; // mm: boxes that only touch share no area
        for (std::size_t n = 0; n < r.Pages.size(); ++n) {
            std::vector<std::pair<QString, QRectF>> boxes;
            for (const PreparedText& t : r.Pages[n].Texts) boxes.emplace_back(t.Name, t.Rect);
            for (const PreparedImage& i : r.Pages[n].Images) boxes.emplace_back(i.Name, i.Rect);
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const auto& [name, box] = boxes[i];
                QVERIFY2(printable.adjusted(-kTouch, -kTouch, kTouch, kTouch).contains(box),
                         qPrintable(QString("page %1: %2 leaves the page").arg(n + 1).arg(name)));
                for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                    const QRectF common = box.intersected(boxes[j].second);
                    QVERIFY2(common.width() < kTouch || common.height() < kTouch,
                             qPrintable(QString("page %1: %2 overlaps %3").arg(n + 1).arg(name, boxes[j].first)));
                }
            }
        }
    }

    // A face that needs more room may push a band onto a page of its own; the footers count it.
    void footersCountThePagesALargerFaceAdds_data()
    {
        QTest::addColumn<bool>("s2Connected");
        QTest::addColumn<int>("channels1");
        QTest::addColumn<int>("channels2");
        QTest::addColumn<int>("pages"); // in the faces the set-up installs
        QTest::newRow("one head with one channel") << false << 1 << 1 << 1;
        QTest::newRow("sensor 1 with three channels") << false << 3 << 1 << 2;
        QTest::newRow("both heads with four channels") << true << 4 << 4 << 3;
    }
    void footersCountThePagesALargerFaceAdds()
    {
        QFETCH(bool, s2Connected);
        QFETCH(int, channels1);
        QFETCH(int, channels2);
        QFETCH(int, pages);
        kvr.Sensor2.connected = s2Connected;
        kvr.Sensor1.NumberOfChannels = channels1;
        kvr.Sensor2.NumberOfChannels = channels2;
        const PreparedReport r = fixture::prepared(kvr, fixture::reportData(kvr));
        const int n = int(r.Pages.size());
        QVERIFY2(n == pages || (!setUpFacesInUse() && n == pages + 1), qPrintable(QString("%1 pages").arg(n)));
        for (int i = 1; i <= n; ++i) QCOMPARE(textOf(pageOf(r, i), "PageNumber"), QString("%1/%2").arg(i).arg(n));
    }

    // In the faces the set-up installs every text keeps the box the template gives it, where
    // the template's band heights put it.
    void inTheSetUpFacesEveryBandKeepsItsHeight_data()
    {
        if (!setUpFacesInUse()) QSKIP("other faces stand in: the bands may grow");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRectF>("box"); // mm on its page
        QTest::newRow("title") << "Title" << QRectF(0, 4, 140, 9);
        QTest::newRow("measurement heading under the chart") << "DosisHeading" << QRectF(0, 125, 180, 9);
        QTest::newRow("measurement labels") << "DosisLabels" << QRectF(0, 134, 68, 64);
        QTest::newRow("measurement values") << "DosisValues" << QRectF(68, 134, 95, 64);
        QTest::newRow("device heading under the measurement block") << "DeviceHeading" << QRectF(0, 198, 180, 9);
        QTest::newRow("device values") << "DeviceValue" << QRectF(38, 208, 49, 17);
        QTest::newRow("sensor 2 block") << "Sensor2Info" << QRectF(87, 237, 38, 21);
        QTest::newRow("footer") << "Contact" << QRectF(62, 266, 70, 11);
        QTest::newRow("channel doses under the channel chart") << "DoseCH1Labels" << QRectF(0, 139, 68, 48);
        QTest::newRow("fourth channel block") << "Value2CH4" << QRectF(125, 208.5, 49, 21.5);
    }
    void inTheSetUpFacesEveryBandKeepsItsHeight()
    {
        QFETCH(QString, name);
        kvr.Sensor1.NumberOfChannels = 4;
        kvr.Sensor2.NumberOfChannels = 4;
        const PreparedReport r = fixture::prepared(kvr, fixture::reportData(kvr));
        const PreparedText* t = textNamed(r, name);
        QVERIFY(t);
        QTEST(t->Rect, "box");
    }

    // Boxes in units of one line of the face in use: a memo one line high at the top, another
    // beside it, one some lines further down (two, unless the row says otherwise) and one at
    // four lines, in a band ten lines high; then a band with one memo.
    void aMemoTooSmallForItsLinesPushesWhatLiesBelowIt_data()
    {
        QTest::addColumn<QStringList>("lines"); // of the memo at the top
        QTest::addColumn<bool>("visible");
        QTest::addColumn<double>("height");      // of the memo at the top, in lines
        QTest::addColumn<double>("below");       // where the memo below it starts, in lines
        QTest::addColumn<QList<double>>("tops"); // below, further down, next band; in lines
        QTest::newRow("lines that fit their box move nothing")
            << QStringList{"a"} << true << 1.0 << 2.0 << QList<double>{2, 4, 10};
        QTest::newRow("growing into the gap below moves the next memo by what the gap cannot take")
            << QStringList{"a", "b", "c"} << true << 3.0 << 2.0 << QList<double>{3, 4, 10};
        QTest::newRow("a memo right under the growing one moves by all it grows")
            << QStringList{"a", "b", "c"} << true << 3.0 << 1.0 << QList<double>{3, 4, 10};
        QTest::newRow("empty lines at the end take no room")
            << QStringList{"a", "", "c", "", "", "", ""} << true << 3.0 << 2.0 << QList<double>{3, 4, 10};
        QTest::newRow("growing past its band pushes the next band down")
            << QStringList(12, "a") << true << 12.0 << 2.0 << QList<double>{12, 13, 14};
        QTest::newRow("a hidden memo takes no room")
            << QStringList(12, "a") << false << 12.0 << 2.0 << QList<double>{2, 4, 10};
    }
    void aMemoTooSmallForItsLinesPushesWhatLiesBelowIt()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, visible);
        QFETCH(double, height);
        QFETCH(double, below);
        QFETCH(QList<double>, tops);
        const double p = ReportLineHeight(kArial);
        auto memo = [&](const QString& name, double x, double top, QStringList text) {
            return ReportMemo{name, {x, top * p, 50, p}, std::move(text), kArial, false, true};
        };
        ReportTemplate t;
        ReportBand first{"First", BandKind::MasterData, 10 * p, false, true, {}, {}};
        first.Memos = {memo("Top", 0, 0, lines), memo("Beside", 60, 0, {"b"}), memo("Below", 0, below, {"c"}),
                       memo("Further", 0, 4, {"d"})};
        first.Memos[0].Visible = visible;
        ReportBand second{"Second", BandKind::DetailData, 2 * p, false, true, {}, {}};
        second.Memos = {memo("Next", 0, 0, {"e"})};
        t.Bands = {first, second};

        const PreparedReport r = PrepareReport(t, {});
        QCOMPARE(r.Pages.size(), std::size_t(1));
        for (const char* name : {"Beside", "Below", "Further", "Next"}) QVERIFY2(textNamed(r, name), name);
        QCOMPARE(textNamed(r, "Top") != nullptr, visible);
        auto topOf = [&](const char* name) { return textNamed(r, name)->Rect.top() / p; };
        if (visible) QCOMPARE(textNamed(r, "Top")->Rect.height() / p, height);
        QCOMPARE(topOf("Beside"), 0.0);
        const QList<double> actual{topOf("Below"), topOf("Further"), topOf("Next")};
        for (int i = 0; i < tops.size(); ++i) QCOMPARE(actual[i], tops[i]);
    }

    // In units of one line: a page with room for ten lines, bands of six and two lines, each
    // filled by a memo of one line, and a footer band one line high whose memo may hold more.
    void aFooterThatGrowsTakesItsRoomFromTheBody_data()
    {
        QTest::addColumn<int>("footerLines");
        QTest::addColumn<int>("pages");
        QTest::newRow("a footer that fits leaves nine lines: both bands on one page") << 1 << 1;
        QTest::newRow("a footer grown to three lines leaves seven: the last band goes to a new page") << 3 << 2;
    }
    void aFooterThatGrowsTakesItsRoomFromTheBody()
    {
        QFETCH(int, footerLines);
        QFETCH(int, pages);
        const double p = ReportLineHeight(kArial);
        auto band = [&](const QString& name, BandKind kind, int lines, int memoLines) {
            ReportBand b{name, kind, lines * p, false, true, {}, {}};
            b.Memos = {ReportMemo{name, {0, 0, 50, lines * p}, QStringList(memoLines, "x"), kArial, false, true}};
            return b;
        };
        ReportTemplate t;
        t.PageSize.setHeight(10 * p + t.Margins.top() + t.Margins.bottom());
        t.Bands = {band("First", BandKind::MasterData, 6, 1), band("Last", BandKind::DetailData, 2, 1),
                   band("Footer", BandKind::PageFooter, 1, footerLines)};

        const PreparedReport r = PrepareReport(t, {});
        const PreparedText* footer = textNamed(r, "Footer");
        QVERIFY(footer);
        QCOMPARE(footer->Rect.height() / p, double(footerLines));
        for (const PreparedPage& page : r.Pages) {
            double footerTop = 0, bodyBottom = 0;
            for (const PreparedText& text : page.Texts) {
                if (text.Name == "Footer")
                    footerTop = text.Rect.top();
                else
                    bodyBottom = std::max(bodyBottom, text.Rect.bottom());
            }
            QVERIFY2(footerTop > 0, "a page without its footer");
            QVERIFY2(bodyBottom <= footerTop + 1e-9,
                     qPrintable(QString("the body reaches %1 lines, the footer starts at %2")
                                    .arg(bodyBottom / p)
                                    .arg(footerTop / p)));
        }
        QCOMPARE(int(r.Pages.size()), pages);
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
        const PreparedImage* sum = imageNamed(r, "Picture2");
        QVERIFY(sum);
        QVERIFY(qAbs(sum->Rect.width() - 180) < 0.01 && qAbs(sum->Rect.height() - 106) < 0.01);
        const PreparedImage* ch = imageNamed(r, "PictureCH1");
        QVERIFY(ch);
        QCOMPARE(ch->Rect.size(), QSizeF(180, 129));
    }
};

QTEST_MAIN(TestReportLayout)
#include "test_report_layout.moc"
