// The live grid's layout rule and colours, and the sum table's column rule.
#include <QtTest>
#include <QStandardItemModel>
#include <QTableView>
#include "display/livegrid.h"
#include "livegrid_cells.h"

using namespace kvr;

class TestLiveGrid : public QObject {
    Q_OBJECT
private slots:
    // Each row encodes the rule: column 0 is the wider label plus 20, but at least 100. Columns 1
    // and 2 share the rest, with the fraction dropped and never below 0. A wanted value width
    // takes room back from the label column, down to 100. Examples: 500 with a label of 120 gives
    // 140 and (500-140)/2 = 180. With values of 180 and a label of 300, 500-2*180 = 140 goes to
    // column 0. At 400, 400-360 = 40 is below 100, so column 0 is 100 and the values get
    // (400-100)/2 = 150.
    void columnRule_data()
    {
        QTest::addColumn<int>("gridWidth");
        QTest::addColumn<int>("label1");
        QTest::addColumn<int>("label2");
        QTest::addColumn<int>("valueWidth");
        QTest::addColumn<int>("col0");
        QTest::addColumn<int>("col12");
        QTest::newRow("short labels: column 0 is 100") << 500 << 30 << 40 << 0 << 100 << 200;
        QTest::newRow("label 1 wider") << 500 << 120 << 40 << 0 << 140 << 180;
        QTest::newRow("label 2 widest") << 500 << 120 << 150 << 0 << 170 << 165;
        QTest::newRow("odd rest: fraction dropped") << 501 << 0 << 0 << 0 << 100 << 200;
        QTest::newRow("grid narrower than column 0") << 60 << 0 << 0 << 0 << 100 << 0;
        QTest::newRow("room for the values: the label keeps its width") << 500 << 120 << 40 << 180 << 140 << 180;
        QTest::newRow("long label gives way to the values") << 500 << 300 << 40 << 180 << 140 << 180;
        QTest::newRow("odd room: the label column takes the pixel") << 501 << 300 << 40 << 180 << 141 << 180;
        QTest::newRow("label column stops at 100") << 400 << 300 << 40 << 180 << 100 << 150;
        QTest::newRow("grid narrower than column 0, values wanted") << 60 << 300 << 0 << 180 << 100 << 0;
    }
    void columnRule()
    {
        QFETCH(int, gridWidth);
        QFETCH(int, label1);
        QFETCH(int, label2);
        QFETCH(int, valueWidth);
        QFETCH(int, col0);
        QFETCH(int, col12);
        // The same value is expected in columns 1 and 2, so one expected width covers both.
        const auto w = LiveGridColumnWidths(gridWidth, label1, label2, valueWidth);
        QCOMPARE(w[0], col0);
        QCOMPARE(w[1], col12);
        QCOMPARE(w[2], col12);
    }

    void rowColours()
    {
        // The TColor value 0xFF0000 converts to blue, so ToQColor reads that value's low byte as
        // red and its high byte as blue.
        QCOMPARE(LiveGridFontColor(1), TColor(0xFF0000));
        QCOMPARE(ToQColor(LiveGridFontColor(1)), QColor(Qt::blue));
        QCOMPARE(ToQColor(LiveGridFontColor(2)), QColor(0, 0, 0x80));
        // Row 0 has no colour of its own and falls back to black.
        QCOMPARE(ToQColor(LiveGridFontColor(0)), QColor(Qt::black));
        QCOMPARE(ToQColor(kLiveGridSelectedColor), QColor(0xE1, 0xE1, 0xFF));
    }

    void widthsFollowLabelsAndResize()
    {
        LiveGrid g;
        g.resize(1000, 130);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // Without labels the rule gives column 0 its least width of 100 and (1000-100)/2 = 450 to
        // each value column.
        QCOMPARE(g.columnWidth(0), 100);
        QCOMPARE(g.columnWidth(1), 450);
        const QString label = "A rather long sensor label";
        // SetCell takes the column first: this puts the label into column 0, row 2.
        g.SetCell(0, 2, label);
        // The width is measured with the grid's own font, so the expected widths match what the
        // grid measures.
        const int w = QFontMetrics(g.font()).horizontalAdvance(label);
        // Over 80 pixels, the label plus its 20 pixels exceeds 100, so the label rather than the
        // least width decides column 0.
        QVERIFY(w > 80);
        QCOMPARE(g.columnWidth(0), w + 20);
        QCOMPARE(g.columnWidth(1), (1000 - w - 20) / 2);
        QCOMPARE(g.columnWidth(2), g.columnWidth(1));
        // Resizing alone must refit the columns, without a new SetCell.
        g.resize(1200, 130);
        QCOMPARE(g.columnWidth(1), (1200 - w - 20) / 2);
        g.ClearCells();
        // Clearing the cells drops the long label, so column 0 falls back to 100.
        QCOMPARE(g.columnWidth(0), 100);
    }

    // A grid at its minimum width shows the longest values the device sends whole, whatever the
    // unit and its spelling, beside labels up to the label column's own minimum and beside
    // longer ones, which are cut instead; and a larger font widens that minimum.
    void minimumWidthHoldsTheLongestValues_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("fontPixels");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short sensor names") << "UVC" << 0 << false;
        QTest::newRow("a long sensor name") << "A rather long sensor label" << 0 << true;
        QTest::newRow("a long sensor name in a larger font") << "A rather long sensor label" << 28 << true;
    }
    void minimumWidthHoldsTheLongestValues()
    {
        QFETCH(QString, label);
        QFETCH(int, fontPixels);
        QFETCH(bool, cut);
        const QStringList texts{"2000,000 mW/cm2",
                                QStringLiteral("2000,000 mW/cm\u00B2"),
                                QStringLiteral("8888,888 \u00B5W/cm2"),
                                "2000,000 W/cm2",
                                "2000,000 W/m2",
                                "9999,999 mJ/cm2",
                                QStringLiteral("9999,999 \u00B5J/cm\u00B2"),
                                "9999,999 Mlxh",
                                "2000,000 klx"};
        LiveGrid g;
        // A font size of 0 in the data keeps the grid's default font.
        if (fontPixels) {
            QFont font = g.font();
            font.setPixelSize(fontPixels);
            g.setFont(font);
        }
        g.SetCell(0, 1, label);
        g.SetCell(0, 2, "UVAB");
        g.resize(g.minimumSizeHint().width(), 130);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // At the minimum width the label column stays at its least width, whatever the label, so
        // long labels are cut.
        QCOMPARE(g.columnWidth(0), 100);
        for (const QString& t : texts) {
            for (int row : {1, 2}) {
                // Every sample text goes into both value columns of rows 1 and 2 before the check.
                g.SetCell(1, row, t);
                g.SetCell(2, row, t);
            }
            // WhatIsCut returns an empty string when no cell is cut, and otherwise text naming
            // what was cut.
            const QString cut = livegrid_cells::WhatIsCut(g);
            QVERIFY2(cut.isEmpty(), qPrintable(cut));
        }
        QCOMPARE(g.ShownText(0, 1) != label, cut);
    }

    // The cell paints a cut label as it says it shows it, not the whole label clipped at the
    // cell's edge: it looks the same as a label that is the cut text itself.
    void aCutLabelIsPaintedCut()
    {
        LiveGrid g;
        const QString label = "A sensor label far too long for the least label column";
        g.SetCell(0, 1, label);
        g.resize(g.minimumSizeHint().width(), 130);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        const QString shown = g.ShownText(0, 1);
        QVERIFY(shown != label);
        // Model index (1, 0) is row 1, column 0: the cell that SetCell(0, 1) filled.
        const QRect cell = g.visualRect(g.model()->index(1, 0));
        const QImage cut = g.viewport()->grab(cell).toImage();
        g.SetCell(0, 1, shown);
        QCOMPARE(g.ShownText(0, 1), shown);
        // The cell must keep the same rectangle, so that the two grabbed images cover the same
        // pixels.
        QCOMPARE(g.visualRect(g.model()->index(1, 0)), cell);
        QCOMPARE(g.viewport()->grab(cell).toImage(), cut);
    }

    void rowsAndCells()
    {
        LiveGrid g;
        // Row 0 starts hidden and stays hidden even after ShowRow(0, 40).
        QVERIFY(g.isRowHidden(0));
        QCOMPARE(g.rowHeight(1), 40);
        g.HideRow(1);
        QVERIFY(g.isRowHidden(1));
        g.ShowRow(1, 40);
        QVERIFY(!g.isRowHidden(1));
        g.ShowRow(0, 40);
        QVERIFY(g.isRowHidden(0));
        g.SetCell(2, 1, "5,5 mJ/cm2");
        QCOMPARE(g.Cell(2, 1), QString("5,5 mJ/cm2"));
        // Cells never set, and cells outside the grid such as (7, 7), read back as empty strings.
        QCOMPARE(g.Cell(1, 2), QString());
        QCOMPARE(g.Cell(7, 7), QString());
    }

    void sumTableColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("each");
        // The rows expect (width - 10) / columns with the fraction dropped. Examples: (810-10)/8 =
        // 100 and (817-10)/8 = 100. At 5 pixels the negative share becomes 0.
        QTest::newRow("8 columns") << 810 << 8 << 100;
        QTest::newRow("fraction dropped") << 817 << 8 << 100;
        QTest::newRow("narrow") << 5 << 8 << 0;
    }
    void sumTableColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, each);
        const auto w = SumTableColumnWidths(width, columns);
        QCOMPARE(int(w.size()), columns);
        for (int x : w) QCOMPARE(x, each);
        // With zero columns the result is empty, so there is no division by zero.
        QVERIFY(SumTableColumnWidths(100, 0).empty());
    }

    void fitSumTableView()
    {
        QStandardItemModel m(2, 8);
        QTableView v;
        v.setModel(&m);
        v.resize(810, 200);
        // FitSumTableColumns must give the view's 8 columns the same 100 pixels as the first
        // sumTableColumns row.
        FitSumTableColumns(v);
        for (int c = 0; c < 8; ++c) QCOMPARE(v.columnWidth(c), 100);
    }
};

// The moc include is needed because the Q_OBJECT test class is declared in this source file.
QTEST_MAIN(TestLiveGrid)
#include "test_livegrid.moc"
