// The main window as a new user meets it: a port box that can be read, a live grid that shows
// whole values and grows with the window, the window state after the position is written, and
// an icon of its own, and the message boxes that carry their own captions.
#include <QtTest>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

#include "app/mainform.h"
#include "app/messageboxes.h"
#include "app/sidemenu.h"
#include "core/inifile.h"
#include "core/messages.h"
#include "display/livegrid.h"
#include "settings/setupini.h"

#include "../display/livegrid_cells.h"

using namespace kvr;

namespace {

// Relative luminance difference of two colours, 0 (same) to 1 (black on white).
double contrast(const QColor& a, const QColor& b)
{
    auto lum = [](const QColor& c) { return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF(); };
    return std::abs(lum(a) - lum(b));
}

// Grid labels as a head without a range and a head with the longest name a data line can carry
// (the sum table keeps 50 characters) give them.
QStringList LongSensorLabels()
{
    return {"VIS3 Temperature", "Spectroradiometer head for the far UVC, 222 nm, #7"};
}

// The window as a connect to two multi-channel sensors leaves it: every sensor tab, control
// sheet and setup group shown.
void ShowEverySensorPage(TMainForm& f)
{
    for (QWidget* sheet : {f.Multi1, f.Multi2, f.AdChannelSheet})
        f.PageControl1->setTabVisible(f.PageControl1->indexOf(sheet), true);
    f.ControlPageControl->show();
    for (int i = 0; i < f.ControlPageControl->count(); ++i) f.ControlPageControl->setTabVisible(i, true);
    f.CH1SetupGroup->show();
    f.CH2SetupGroup->show();
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
    QTemporaryDir m_cfg;

private slots:
    void initTestCase()
    {
        qputenv("ALLUSERSPROFILE", m_cfg.path().toLocal8Bit());
        SetMessageHandler([](MsgKind, const QString&) { return true; });
    }

    // The port box sits on the side menu's dark accent with its white text; its own text must
    // stand out from its own face, closed and in the open list.
    void portBoxTextStandsOutFromItsFace_data()
    {
        QTest::addColumn<bool>("open");
        QTest::newRow("closed box") << false;
        QTest::newRow("open list") << true;
    }
    void portBoxTextStandsOutFromItsFace()
    {
        QFETCH(bool, open);
        TMainForm f;
        f.show();
        const QPalette p = open ? f.RibbonComboBox1->view()->palette() : f.RibbonComboBox1->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            QVERIFY(contrast(p.color(group, QPalette::ButtonText), p.color(group, QPalette::Button)) > 0.5);
            QVERIFY(contrast(p.color(group, QPalette::Text), p.color(group, QPalette::Base)) > 0.5);
            QVERIFY(contrast(p.color(group, QPalette::WindowText), p.color(group, QPalette::Window)) > 0.5);
            QVERIFY(contrast(p.color(group, QPalette::HighlightedText), p.color(group, QPalette::Highlight))
                    > 0.3);
        }
    }

    // At the window's smallest size each value column holds a value with its unit; a wider
    // window gives the grid more room.
    void liveGridHoldsWholeValuesAndGrowsWithTheWindow()
    {
        TMainForm f;
        f.resize(f.minimumSize());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        LiveGrid* g = f.LiveGrid;
        g->ShowRow(1);
        g->ShowRow(2);
        g->SetCell(0, 1, "CH1: UVAB");
        g->SetCell(1, 1, "1234,5 W/m2");
        g->SetCell(2, 1, QStringLiteral("1234,56 \u00B5J/cm2"));
        g->SetCell(0, 2, "CH2: UVC");
        g->SetCell(1, 2, QStringLiteral("987,65 \u00B5W/cm2"));
        g->SetCell(2, 2, "12,5 mJ/cm2");
        QTest::qWait(50);
        const QFontMetrics fm(g->font());
        for (int row : {1, 2})
            for (int col : {1, 2})
                QVERIFY2(fm.horizontalAdvance(g->Cell(col, row)) + 2 <= g->columnWidth(col),
                         qPrintable(QString("%1 in %2 px").arg(g->Cell(col, row)).arg(g->columnWidth(col))));
        int used = 0;
        for (int c = 0; c < 3; ++c) used += g->columnWidth(c);
        QVERIFY(used <= g->viewport()->width());
        const int narrow = g->width();
        f.resize(1600, 1000);
        QTest::qWait(50);
        QTRY_VERIFY(g->width() > narrow);
    }

    // The longest values the device sends, four digits before the decimal separator and three
    // after, each with the widest units of a family and its dose unit, spelt with "2" or "²" as
    // the device may send them: whole in their cells where the grid has the least room (the
    // smallest window, the side menu open, every control sheet shown), in a font wider than the
    // window's least size was made for, and at a larger window. Long labels leave the values no
    // more than their own least room, however much the layout gives the grid; a label too long
    // for its column is cut, with its tool tip whole.
    void liveGridShowsTheLongestValuesWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("fontPixels");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("dose");
        const QStringList longLabels = LongSensorLabels();
        const struct {
            const char* name;
            QString value, dose;
        } rows[] = {
            {"mW/cm2", "2000,000 mW/cm2", "9999,999 mJ/cm2"},
            {"mW/cm²", QStringLiteral("2000,000 mW/cm\u00B2"), QStringLiteral("9999,999 mJ/cm\u00B2")},
            {"µW/cm2", QStringLiteral("2000,000 \u00B5W/cm2"), QStringLiteral("9999,999 \u00B5J/cm2")},
            {"W/cm2 of older firmware", "2000,000 W/cm2", "9999,999 J/cm2"},
            {"W/m2", "2000,000 W/m2", "9999,999 J/m2"},
            {"Mlx", "2000,000 Mlx", "9999,999 Mlxh"},
            {"klx", "2000,000 klx", "9999,999 klxh"},
        };
        for (const auto& r : rows)
            QTest::addRow("%s beside long labels at the smallest window", r.name)
                << QSize() << longLabels << 0 << r.value << r.dose;
        QTest::newRow("mW/cm2 beside short labels at the smallest window")
            << QSize() << QStringList{"UVAB", "QUAD2"} << 0 << "2000,000 mW/cm2"
            << "9999,999 mJ/cm2";
        QTest::newRow("µW/cm2 in a wider font at the smallest window")
            << QSize() << longLabels << 28 << QStringLiteral("8888,888 \u00B5W/cm2")
            << QStringLiteral("9999,999 \u00B5J/cm2");
        QTest::newRow("mW/cm2 beside long labels at 1400 x 900")
            << QSize(1400, 900) << longLabels << 0 << "2000,000 mW/cm2"
            << "9999,999 mJ/cm2";
    }
    void liveGridShowsTheLongestValuesWhole()
    {
        QFETCH(QSize, size);
        QFETCH(QStringList, labels);
        QFETCH(int, fontPixels);
        QFETCH(QString, value);
        QFETCH(QString, dose);
        TMainForm f;
        LiveGrid* g = f.LiveGrid;
        if (fontPixels) {
            QFont font = g->font();
            font.setPixelSize(fontPixels);
            g->setFont(font);
        }
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Beside the control pages, as a recording shows them.
        ShowEverySensorPage(f);
        QVERIFY(f.SV->Opened());
        for (int row : {1, 2}) {
            g->ShowRow(row);
            g->SetCell(0, row, labels[row - 1]);
            g->SetCell(1, row, value);
            g->SetCell(2, row, dose);
        }
        // The pages and the font settle the window's least size first.
        QApplication::processEvents();
        f.resize(size.isValid() ? size : f.minimumSize());
        QApplication::processEvents();
        QCOMPARE(f.size(), size.isValid() ? size : f.minimumSize());
        const QString cut = livegrid_cells::WhatIsCut(*g);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        // Fifty characters never fit the label column of the smallest window.
        if (!size.isValid() && labels == LongSensorLabels()) QVERIFY(g->ShownText(0, 2) != labels[1]);
    }

    // Every control of the control sheets under the sum chart and of the setup groups beside the
    // sensor charts is whole at the smallest window and at a larger one: inside its page, at
    // least as large as it needs to be read, and clear of every other control.
    void controlPagesShowEveryControlWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smallest window") << QSize();
        QTest::newRow("1400 x 900") << QSize(1400, 900);
    }
    void controlPagesShowEveryControlWhole()
    {
        QFETCH(QSize, size);
        TMainForm f;
        f.resize(size.isValid() ? size : f.minimumSize());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        ShowEverySensorPage(f);
        const struct {
            QWidget* tab;
            QWidget* page;
        } pages[] = {{f.Graph, f.Both_ControlSheet},
                     {f.Graph, f.CH1_ControlSheet},
                     {f.Graph, f.CH2_ControlSheet},
                     {f.Multi1, f.CH1SetupGroup},
                     {f.Multi2, f.CH2SetupGroup}};
        for (const auto& p : pages) {
            f.PageControl1->setCurrentWidget(p.tab);
            if (p.tab == f.Graph) f.ControlPageControl->setCurrentWidget(p.page);
            QApplication::processEvents();
            const QString name = p.page->objectName().isEmpty()
                ? f.ControlPageControl->tabText(f.ControlPageControl->indexOf(p.page))
                : p.page->objectName();
            QVERIFY2(p.page->isVisible(), qPrintable(name));
            const QRect inWindow(p.page->mapTo(&f, QPoint(0, 0)), p.page->size());
            QVERIFY2(f.rect().contains(inWindow), qPrintable(name));
            QList<QWidget*> controls;
            for (QWidget* w : p.page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (w->isVisible()
                    && (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)
                        || qobject_cast<QLabel*>(w)))
                    controls << w;
            QVERIFY2(controls.size() >= 4, qPrintable(name));
            for (QWidget* c : controls) {
                const QString what = name + ": " + c->metaObject()->className() + " "
                    + (qobject_cast<QAbstractButton*>(c) ? qobject_cast<QAbstractButton*>(c)->text()
                           : qobject_cast<QLabel*>(c)    ? qobject_cast<QLabel*>(c)->text()
                                                         : QString());
                QVERIFY2(p.page->rect().contains(c->geometry()), qPrintable(what));
                const QSize need = c->minimumSizeHint().expandedTo(QSize(0, c->fontMetrics().height()));
                QVERIFY2(c->width() >= need.width() && c->height() >= need.height(),
                         qPrintable(QString("%1: %2 x %3, needs %4 x %5")
                                        .arg(what)
                                        .arg(c->width())
                                        .arg(c->height())
                                        .arg(need.width())
                                        .arg(need.height())));
                for (QWidget* other : controls)
                    if (other != c) QVERIFY2(!c->geometry().intersects(other->geometry()), qPrintable(what));
            }
        }
    }

    // The charts take the room: at the smallest window the sum chart is wider than the inspector
    // beside it, and of the width a larger window adds, each chart takes nearly all while the
    // inspectors keep theirs.
    void chartsTakeTheRoomAndTheInspectorsKeepTheirs()
    {
        TMainForm f;
        f.resize(f.minimumSize());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        ShowEverySensorPage(f);
        const struct {
            QWidget *tab, *chart, *inspector;
        } sheets[] = {{f.Graph, f.RChart1Box, f.KVRInspectorBox},
                      {f.Multi1, f.MultiChart1Box, f.Multi_1_InspBox},
                      {f.Multi2, f.MultiChart2Box, f.Multi_2_InspBox},
                      {f.AdChannelSheet, f.ChannelRChartBox, f.AllChannelInspBox}};
        auto widths = [&] {
            QList<QPair<int, int>> out;
            for (const auto& s : sheets) {
                f.PageControl1->setCurrentWidget(s.tab);
                QApplication::processEvents();
                out << qMakePair(s.chart->width(), s.inspector->width());
            }
            return out;
        };
        const auto small = widths();
        QVERIFY2(small[0].first > small[0].second,
                 qPrintable(QString("sum chart %1 px, inspector %2 px").arg(small[0].first).arg(small[0].second)));
        const int before = f.width();
        f.resize(1400, 900);
        QTRY_COMPARE(f.width(), 1400);
        const auto large = widths();
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(large[i].second, small[i].second);
            QVERIFY2(
                large[i].first - small[i].first >= (1400 - before) * 9 / 10,
                qPrintable(QString("chart %1: %2 px, then %3 px").arg(i).arg(small[i].first).arg(large[i].first)));
        }
    }

    // Writing the position of a maximized window stores it as maximized and leaves it normal.
    void writingThePositionLeavesAMaximizedWindowNormal()
    {
        TMainForm f;
        f.show();
        f.showMaximized();
        QVERIFY(f.isMaximized());
        f.WriteSettingsOnClose();
        QVERIFY(!f.isMaximized());
        IniFile ini(SettingsFilePath());
        QCOMPARE(ini.load(), IniFile::LoadStatus::Loaded);
        QVERIFY(ini.readBool("Position", "State", false));
    }

    void windowHasAnIconOfItsOwn()
    {
        TMainForm f;
        QVERIFY(!f.windowIcon().isNull());
        QVERIFY(f.windowIcon().availableSizes().contains(QSize(32, 32)));
        const QImage img = f.windowIcon().pixmap(32, 32).toImage();
        QVERIFY(img.pixelColor(4, 16).alpha() > 0);
    }

    // The service tab's notice and question carry their own captions and offer OK and Cancel,
    // and only OK answers yes.
    void okCancelBoxHasItsCaptionAndBothButtons_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        QTest::newRow("notice") << int(MsgKind::Information) << "Hinweis" << int(QMessageBox::Information);
        QTest::newRow("question") << int(MsgKind::Question) << "Frage" << int(QMessageBox::Question);
    }
    void okCancelBoxHasItsCaptionAndBothButtons()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        for (const QMessageBox::StandardButton pressed : {QMessageBox::Ok, QMessageBox::Cancel}) {
            const auto box = MakeOkCancelBox(nullptr, MsgKind(kind), "Text", caption);
            QCOMPARE(box->windowTitle(), caption);
            QCOMPARE(box->text(), QString("Text"));
            QCOMPARE(int(box->icon()), icon);
            QCOMPARE(box->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
            QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Ok));
            QTimer::singleShot(0, box.get(), [&box, pressed] { box->button(pressed)->click(); });
            QCOMPARE(box->exec(), int(pressed));
        }
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
