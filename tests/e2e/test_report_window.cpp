// "Print Report", "Save Report" and the table copies on the real main window, with a loaded
// two-head measurement put straight into its records, tables and charts. The file dialog and
// the printer are stand-ins; the PDF is read back with poppler's tools.
#include <QtTest>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTabWidget>
#include <qcustomplot.h>

#include "e2e_fixture.h"
#include "../display/printed_text.h"
#include "../report/poppler.h"
#include "../report/report_fixture.h"
#include "app/mainform.h"
#include "core/messages.h"
#include "device/comport.h"
#include "device/portlist.h"
#include "display/toggleswitch.h"
#include "display/livegrid.h"
#include "display/rchart_view.h"
#include "display/reportlistview.h"
#include "report/report_targets.h"

using namespace kvr;

namespace {

class ScriptedTargets : public ReportTargets {
public:
    QString fileName;    // the dialog's answer; empty cancels
    QString printerFile; // where the stand-in printer writes; empty: no default printer
    int asked = 0, printers = 0;

    // Counts the call and returns fileName as it is. An empty answer is taken as a cancelled
    // dialog, as cancelledDialogWritesNothing shows by finding no new file.
    QString AskPdfFileName(QWidget*) override
    {
        ++asked;
        return fileName;
    }
    // With no printerFile it fills in the reason and returns null, which surfaces as "The report
    // could not be printed: No default printer is set up.". Otherwise it returns a high-resolution
    // printer writing a PDF to printerFile, so the printed pages can be read back with the same
    // poppler tools as a saved report.
    std::unique_ptr<QPrinter> DefaultPrinter(QString* reason) override
    {
        ++printers;
        // Counted before this check, so a failed lookup still shows as one printer request.
        if (printerFile.isEmpty()) {
            *reason = "No default printer is set up.";
            return nullptr;
        }
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(printerFile);
        return p;
    }
};

// Gives each layer from 1 to layers one polyline of 51 points. It starts at (0, 10·layer), then x
// steps by 1/50 up to 1 while y rises by scale per step. For example, layer 2 with scale 1.7 ends
// at fmod(20 + 85, 100) = 5.
void drawSeries(RChartModel& m, int layers, double scale)
{
    m.SetRange(0, 0, 0, 1, 100);
    for (int layer = 1; layer <= layers; ++layer) {
        m.SetActiveLayer(layer);
        // Each layer gets its own colour value: 0x0000FF, 0x0001FE and 0x0002FD for layers 1 to 3.
        m.SetDataColor(0x0000FF * layer);
        m.SetLineWidth(3);
        m.MoveTo(0, 10 * layer);
        // fmod wraps y back into 0..100 instead of letting a steep series leave the range.
        for (int i = 1; i <= 50; ++i) m.DrawTo(i / 50.0, std::fmod(10 * layer + i * scale, 100));
    }
}

// A two-head file as the reader leaves it: records, the three tables, the dose cells, charts.
void loadMeasurement(TMainForm& f)
{
    fixture::fillDevice(f.KVR);
    fixture::fillSumTable(*f.RL);
    // Eleven columns: Date, Time, then C3 to C11. The single row fills only the first four.
    f.MultiRL1->SetColCount(11);
    for (int c = 1; c <= 11; ++c)
        f.MultiRL1->SetColumnName(c, c <= 2 ? (c == 1 ? "Date" : "Time") : QString("C%1").arg(c));
    f.MultiRL1->AddRow({"14.12.2026", "10:00:00", "1,5", "0,1"});
    f.MultiRL2->SetColCount(8);
    f.MultiRL2->SetColumnName(1, "Date");
    f.MultiRL2->SetColumnName(2, "Time");
    f.MultiRL2->SetColumnName(3, "RED Irradiance");
    // Built from UTF-8 so the degree sign survives; the Ctrl+C test later looks for "21,5 °C" on
    // the clipboard.
    f.MultiRL2->AddRow({"14.12.2026", "10:00:00", QString::fromUtf8("21,5 °C")});
    // Cell (2,1) is the dose the saved report must print as "UVAB dose: 3,5 mJ/cm²". Cell (2,2) is
    // left empty.
    f.LiveGrid->SetCell(2, 1, QString::fromUtf8("3,5 mJ/cm²"));
    f.LiveGrid->SetCell(2, 2, "");
    // The sum chart gets two layers, the two channel charts three and two, each with its own slope
    // so the pictures differ.
    drawSeries(f.Charts.RChart1, 2, 1.7);
    drawSeries(f.Charts.MultiChart1, 3, 1.1);
    drawSeries(f.Charts.MultiChart2, 2, 0.9);
    // The comma separator matches the expected report texts such as "12,5mW/cm²" and
    // "1234,5µW/cm²".
    FormatSettings().DecimalSeparator = ',';
}

} // namespace

// Every test builds its own main window and measurement. All reports are written into m_out, a
// temporary folder the cancel test also lists to see that nothing was added.
class TestReportWindow : public E2eTest {
    Q_OBJECT
    QTemporaryDir m_out;

private slots:
    void initTestCase() { setUpCase(); }
    // Emptied before each test, so each comparison sees only the messages that test caused.
    void init() { m_messages.clear(); }

    void saveReportWritesTheChartsAndDataAndLeavesTheClipboard()
    {
        TMainForm f;
        loadMeasurement(f);
        ScriptedTargets targets;
        targets.fileName = m_out.filePath("measurement"); // typed without a suffix
        f.ReportOutput = &targets;
        // Checked again at the end: making the report must leave the user's clipboard text in
        // place.
        QGuiApplication::clipboard()->setText("the user's text");

        f.ReportAction1Execute();

        QCOMPARE(m_messages, QStringList());
        QCOMPARE(targets.asked, 1);
        const QString pdf = targets.fileName + ".pdf";
        QVERIFY(QFileInfo::exists(pdf));
        QVERIFY(poppler::info(pdf).contains(QRegularExpression("Pages:\\s+3\\n")));
        const QString text = poppler::text(pdf);
        // "1/3" to "3/3" are the page numbers, so every page must carry its own.
        for (const char* s : {"KVR report", "25:00:00", "UVAB dose: 3,5 mJ/cm²", "12,5mW/cm²", "1234,5µW/cm²",
                              "Sensor info:", "KVR-2 info:", "Sensor 1", "Sensor 2", "UVB dose 2mJ/cm²",
                              "-20 - 80 °C", "1/3", "2/3", "3/3"})
            QVERIFY2(text.contains(s), qPrintable(QString::fromUtf8(s) + " not in: " + text));
        // Each chart drawn at its picture's printed size, 10 pixels to the millimetre.
        QCOMPARE(poppler::imageSizes(pdf).filter("1800x1060").size(), 1);
        // At 10 px/mm the sum picture of 180×106 mm gives 1800x1060 and each channel picture of
        // 180×129 mm gives 1800x1290, matching the rectangles in the label test's data.
        QCOMPARE(poppler::imageSizes(pdf).filter("1800x1290").size(), 2);
        // Drawn charts, not empty captures: the series' colours reach the pictures' areas.
        QVERIFY(poppler::inkIn(poppler::page(pdf, 1), 20, 30, 170, 100) > 0.01);
        QVERIFY(poppler::inkIn(poppler::page(pdf, 2), 20, 22, 170, 125) > 0.01);
        QVERIFY(poppler::inkIn(poppler::page(pdf, 3), 20, 22, 170, 125) > 0.01);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("the user's text"));
    }

    // On paper the charts' axis labels are at least 7 points high, on the sum chart's picture
    // and on a channel chart's stretched one alike.
    void chartLabelsPrintAtSevenPointsOrMore_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QRectF>("picture"); // mm on the page
        // Rectangles in millimetres on the page; page 1 holds the sum chart, page 2 the first
        // head's channel chart.
        QTest::newRow("sum chart") << 1 << QRectF(15, 28.5, 180, 106);
        QTest::newRow("sensor 1 channel chart") << 2 << QRectF(15, 20, 180, 129);
    }
    void chartLabelsPrintAtSevenPointsOrMore()
    {
        QFETCH(int, page);
        QFETCH(QRectF, picture);
        TMainForm f;
        loadMeasurement(f);
        ScriptedTargets targets;
        targets.fileName = m_out.filePath("legible.pdf");
        f.ReportOutput = &targets;
        f.ReportAction1Execute();
        QCOMPARE(m_messages, QStringList());

        // 254 dpi is 10 pixels per millimetre, since an inch is 25.4 mm.
        constexpr double kPixelsPerMm = 10; // 254 dpi
        const QImage sheet = poppler::page(targets.fileName, page, 254);
        QVERIFY(!sheet.isNull());
        // Inside the picture's edges, so no text beside it is taken for its labels.
        const QRectF px(picture.x() * kPixelsPerMm, picture.y() * kPixelsPerMm, picture.width() * kPixelsPerMm,
                        picture.height() * kPixelsPerMm);
        // Trimmed by 2 px (0.2 mm) on each side so text printed just outside the picture is not
        // measured.
        const QImage chart = sheet.copy(px.adjusted(2, 2, -2, -2).toRect());
        const int labels = printed::LowestInkBand(chart);
        // The pixel height a 7-point label in the on-screen chart's tick font takes at 10 px/mm.
        // This is the lower bound for the measured band.
        const int sevenPoints =
            printed::TimeLabelHeight(f.RChart1->plot()->xAxis->tickLabelFont(), 7, kPixelsPerMm);
        QVERIFY2(labels >= sevenPoints, qPrintable(QString("%1 px < %2 px").arg(labels).arg(sevenPoints)));
        // The upper bound keeps a band far taller than any label line from passing as legible
        // text.
        QVERIFY2(labels < 3 * sevenPoints, qPrintable(QString("%1 px").arg(labels)));
    }

    // The cursor line the mouse left on a chart is not printed.
    void theReportShowsNoCursorLine()
    {
        TMainForm f;
        loadMeasurement(f);
        ScriptedTargets targets;
        f.ReportOutput = &targets;
        targets.fileName = m_out.filePath("without-cursor.pdf");
        // The reference report is made before any cursor is set.
        f.ReportAction1Execute();
        const QString without = targets.fileName;
        for (RChartModel* m : {&f.Charts.RChart1, &f.Charts.MultiChart1}) {
            // Cursor 3 on the sum chart and on a channel chart is made clearly visible: blue,
            // width 3, vertical, at x 0.5. Any trace of it would change the rendered page.
            m->CrossHair(3).Color = 0x0000FF;
            m->CrossHair(3).Width = 3;
            m->CrossHairSetPos(3, 0.5, 50);
            m->SetCrossHairMode(3, chVert);
        }
        targets.fileName = m_out.filePath("with-cursor.pdf");
        f.ReportAction1Execute();
        QCOMPARE(m_messages, QStringList());
        // Pages 1 and 2 hold the two charts that got a cursor. The 100 dpi renderings must match
        // the cursor-free report exactly.
        for (int page : {1, 2}) {
            const QImage with = poppler::page(targets.fileName, page, 100);
            QVERIFY2(!with.isNull(), qPrintable(QString("no page %1").arg(page)));
            QVERIFY(with == poppler::page(without, page, 100));
        }
    }

    void theChartsOnTheWindowReadTheMouseAsBeforeTheReport()
    {
        TMainForm f;
        loadMeasurement(f);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCoreApplication::processEvents();
        // Size and the mouse mapping of point (200, 150) are taken after the window is shown and
        // laid out. Printing must not leave the chart resized or its conversion changed.
        const QSize size = f.RChart1->size();
        double x0, y0, x1, y1;
        f.RChart1->M2R(1, 200, 150, x0, y0);
        ScriptedTargets targets;
        targets.fileName = m_out.filePath("mouse.pdf");
        f.ReportOutput = &targets;
        f.ReportAction1Execute();
        QCOMPARE(f.RChart1->size(), size);
        f.RChart1->M2R(1, 200, 150, x1, y1);
        // Exact comparison of doubles: the same widget state must give the very same result.
        QCOMPARE(x1, x0);
        QCOMPARE(y1, y0);
    }

    void printReportPrintsTheSamePages()
    {
        TMainForm f;
        loadMeasurement(f);
        ScriptedTargets targets;
        targets.fileName = m_out.filePath("saved.pdf");
        targets.printerFile = m_out.filePath("printed.pdf");
        f.ReportOutput = &targets;
        // Print first, then save. Text and picture sizes must match, so both outputs are built
        // alike.
        f.PrintAction1Execute();
        f.ReportAction1Execute();
        QCOMPARE(m_messages, QStringList());
        // One printer lookup, so the save did not ask for a printer.
        QCOMPARE(targets.printers, 1);
        QVERIFY(poppler::info(targets.printerFile).contains(QRegularExpression("Pages:\\s+3\\n")));
        QCOMPARE(poppler::text(targets.printerFile), poppler::text(targets.fileName));
        QCOMPARE(poppler::imageSizes(targets.printerFile), poppler::imageSizes(targets.fileName));
    }

    void withoutAPrinterAMessageAndTheProgramGoesOn()
    {
        TMainForm f;
        loadMeasurement(f);
        ScriptedTargets targets;
        f.ReportOutput = &targets;
        // No printerFile set, so the lookup fails. The message must appear, and a save afterwards
        // must still write its file.
        f.PrintAction1Execute();
        QCOMPARE(m_messages, QStringList{"The report could not be printed: No default printer is set up."});
        targets.fileName = m_out.filePath("after.pdf");
        f.ReportAction1Execute();
        QVERIFY(QFileInfo::exists(targets.fileName));
    }

    void aPrinterThatFailsToStartShowsAMessage()
    {
        TMainForm f;
        loadMeasurement(f);
        ScriptedTargets targets;
        // The folder does not exist, so the PDF printer cannot open its output and reports that it
        // could not start.
        targets.printerFile = m_out.filePath("no/such/folder/printed.pdf");
        f.ReportOutput = &targets;
        f.PrintAction1Execute();
        QCOMPARE(m_messages, QStringList{"The report could not be printed: The printer could not be started."});
    }

    void cancelledDialogWritesNothing()
    {
        TMainForm f;
        loadMeasurement(f);
        // fileName is left empty, which answers the dialog as cancelled.
        ScriptedTargets targets;
        f.ReportOutput = &targets;
        const QStringList before = QDir(m_out.path()).entryList(QDir::Files);
        f.ReportAction1Execute();
        QCOMPARE(targets.asked, 1);
        QCOMPARE(m_messages, QStringList());
        // The folder's file list is unchanged and no message is shown, so cancelling is silent.
        QCOMPARE(QDir(m_out.path()).entryList(QDir::Files), before);
    }

    void aTargetThatCannotBeWrittenShowsAMessage()
    {
        TMainForm f;
        loadMeasurement(f);
        ScriptedTargets targets;
        targets.fileName = m_out.filePath("missing/folder/report.pdf");
        f.ReportOutput = &targets;
        f.ReportAction1Execute();
        QCOMPARE(m_messages.size(), 1);
        // Only the prefix with the chosen name is fixed; the reason after the colon is not
        // checked.
        QVERIFY2(m_messages[0].startsWith("The report could not be saved to " + targets.fileName + ": "),
                 qPrintable(m_messages[0]));
    }

    void exportToAGivenNameRefusesAnExistingFile()
    {
        TMainForm f;
        loadMeasurement(f);
        const QString csv = m_out.filePath("given.csv");
        // A .csv path with ReportPdfBeside yields given.pdf in the same folder.
        f.Bericht(TMainForm::ReportPdfBeside, csv);
        QVERIFY(QFileInfo::exists(m_out.filePath("given.pdf")));
        QCOMPARE(m_messages, QStringList());
        // The second call finds given.pdf already there and must refuse with the user-mode message
        // instead of overwriting.
        f.Bericht(TMainForm::ReportPdfBeside, csv);
        QCOMPARE(m_messages, QStringList{"PDF - File exists. \rOverride not possible in USER - Mode."});
    }

    void aLaterReportWithOneSingleChannelHeadHasOnePage()
    {
        TMainForm f;
        loadMeasurement(f);
        ScriptedTargets targets;
        f.ReportOutput = &targets;
        targets.fileName = m_out.filePath("three.pdf");
        // A first three-page report, so the next one shows the page count follows the heads'
        // current state.
        f.ReportAction1Execute();
        f.KVR.Sensor1.NumberOfChannels = 1;
        f.KVR.Sensor2.connected = false;
        f.KVR.Sensor2.NumberOfChannels = 1;
        targets.fileName = m_out.filePath("one.pdf");
        f.ReportAction1Execute();
        const QString info = poppler::info(targets.fileName);
        // Both heads now have one channel and the second is disconnected, so only the sum page
        // remains. Its numbering becomes "1/1" and the second head's serial and "VIS max:" text
        // are gone.
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));
        const QString text = poppler::text(targets.fileName);
        QVERIFY(!text.contains("S2-1042"));
        QVERIFY(!text.contains("VIS max:"));
        QVERIFY(text.contains("1/1"));
    }

    void saveReportAfterARecording()
    {
        SetPortListSource(nullptr);
        SetAbortWaits(false);
        // A simulated device sending every 100 ms, so a few rows arrive quickly.
        Simulator sim(QJsonObject{{"rate_ms", 100}});
        TMainForm f;
        powerOn(f, sim);
        QVERIFY(f.KVR.Sensor1.connected && f.KVR.Sensor2.connected);
        f.CH1_Dose->setOn(true);
        f.TransferActionExecute();
        // Transfer runs until at least three rows are in the table; the second call stops it, and
        // ReadData must then be false.
        BUSY_TRY_VERIFY(f.RL->RowCount() >= 3);
        f.TransferActionExecute();
        QVERIFY(!f.ReadData);
        QVERIFY(!f.LiveGrid->Cell(2, 1).isEmpty());

        ScriptedTargets targets;
        targets.fileName = m_out.filePath("recorded.pdf");
        f.ReportOutput = &targets;
        // Emptied again so messages from powering on and recording don't count against the report.
        m_messages.clear();
        f.ReportAction1Execute();
        QCOMPARE(m_messages, QStringList());

        const Sensor& s1 = f.KVR.Sensor1;
        // One sum page plus one per head with more than one channel; for two multi-channel heads
        // that is 3.
        const int pages = 1 + (s1.NumberOfChannels > 1) + (f.KVR.Sensor2.NumberOfChannels > 1);
        const QString info = poppler::info(targets.fileName);
        QVERIFY2(info.contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(pages))), qPrintable(info));
        QCOMPARE(poppler::imageSizes(targets.fileName).filter("1800x1060").size(), 1);
        QCOMPARE(poppler::imageSizes(targets.fileName).filter("1800x1290").size(), pages - 1);
        const int last = f.RL->RowCount();
        const QString text = poppler::text(targets.fileName);
        // First and last row as date and time, the device's info heading, the dose line and the
        // serials. Each is compared in simplified form, with whitespace runs collapsed to single
        // spaces.
        for (const QString& s :
             {f.RL->Cell(1, 1) + ' ' + f.RL->Cell(2, 1), f.RL->Cell(1, last) + ' ' + f.RL->Cell(2, last),
              f.KVR.TextZeile + " info:", s1.SensorTyp[0] + " dose: " + f.LiveGrid->Cell(2, 1),
              "CH1 - " + s1.SensorTyp[0], s1.Serialnumber, f.KVR.Serialnumber, QString("1/%1").arg(pages)})
            QVERIFY2(text.contains(s.simplified()), qPrintable(s + " not in: " + text));
        QVERIFY(poppler::inkIn(poppler::page(targets.fileName, 1), 20, 30, 170, 100) > 0.01);
    }

    void eachTableCopiesItselfWithCtrlC()
    {
        TMainForm f;
        loadMeasurement(f);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        struct Case {
            QWidget* sheet;
            ReportListView* view;
            TextTable* table;
        };
        // The three table sheets, each with its view and the table whose text Ctrl+C must put on
        // the clipboard.
        for (const Case& c : {Case{f.Table, f.RLView, f.RL}, Case{f.MultiTable1, f.MultiRL1View, f.MultiRL1},
                              Case{f.MultiTable2, f.MultiRL2View, f.MultiRL2}}) {
            // The tab is made visible and current so its view can take focus and receive the key.
            f.PageControl1->setTabVisible(f.PageControl1->indexOf(c.sheet), true);
            f.PageControl1->setCurrentWidget(c.sheet);
            c.view->setFocus();
            QTRY_VERIFY(c.view->hasFocus());
            // Cleared before each key press, so a stale clipboard cannot pass the comparison.
            QGuiApplication::clipboard()->clear();
            QTest::keyClick(c.view, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QGuiApplication::clipboard()->text(), TableClipboardText(*c.table));
        }
        // The last copy was the second channel table, whose degree-sign cell must come through
        // intact.
        QVERIFY(QGuiApplication::clipboard()->text().contains(QString::fromUtf8("21,5 °C")));

        // The console keeps its own Ctrl+C: its selected text, not a table.
        f.PageControl1->setTabVisible(f.PageControl1->indexOf(f.Transfer), true);
        f.PageControl1->setCurrentWidget(f.Transfer);
        f.USBDataMemo->setPlainText("Txd: ON");
        f.USBDataMemo->selectAll();
        f.USBDataMemo->setFocus();
        QTRY_VERIFY(f.USBDataMemo->hasFocus());
        QTest::keyClick(f.USBDataMemo, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("Txd: ON"));

        // The copy button for the third table gives the same text as Ctrl+C on its view.
        f.Copy3Click();
        QCOMPARE(QGuiApplication::clipboard()->text(), TableClipboardText(*f.MultiRL2));
    }
};

QTEST_MAIN(TestReportWindow)
#include "test_report_window.moc"
