// The report as a PDF file and on a printer, read back with poppler's tools: A4 pages, every
// text and value, one full-size picture per chart, and a file that is written whole or not at all.
#include <QtTest>
#include <QFileDialog>
#include <QPrinter>

#include "core/runtime.h"
#include "poppler.h"
#include "report/report_targets.h"
#include "report_pages.h"

#include "../files/filesizelimit.h"
#include "../testfiles.h"

#include <cerrno>

using namespace kvr;

namespace {

// Every text of the two-head report, in reading order within each memo.
const QStringList kPage1{"KVR report",
                         "Measurement info:",
                         "start time:",
                         "14.12.2026 10:00:00",
                         "end time:",
                         "15.12.2026 11:00:00",
                         "duration:",
                         "25:00:00",
                         "UVAB dose:",
                         "3,5 mJ/cm²",
                         "UVAB max:",
                         "12,5mW/cm²",
                         "UVAB min:",
                         "0,25mW/cm²",
                         "VIS max:",
                         "1234,5µW/cm²",
                         "VIS min:",
                         "0,001µW/cm²",
                         "KVR-2 info:",
                         "type KVR Radiometer",
                         "firmware V1.23",
                         "manufacturing date 01.03.2024",
                         "serial number KVR-0042",
                         "Sensor info:",
                         "CH1 - UVAB",
                         "CH2 - VIS",
                         "S1-1041",
                         "S2-1042",
                         "UV-1",
                         "VIS-2",
                         "280 - 400 nm",
                         "400 - 700 nm",
                         "01.02.2024",
                         "15.05.2024",
                         "calibration date",
                         "1/3"};
// Sensor 1's chart page, with three channels. checkPages only asks that each string occur in the
// page text, so the order here is not checked.
const QStringList kPage2{"Sensor 1",
                         "UVA dose 1,5mJ/cm²",
                         "UVB dose 2mJ/cm²",
                         "Channel 1:",
                         "Channel 2:",
                         "Channel 3:",
                         "UVA",
                         "UVB",
                         "UVC",
                         "315 - 400 nm",
                         "0 - 2000 µW/cm²",
                         "0 - 20 mW/cm²",
                         "range",
                         "2/3"};
// Sensor 2's page, with two channels; as on each list, the last string is the footer's page number
// out of three.
const QStringList kPage3{
    "Sensor 2", "RED dose 0,75µJ/cm²", "Channel 1:", "Channel 2:", "TEMP", "-20 - 80 °C", "0 - 100 lx", "3/3"};

} // namespace

class TestReportPdf : public QObject {
    Q_OBJECT
    Device kvr;
    // One directory for the whole test object, removed with it; each slot writes under its own
    // file name, so no slot reads another's file.
    QTemporaryDir dir;

    // Prepared afresh on each call from the current kvr, so a field a slot changes after init is
    // in the report.
    PreparedReport report() { return fixture::prepared(kvr, fixture::reportData(kvr)); }

    void checkPages(const QString& pdf)
    {
        // Exactly three pages are read, matching the two-head report the fixture gives; other head
        // settings would need their own lists.
        const QList<QStringList> pages{kPage1, kPage2, kPage3};
        for (int p = 1; p <= 3; ++p) {
            const QString text = poppler::pageText(pdf, p);
            // The expected string is whitespace-simplified before the search; a missing one is
            // reported together with the whole page text.
            for (const QString& s : pages[p - 1])
                QVERIFY2(text.contains(QString(s).simplified()),
                         qPrintable(QString("page %1 lacks \"%2\" in: %3").arg(p).arg(s, text)));
        }
    }

private slots:
    void init()
    {
        // Refilled before each slot so the expected texts match the fixture device; the comma
        // separator is what values like "3,5 mJ/cm²" are written with.
        fixture::fillDevice(kvr);
        FormatSettings().DecimalSeparator = ',';
    }

    void savedReportHasTheA4PagesTextsAndPictures()
    {
        const QString pdf = dir.filePath("report.pdf");
        QString why;
        // why carries the failure text into the message if the write fails.
        QVERIFY2(WriteReportPdf(report(), pdf, &why), qPrintable(why));
        const QString info = poppler::info(pdf);
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+3\\n")), qPrintable(info));
        // A4 is about 841.9 points high, so either rounding of the height is accepted, and the
        // width may carry decimals.
        QVERIFY2(
            info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 842 pts \\(A4\\)"))
                || info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 841(\\.\\d+)? pts \\(A4\\)")),
            qPrintable(info));
        // The newest version Qt writes here; the report asks for no feature of a later one.
        QVERIFY2(info.contains(QRegularExpression("PDF version:\\s+1\\.6")), qPrintable(info));
        // Logged only, to show the file size in the output; nothing is checked against it.
        qInfo("%lld bytes", QFileInfo(pdf).size());
        checkPages(pdf);

        const QStringList images = poppler::imageSizes(pdf);
        // One image per chart, at the 1800x1060 the fixture draws; none may be written with a soft
        // mask, the PDF form of an alpha channel.
        QCOMPARE(images.filter("1800x1060").size(), 3);
        QVERIFY2(images.filter("smask").isEmpty(), qPrintable(images.join(", ")));

        // The pictures' areas on paper hold the charts: page 1's sum chart below the title band,
        // the channel charts below their headings (margins 15 mm left, 10 mm top).
        QVERIFY(poppler::inkIn(poppler::page(pdf, 1), 20, 30, 170, 100) > 0.01);
        // Pages 2 and 3 are checked over the same area, from 22 mm down, where their channel
        // charts sit.
        QVERIFY(poppler::inkIn(poppler::page(pdf, 2), 20, 22, 170, 125) > 0.01);
        QVERIFY(poppler::inkIn(poppler::page(pdf, 3), 20, 22, 170, 125) > 0.01);
        // And the checks see white where nothing is drawn: the right margin.
        QVERIFY(poppler::inkIn(poppler::page(pdf, 1), 197, 20, 12, 250) < 0.001);
    }

    void deviceTextsAreDrawnAsTheyAreNotAsMarkup()
    {
        kvr.Typ = "<b>KVR</b> &amp; <i>2</i>";
        kvr.Sensor1.Serialnumber = "&S1 <br>";
        const QString pdf = dir.filePath("markup.pdf");
        QVERIFY(WriteReportPdf(report(), pdf, nullptr));
        const QString text = poppler::pageText(pdf, 1);
        // The device type follows its "type" label as literal characters, so the tags and the
        // entity reached the page untouched.
        QVERIFY2(text.contains("type <b>KVR</b> &amp; <i>2</i>"), qPrintable(text));
        QVERIFY2(text.contains("&S1 <br>"), qPrintable(text));
    }

    void anEmptyPictureIsLeftOutRatherThanDrawnBlank()
    {
        ReportTemplate t = fixture::layoutFor(kvr);
        // A null image on the second sensor's chart: the file must then hold two chart images, not
        // three with one left blank.
        t.Picture("PictureCH2")->Image = QImage();
        const PreparedReport r = PrepareReport(t, {});
        const QString pdf = dir.filePath("nochart.pdf");
        QVERIFY(WriteReportPdf(r, pdf, nullptr));
        QCOMPARE(poppler::imageSizes(pdf).filter("1800x1060").size(), 2);
    }

    void printerGetsTheSamePages()
    {
        const QString pdf = dir.filePath("printed.pdf");
        // A printer whose output is a PDF file lets poppler read back the pages PrintReport sends
        // to it.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QString why;
        QVERIFY2(PrintReport(report(), printer, &why), qPrintable(why));
        QVERIFY(poppler::info(pdf).contains(QRegularExpression("Pages:\\s+3\\n")));
        checkPages(pdf);
        QCOMPARE(poppler::imageSizes(pdf).filter("1800x1060").size(), 3);

        const QString saved = dir.filePath("saved.pdf");
        QVERIFY(WriteReportPdf(report(), saved, nullptr));
        // The printed and the saved file must yield the same text, so printing and saving lay out
        // the same words.
        QCOMPARE(poppler::text(pdf), poppler::text(saved));
    }

    void anExistingFileIsReplacedWithoutAQuestion()
    {
        const QString pdf = dir.filePath("old.pdf");
        writeFile(pdf, "old contents");
        QVERIFY(WriteReportPdf(report(), pdf, nullptr));
        // Starting with the PDF header shows the old contents were replaced, not appended to.
        QVERIFY(contents(pdf).startsWith("%PDF-1.6"));
    }

    void aTargetThatCannotBeWrittenIsReported()
    {
        QString why;
        QVERIFY(!WriteReportPdf(report(), dir.filePath("no/such/folder/report.pdf"), &why));
        QVERIFY(!why.isEmpty());
        // The failed write leaves no file at the path it asked for.
        QVERIFY(!QFileInfo::exists(dir.filePath("no/such/folder/report.pdf")));
    }

    void theFileDialogOffersPdfInBothCasesAndAddsTheSuffix()
    {
        QStringList filters;
        QString suffix;
        // AskPdfFileName runs a modal dialog and blocks until it closes, so this timer fires
        // inside the dialog's event loop, reads its filters and suffix, and rejects it.
        QTimer::singleShot(200, [&] {
            if (auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                filters = dlg->nameFilters();
                suffix = dlg->defaultSuffix();
                dlg->reject();
            }
        });
        ReportTargets targets;
        QCOMPARE(targets.AskPdfFileName(nullptr), QString());
        QCOMPARE(filters, QStringList{"Acobat Reader (*.pdf *.PDF)"});
        QCOMPARE(suffix, QString("pdf"));
    }

    void fileNamesOfTheExport_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("chosen");  // what the dialog's answer becomes
        QTest::addColumn<QString>("changed"); // a given name with its extension made ".pdf"
        QTest::newRow("no suffix") << "/data/report"
                                   << "/data/report.pdf"
                                   << "/data/report.pdf";
        // PdfFileName keeps an upper-case suffix as it is; ChangeFileExtToPdf replaces it with a
        // lower-case .pdf.
        QTest::newRow("upper case suffix kept") << "/data/report.PDF"
                                                << "/data/report.PDF"
                                                << "/data/report.pdf";
        QTest::newRow("another suffix") << "/data/run.csv"
                                        << "/data/run.csv"
                                        << "/data/run.pdf";
        // A dot only in a folder name is no suffix, so both functions append .pdf.
        QTest::newRow("a dot in a folder name only") << "/data.d/run"
                                                     << "/data.d/run.pdf"
                                                     << "/data.d/run.pdf";
        // An empty name stays empty through PdfFileName, while ChangeFileExtToPdf still returns a
        // bare ".pdf".
        QTest::newRow("cancelled") << ""
                                   << ""
                                   << ".pdf";
    }
    void fileNamesOfTheExport()
    {
        QFETCH(QString, name);
        QTEST(PdfFileName(name), "chosen");
        QTEST(ChangeFileExtToPdf(name), "changed");
    }

    void aWriteThatFailsPartWayLeavesTheOldFile()
    {
        const QString pdf = dir.filePath("kept.pdf");
        writeFile(pdf, "the report of yesterday");
        QString why;
        {
            FileSizeLimit limit(20000);
            // With the limit in scope the write must fail and why must hold the system text for
            // EFBIG; the block ends the limit before the old file is read back.
            QVERIFY(!WriteReportPdf(report(), pdf, &why));
        }
        QCOMPARE(why, qt_error_string(EFBIG));
        QCOMPARE(contents(pdf), QByteArray("the report of yesterday"));
        // The pattern and the hidden flag also catch a temporary or partial file beside the
        // target: only kept.pdf may be there.
        QCOMPARE(QDir(dir.path()).entryList({"kept.pdf*"}, QDir::Files | QDir::Hidden), QStringList{"kept.pdf"});
    }
};

QTEST_MAIN(TestReportPdf)
#include "test_report_pdf.moc"
