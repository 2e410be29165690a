/*
 * Qt Test cases for the setup dialog and its own widget types. Each slot builds a fresh
 * TSetupForm, or a lone NumIO, TimeSpinEdit or ColorComboBox, then checks captions, start values,
 * layout and how switches show or hide the fields that depend on them. Each data-driven slot has a
 * _data function that adds columns and rows, and a body that fetches them with QFETCH, so every
 * row runs as its own case. Only public members and the displayModeChanged signal are used. The
 * last case shows the window and types into it through QTest key events.
 */
#include <QtTest>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "core/globals.h"
#include "core/records.h"
#include "core/runtime.h"
#include "settings/setupform.h"

using namespace kvr;

// QTest runs the private slots in declaration order, and a slot named foo_data feeds its rows to
// the slot named foo.
class TestSetupForm : public QObject {
    Q_OBJECT
private slots:
    void windowAndStartValues();
    void channelControls();
    void autoRangeShowsFixedFields_data();
    void autoRangeShowsFixedFields();
    void displayModeClearsItsChart_data();
    void displayModeClearsItsChart();
    void addChannelsEnablesOnlyTheGroup();
    void rangeFieldInput_data();
    void rangeFieldInput();
    void rangeFieldText();
    void displayTimeClamps();
    void colourBox();
    void returnInAFieldKeepsTheDialogOpen();
};

void TestSetupForm::windowAndStartValues()
{
    TSetupForm f;
    QCOMPARE(f.windowTitle(), QString("Setup"));
    // The fixed pixel size is compared exactly, so any change to the form's size fails here.
    QCOMPARE(f.size(), QSize(641, 540));
    QCOMPARE(f.PageControl1->count(), 2);
    QCOMPARE(f.PageControl1->tabText(0), QString("Axis Options"));
    QCOMPARE(f.PageControl1->tabText(1), QString("General"));
    QCOMPARE(f.GroupBox5->title(), QString("Sum graph"));
    QCOMPARE(f.ChannelGroupBox->title(), QString());
    QCOMPARE(f.Graph1GroupBox->title(), QString("CH1 graph"));
    QCOMPARE(f.Graph2GroupBox->title(), QString("CH2 graph"));
    QCOMPARE(f.AddChannels->text(), QString("Show channels in one graph (up to 4 channels)"));
    QCOMPARE(f.SetTimeCheckBox->text(), QString("Set time during connecting"));
    // The decimal-separator group is built but starts hidden.
    QVERIFY(f.DecimalGroup->isHidden());

    // Start values as the window comes up, before any settings file.
    for (ToggleSwitch* s : {f.CH1_AutoRangeSwitch, f.CH2_AutoRangeSwitch, f.Channel_AutoRangeSwitch,
                            f.G1_AutoRangeSwitch, f.G2_AutoRangeSwitch, f.DisplayModeSwitch,
                            f.Channel_DisplayModeSwitch, f.G1_DisplayModeSwitch, f.G2_DisplayModeSwitch})
        QVERIFY(s->isOn());
    // Each display-time field starts at 30, the lowest value displayTimeClamps allows. It is
    // visible because every display-mode switch starts on.
    for (TimeSpinEdit* t :
         {f.DisplayTimeNumIO, f.Channel_DisplayTimeNumIO, f.G1_DisplayTimeNumIO, f.G2_DisplayTimeNumIO}) {
        QCOMPARE(t->value(), 30);
        QVERIFY(t->isVisibleTo(&f));
    }
    for (NumIO* n : {f.CH1_minRangeIO, f.CH2_minRangeIO, f.Channel_minRangeIO, f.G1_minRangeIO, f.G2_minRangeIO})
        QCOMPARE(n->value(), 0.0);
    for (NumIO* n : {f.CH1_maxRangeIO, f.CH2_maxRangeIO, f.Channel_maxRangeIO, f.G1_maxRangeIO, f.G2_maxRangeIO}) {
        QCOMPARE(n->value(), 200.0);
        QVERIFY(!n->isVisibleTo(&f)); // auto range on hides the fixed range
    }
    // "running" is the caption for display mode on; displayModeClearsItsChart shows that
    // "compressing" replaces it when the switch goes off.
    for (QLabel* l : {f.ModelLabel, f.Channel_ModelLabel, f.G1_ModelLabel, f.G2_ModelLabel})
        QCOMPARE(l->text(), QString("running"));
    QCOMPARE(f.RunnLabel2->text(), QString("running display range"));
    QVERIFY(f.AddChannels->isChecked());
    QVERIFY(f.ChannelGroupBox->isEnabled());
    QVERIFY(!f.SetTimeCheckBox->isChecked());
    // Only the auto-range switch shows its state caption here; the display-mode switch keeps it
    // hidden.
    QVERIFY(f.CH1_AutoRangeSwitch->stateCaptionVisible());
    QVERIFY(!f.DisplayModeSwitch->stateCaptionVisible());
}

void TestSetupForm::channelControls()
{
    TSetupForm f;
    // Slot 0 of the four per-graph arrays stays null, so channels are addressed 1 to 4.
    QVERIFY(!f.Multi1_CheckBox[0] && !f.Multi1_Color[0] && !f.Multi2_CheckBox[0] && !f.Multi2_Color[0]);
    for (int i = 1; i <= 4; ++i) {
        const auto at = size_t(i);
        for (QCheckBox* c : {f.Multi1_CheckBox[at], f.Multi2_CheckBox[at]}) {
            QCOMPARE(c->text(), QString("CH %1").arg(i));
            QVERIFY(c->isChecked());
            // Check boxes sit on a 110-pixel pitch from x 15: CH1 at 15, CH2 at 125, CH4 at 345,
            // all at y 77.
            QCOMPARE(c->geometry().topLeft(), QPoint((i - 1) * 110 + 15, 77));
            QCOMPARE(c->width(), 45);
        }
        for (ColorComboBox* c : {f.Multi1_Color[at], f.Multi2_Color[at]}) {
            // Each combo starts at its channel's entry in ChannelColors, which is indexed from 1
            // like the boxes.
            QCOMPARE(c->colorValue(), ChannelColors[at]);
            // Right of its check box, left of the next channel's.
            QCOMPARE(c->y(), 75);
            QVERIFY(c->x() >= f.Multi1_CheckBox[at]->geometry().right());
            // For CH1 this means the combo must end before x 125, where CH2's check box begins.
            QVERIFY(c->geometry().right() < i * 110 + 15);
        }
        // Graph 1 controls belong to Graph1GroupBox and graph 2 controls to Graph2GroupBox.
        QCOMPARE(f.Multi1_CheckBox[at]->parentWidget(), f.Graph1GroupBox);
        QCOMPARE(f.Multi2_Color[at]->parentWidget(), f.Graph2GroupBox);
    }

    Device d;
    // 0xFF0000 is named Blue below, so the low byte of a colour value holds red, as colourBox also
    // shows with 0x0000FF named Red.
    f.Multi2_Color[3]->setColorValue(0xFF0000);
    // CopyColorNames stores a colour name for each channel from each box's current value: Multi1
    // into Sensor1, Multi2 into Sensor2.
    CopyColorNames(f, d);
    QCOMPARE(d.Sensor1.Color[1], QString("Red"));
    QCOMPARE(d.Sensor1.Color[4], QString("Navy"));
    QCOMPARE(d.Sensor2.Color[3], QString("Blue"));
    // Slot 0 has no control, so its name stays empty.
    QVERIFY(d.Sensor1.Color[0].isEmpty());
}

// The row numbers index the g table in the test body, in the same order.
void TestSetupForm::autoRangeShowsFixedFields_data()
{
    QTest::addColumn<int>("group");
    QTest::newRow("CH1") << 0;
    QTest::newRow("CH2") << 1;
    QTest::newRow("Channel") << 2;
    QTest::newRow("G1") << 3;
    QTest::newRow("G2") << 4;
}

void TestSetupForm::autoRangeShowsFixedFields()
{
    QFETCH(int, group);
    TSetupForm f;
    // One entry per auto-range group: its switch and its minimum and maximum fields.
    const struct {
        ToggleSwitch* sw;
        NumIO* lo;
        NumIO* hi;
    } g[] = {
        {f.CH1_AutoRangeSwitch, f.CH1_minRangeIO, f.CH1_maxRangeIO},
        {f.CH2_AutoRangeSwitch, f.CH2_minRangeIO, f.CH2_maxRangeIO},
        {f.Channel_AutoRangeSwitch, f.Channel_minRangeIO, f.Channel_maxRangeIO},
        {f.G1_AutoRangeSwitch, f.G1_minRangeIO, f.G1_maxRangeIO},
        {f.G2_AutoRangeSwitch, f.G2_minRangeIO, f.G2_maxRangeIO},
    };
    const auto& r = g[group];
    // Turning auto range off shows both fixed fields along with their left labels.
    r.sw->setOn(false);
    for (NumIO* n : {r.lo, r.hi}) {
        QVERIFY(n->isVisibleTo(&f));
        QVERIFY(n->leftLabel()->isVisibleTo(&f));
    }
    QCOMPARE(r.lo->leftLabel()->text(), QString("Minimum"));
    QCOMPARE(r.hi->leftLabel()->text(), QString("Maximum"));
    // The other groups are not touched.
    for (const auto& o : g)
        if (&o != &r) QVERIFY(!o.lo->isVisibleTo(&f));
    r.sw->setOn(true);
    QVERIFY(!r.lo->isVisibleTo(&f));
    // The labels are hidden too, checked here on the maximum side.
    QVERIFY(!r.hi->leftLabel()->isVisibleTo(&f));
}

void TestSetupForm::displayModeClearsItsChart_data()
{
    QTest::addColumn<int>("chart");
    // Chart enum values are stored as int so that QFETCH can carry them.
    QTest::newRow("sum") << int(TSetupForm::SumChart);
    QTest::newRow("channel") << int(TSetupForm::ChannelChart);
    QTest::newRow("multi 1") << int(TSetupForm::Multi1Chart);
    QTest::newRow("multi 2") << int(TSetupForm::Multi2Chart);
}

void TestSetupForm::displayModeClearsItsChart()
{
    QFETCH(int, chart);
    TSetupForm f;
    const auto c = TSetupForm::Chart(chart);
    // displayModeSwitch looks up the switch for a chart; the label and the time field for the same
    // chart are picked by hand below.
    ToggleSwitch* sw = f.displayModeSwitch(c);
    QLabel* mode = c == TSetupForm::SumChart ? f.ModelLabel
        : c == TSetupForm::ChannelChart      ? f.Channel_ModelLabel
        : c == TSetupForm::Multi1Chart       ? f.G1_ModelLabel
                                             : f.G2_ModelLabel;
    TimeSpinEdit* time = c == TSetupForm::SumChart ? f.DisplayTimeNumIO
        : c == TSetupForm::ChannelChart            ? f.Channel_DisplayTimeNumIO
        : c == TSetupForm::Multi1Chart             ? f.G1_DisplayTimeNumIO
                                                   : f.G2_DisplayTimeNumIO;

    // The hook runs for this chart only, once per change of state.
    QList<int> seen;
    // The lambda's context is the form, so the connection ends with the form.
    connect(&f, &TSetupForm::displayModeChanged, &f, [&](int which) { seen << which; });
    sw->setOn(false);
    QCOMPARE(seen, QList<int>{chart});
    // Off means compressing, and the display-time field is hidden.
    QCOMPARE(mode->text(), QString("compressing"));
    QVERIFY(!time->isVisibleTo(&f));
    sw->setOn(false); // no change, no clearing
    QCOMPARE(seen.size(), 1);
    sw->setOn(true);
    // The braced list is wrapped in parentheses so that its comma does not split the QCOMPARE
    // macro arguments.
    QCOMPARE(seen, (QList<int>{chart, chart}));
    QCOMPARE(mode->text(), QString("running"));
    QVERIFY(time->isVisibleTo(&f));
}

void TestSetupForm::addChannelsEnablesOnlyTheGroup()
{
    TSetupForm f;
    // This value is set before unchecking, to show that disabling the group leaves its fields
    // alone.
    f.Channel_maxRangeIO->setValue(42);
    f.AddChannels->setChecked(false);
    QVERIFY(!f.ChannelGroupBox->isEnabled());
    QVERIFY(f.AddChannels->isEnabled()); // still there to tick it again
    QCOMPARE(f.Channel_maxRangeIO->value(), 42.0);
    f.AddChannels->setChecked(true);
    QVERIFY(f.ChannelGroupBox->isEnabled());

    // The receive side disables the box itself; the group keeps its own state.
    f.AddChannels->setEnabled(false);
    // Disabling the check box emits no toggle, so the group stays as the checked state left it.
    QVERIFY(f.ChannelGroupBox->isEnabled());
    QVERIFY(f.AddChannels->isChecked());
}

void TestSetupForm::rangeFieldInput_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    QTest::addColumn<double>("value"); // after the text is taken over; 7 is the previous value

    // Both '.' and ',' are accepted as the decimal point, whatever the current format setting is.
    QTest::newRow("dot") << "12.5" << int(QValidator::Acceptable) << 12.5;
    QTest::newRow("comma") << "12,5" << int(QValidator::Acceptable) << 12.5;
    QTest::newRow("negative") << "-3,25" << int(QValidator::Acceptable) << -3.25;
    // 1E38 is exactly the field's maximum, so it is Acceptable; 2E38 is above it, stays
    // Intermediate and leaves the old 7.
    QTest::newRow("exponent") << "1E38" << int(QValidator::Acceptable) << 1e38;
    // A trailing separator is still Acceptable, and it is taken over as 1.0.
    QTest::newRow("unfinished") << "1," << int(QValidator::Acceptable) << 1.0;
    QTest::newRow("above range") << "2E38" << int(QValidator::Intermediate) << 7.0;
    QTest::newRow("sign only") << "-" << int(QValidator::Intermediate) << 7.0;
    QTest::newRow("empty") << "" << int(QValidator::Intermediate) << 7.0;
    QTest::newRow("letters") << "abc" << int(QValidator::Invalid) << 7.0;
    // A thousands separator mixed with a decimal one is rejected outright, not held as
    // Intermediate.
    QTest::newRow("two separators") << "1.000,5" << int(QValidator::Invalid) << 7.0;
}

void TestSetupForm::rangeFieldInput()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    QFETCH(double, value);
    NumIO n;
    n.setValue(7);
    QString input = text;
    int pos = 0;
    // validate is given a copy because it takes its text and cursor by reference, and text is
    // needed again below.
    QCOMPARE(int(n.validate(input, pos)), state);
    auto* edit = n.findChild<QLineEdit*>();
    QVERIFY(edit);
    // The text goes into the inner QLineEdit and interpretText takes it over; any text that is not
    // Acceptable leaves the value at 7.
    edit->setText(text);
    n.interpretText();
    QCOMPARE(n.value(), value);
}

void TestSetupForm::rangeFieldText()
{
    NumIO n;
    // The range is -1e38 to 1e38, in steps of 1.
    QCOMPARE(n.minimum(), -1e38);
    QCOMPARE(n.maximum(), 1e38);
    QCOMPARE(n.singleStep(), 1.0);
    // DecimalSeparator is a reference into shared format settings, so it is saved and restored to
    // keep other cases unaffected.
    QChar& sep = FormatSettings().DecimalSeparator;
    const QChar saved = sep;
    sep = ',';
    QCOMPARE(n.textFromValue(200), QString("200,00"));
    QCOMPARE(n.textFromValue(-0.5), QString("-0,50"));
    // Rounded to two decimals: 12.345 shows as 12,35.
    QCOMPARE(n.textFromValue(12.345), QString("12,35"));
    sep = '.';
    QCOMPARE(n.textFromValue(12.5), QString("12.50"));
    // At the bound the text uses exponent form, 1E38, rather than 39 digits.
    QCOMPARE(n.textFromValue(1e38), QString("1E38"));
    sep = saved;
    // Values beyond the range are clamped to the maximum, 5e38 to 1e38.
    n.setValue(5e38);
    QCOMPARE(n.value(), 1e38);
    // Only the text is rounded: the value a range is drawn with keeps its decimals.
    n.setValue(0.005);
    QCOMPARE(n.value(), 0.005);
    // The text is built with the restored separator, because the value was set after the restore.
    QCOMPARE(n.text(), QString("0") + FormatSettings().DecimalSeparator + "01");
    n.setValue(1);
    // stepBy adds singleStep, so 1 becomes 2.
    n.stepBy(1);
    QCOMPARE(n.value(), 2.0);
}

void TestSetupForm::displayTimeClamps()
{
    TimeSpinEdit t;
    // The time field steps by 10.
    QCOMPARE(t.singleStep(), 10);
    t.setValue(10);
    // Values are clamped to 30 through 3600: 10 becomes 30 and 5000 becomes 3600.
    QCOMPARE(t.value(), 30);
    t.setValue(5000);
    QCOMPARE(t.value(), 3600);
    QCOMPARE(t.textFromValue(3600), QString("3600"));
    QString in = "12a";
    int pos = 0;
    // Only digits are allowed, and one letter makes the whole text Invalid.
    QCOMPARE(t.validate(in, pos), QValidator::Invalid);
}

void TestSetupForm::colourBox()
{
    ColorComboBox c;
    // The box starts with sixteen listed colours.
    QCOMPARE(c.count(), 16);
    QVERIFY(c.itemText(0).isEmpty()); // swatches only
    c.setColorValue(0x0000FF);
    QCOMPARE(c.colorValue(), 0x0000FF);
    // The tooltip names the current colour.
    QCOMPARE(c.toolTip(), QString("Red"));
    // A colour outside the list survives as an extra entry.
    c.setColorValue(0x123456);
    QCOMPARE(c.colorValue(), 0x123456);
    // An unknown value adds one entry, for 17; setting the same value again reuses that entry
    // instead of adding another.
    QCOMPARE(c.count(), 17);
    c.setColorValue(0x123456);
    QCOMPARE(c.count(), 17);
}

void TestSetupForm::returnInAFieldKeepsTheDialogOpen()
{
    TSetupForm f;
    f.show();
    // Auto range is turned off first, because otherwise the maximum field is hidden and cannot
    // take focus.
    f.CH1_AutoRangeSwitch->setOn(false);
    auto* edit = f.CH1_maxRangeIO->findChild<QLineEdit*>();
    f.CH1_maxRangeIO->setFocus();
    edit->selectAll();
    // The comma form is typed because rangeFieldInput shows that the field accepts it whatever
    // separator is set.
    QTest::keyClicks(edit, "12,5");
    // Return must take over the typed value without firing the dialog's default button.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(f.CH1_maxRangeIO->value(), 12.5);
    QVERIFY(f.isVisible());
    // The window is still visible and result() is still 0, so Return neither accepted nor closed
    // the dialog.
    QCOMPARE(f.result(), 0);
}

// QTEST_MAIN provides main with a QApplication, which the widgets need; the moc include compiles
// this file's Q_OBJECT class.
QTEST_MAIN(TestSetupForm)
#include "test_setupform.moc"
