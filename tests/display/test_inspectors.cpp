// Inspector rows over the records, and the widget's in-place refresh.
#include <QtTest>
#include <QScrollBar>
#include "display/inspector.h"
#include "core/records.h"
#include "core/runtime.h"

#include <functional>
#include <limits>

using namespace kvr;

namespace {

// A device with sensor 1 connected (two channels, sum shown) and sensor 2 absent.
Device TwoChannelDevice()
{
    Device d;
    // The fields set below overwrite what the reset leaves; sensor 2 is never touched here, so it
    // keeps its reset state unless a test changes it.
    ResetSensorRecords(d);
    d.TextZeile = "Radiometer 2";
    d.Typ = "K-1";
    d.Firmware = "1.30 0815";
    d.BuildDate = "01.02.2020";
    d.Serialnumber = "4711";
    // A single blank counts as no customer (see blankOrSingleBlankHidesCustomerAndNotes), so the
    // default device layout has no "Customer:" row and no blank row after it.
    d.Client = " ";
    d.Notiz = "";
    // Shown as the "Time" row of sensor 1's channel inspector, e.g. "Time|00:00:05".
    d.Zeit = "00:00:05";
    Sensor& s = d.Sensor1;
    s.connected = true;
    s.ShowSum = true;
    s.NumberOfChannels = 2;
    s.Serialnumber = "S1";
    // Five slots per array: slot 0 is the head, named by SensorTyp[0] as "[CH1 - UVA]", and slots
    // 1 and 2 are channels 1 and 2. Slots 3 and 4 stay empty and never appear, because
    // NumberOfChannels is 2.
    s.TypNumber = {"T0", "T1", "T2", "", ""};
    s.Wavelenght = {" 250 nm", " 260 nm", " 270 nm", "", ""};
    s.Messbereich = {" 0 - 20 W/m2", " 0 - 1 W/m2", " 0 - 2 W/m2", "", ""};
    s.CalibDate = "03.04.2024";
    s.SensorTyp = {"UVA", "A1", "A2", "", ""};
    s.Color = {"Blue", "Red", "Green", "Purple", "Navy"};
    // These values check the decimal separator: 1.5 shows as "1,5", 0.25 as "0,25" and 0.125 as
    // "0,125" once the separator is ','.
    s.Wert = {1.5, 0.25, 3, 0, 0};
    s.Dosis = {10, 1, 2, 0, 0};
    s.Max = {2, 0.5, 4, 0, 0};
    // Slot 0's Min 1 and Max 2 are the head's "min:|1" and "max:|2" rows in the device inspector.
    s.Min = {1, 0.125, 3, 0, 0};
    return d;
}

} // namespace

// Each test builds layouts from a Device and compares their LayoutText, which renders a category
// as "[name]" and a row as "caption|value"; "|" alone is a blank separator row.
class TestInspectors : public QObject {
    Q_OBJECT
private slots:
    void deviceAndTwoChannelSensor()
    {
        // Every expected decimal below uses a comma, so the separator is set before any layout is
        // built.
        FormatSettings().DecimalSeparator = ',';
        const Device d = TwoChannelDevice();
        // The header category ends with a separator row, then comes one category per connected
        // sensor. Sensor 2 is not connected, so it has none. In the device inspector only the head
        // has min and max rows; the channel blocks show type, wavelength and range.
        QCOMPARE(LayoutText(KVRInspectorLayout(d)),
                 (QStringList{"[Radiometer 2]",
                              "Typ:|K-1",
                              "Firmware Version:|1.30 0815",
                              "Manufacturing date:|01.02.2020",
                              "Serial Number:|4711",
                              "|",
                              "[CH1 - UVA]",
                              "Serialnumber:|S1",
                              "Typ Number:|T0",
                              "Wavelength:| 250 nm",
                              "Range:| 0 - 20 W/m2",
                              "Calibration date:|03.04.2024",
                              "min:|1",
                              "max:|2",
                              "Channel 1:|",
                              "Typ:|T1",
                              "Wavelength:| 260 nm",
                              "Range:| 0 - 1 W/m2",
                              "Channel 2:|",
                              "Typ:|T2",
                              "Wavelength:| 270 nm",
                              "Range:| 0 - 2 W/m2"}));
        // The category is named by SensorTyp[0] alone. The head has no min or max rows here,
        // unlike channels 1 and 2, and every block ends with a separator row.
        QCOMPARE(LayoutText(MultiInspectorLayout(d, 1)), (QStringList{"[UVA]",
                                                                      "Time|00:00:05",
                                                                      "Color:|Blue",
                                                                      "Irradiance:|1,5",
                                                                      "Dose:|10",
                                                                      "|",
                                                                      "Channel 1:|A1",
                                                                      "Color:|Red",
                                                                      "Irradiance:|0,25",
                                                                      "Dose:|1",
                                                                      "min:|0,125",
                                                                      "max:|0,5",
                                                                      "|",
                                                                      "Channel 2:|A2",
                                                                      "Color:|Green",
                                                                      "Irradiance:|3",
                                                                      "Dose:|2",
                                                                      "min:|3",
                                                                      "max:|4",
                                                                      "|"}));
    }

    void singleChannelSensorWithoutSum()
    {
        Device d = TwoChannelDevice();
        // A non-blank customer and notes each bring their row plus a following separator, as the
        // first nine rows show.
        d.Client = "ACME";
        d.Notiz = "calibrated";
        Sensor& s = d.Sensor2;
        s.connected = true;
        s.ShowSum = false;
        s.NumberOfChannels = 1;
        s.SensorTyp[0] = "VIS";
        s.Serialnumber = "S2";
        // Channel 1's slot, which a one-channel sensor without a sum must not list; "Typ Number:"
        // reads slot 0, which is empty on sensor 2.
        s.TypNumber[1] = "must not show";
        const QStringList k = LayoutText(KVRInspectorLayout(d));
        QCOMPARE(k.mid(0, 9),
                 (QStringList{"[Radiometer 2]", "Customer:|ACME", "|", "Typ:|K-1", "Firmware Version:|1.30 0815",
                              "Manufacturing date:|01.02.2020", "Serial Number:|4711", "Notes:|calibrated", "|"}));
        // indexOf gives -1 when the category is missing, and > 0 also requires it to come after
        // the header.
        const int at = int(k.indexOf("[CH2 - VIS]"));
        QVERIFY(at > 0);
        // This is everything after the category: with the sum off and one channel there is no
        // range, no min or max, and no channel block.
        QCOMPARE(k.mid(at),
                 (QStringList{"[CH2 - VIS]", "Serialnumber:|S2", "Typ Number:|", "Wavelength:|",
                              "Calibration date:|"}));
        d.Zeit = "x";
        // For sensor 2 the time caption is "Time:" with a colon, and nothing else follows but the
        // separator.
        QCOMPARE(LayoutText(MultiInspectorLayout(d, 2)), (QStringList{"[VIS]", "Time:|x", "|"}));
    }

    // Only the exact strings "" and " " hide the rows; two blanks are shown, so this is no trim of
    // whitespace.
    void blankOrSingleBlankHidesCustomerAndNotes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("single blank") << " " << false;
        QTest::newRow("two blanks") << "  " << true;
        QTest::newRow("text") << "x" << true;
    }
    void blankOrSingleBlankHidesCustomerAndNotes()
    {
        QFETCH(QString, text);
        QFETCH(bool, shown);
        Device d = TwoChannelDevice();
        d.Client = text;
        d.Notiz = text;
        const QStringList k = LayoutText(KVRInspectorLayout(d));
        QCOMPARE(k.contains("Customer:|" + text), shown);
        QCOMPARE(k.contains("Notes:|" + text), shown);
        // The blank row after the customer goes with it.
        QCOMPARE(k[1] + k[2], shown ? "Customer:|" + text + "|" : QString("Typ:|K-1Firmware Version:|1.30 0815"));
    }

    // Traced numbering: with n1 = 1, sensor 1's only channel is "Channel 0:" and sensor 2's
    // channels start at 2. With n1 = 3, sensor 2 starts at 4. A count of 9 still gives sensor 1
    // only four captions, 1 to 4.
    void allChannelCaptionNumbers_data()
    {
        QTest::addColumn<int>("n1");
        QTest::addColumn<int>("n2");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("1+1") << 1 << 1 << QStringList{"Channel 0:", "Channel 2:"};
        QTest::newRow("3+1: a one-channel sensor 2 numbers on after sensor 1")
            << 3 << 1 << QStringList{"Channel 1:", "Channel 2:", "Channel 3:", "Channel 4:"};
        QTest::newRow("2+2") << 2 << 2 << QStringList{"Channel 1:", "Channel 2:", "Channel 3:", "Channel 4:"};
        QTest::newRow("1+3") << 1 << 3 << QStringList{"Channel 0:", "Channel 2:", "Channel 3:", "Channel 4:"};
        QTest::newRow("count out of range stays within four slots")
            << 9 << 1 << QStringList{"Channel 1:", "Channel 2:", "Channel 3:", "Channel 4:", "Channel 5:"};
    }
    void allChannelCaptionNumbers()
    {
        QFETCH(int, n1);
        QFETCH(int, n2);
        QFETCH(QStringList, captions);
        Device d = TwoChannelDevice();
        d.Sensor1.NumberOfChannels = n1;
        d.Sensor2.NumberOfChannels = n2;
        d.Sensor2.SensorTyp[0] = "VIS";
        // The layout has two categories even though this test never marks sensor 2 connected.
        const InspectorLayout l = AllChannelInspectorLayout(d);
        QCOMPARE(int(l.size()), 2);
        QCOMPARE(l[0].name, QString("UVA"));
        QCOMPARE(l[1].name, QString("VIS"));
        // Only the first category carries the time row; the second's first row has an empty
        // caption.
        QCOMPARE(l[0].rows[0].caption, QString("Time"));
        QCOMPARE(l[1].rows[0].caption, QString());
        QStringList got;
        for (const auto& c : l)
            for (const auto& r : c.rows)
                if (r.caption.startsWith("Channel ")) got << r.caption;
        QCOMPARE(got, captions);
    }

    void numbersInTheGeneralFormat_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        // The largest single-precision value shows with 15 significant digits, an "E38" exponent
        // and the comma separator.
        QTest::newRow("largest single") << 3.4028234663852886e38 << "3,40282346638529E38";
        QTest::newRow("negative largest single") << -3.4028234663852886e38 << "-3,40282346638529E38";
        QTest::newRow("fraction") << 0.1 << "0,1";
    }
    void numbersInTheGeneralFormat()
    {
        QFETCH(double, value);
        QFETCH(QString, shown);
        FormatSettings().DecimalSeparator = ',';
        Device d = TwoChannelDevice();
        d.Sensor1.Min[0] = value; // one sample: minimum and maximum alike
        d.Sensor1.Max[0] = value;
        // With min equal to max, the value shows as the head's "min:" row in the device inspector.
        QVERIFY(LayoutText(KVRInspectorLayout(d)).contains("min:|" + shown));
    }

    // Where a slot has no value, its rows show none: never the reset values (+INF, the
    // largest single-precision value and its negative) nor the 0 a connect leaves in max.
    void statisticsWithoutASampleShowNothing_data()
    {
        QTest::addColumn<double>("dose");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<QStringList>("shown"); // dose, min, max
        const double inf = std::numeric_limits<double>::infinity();
        const double big = 3.4028234663852886e38;
        QTest::newRow("before any recording: min +INF, max 0") << 0.0 << inf << 0.0 << QStringList{"", "", ""};
        QTest::newRow("window without rows: min above max") << 0.0 << big << -big << QStringList{"", "", ""};
        // The dose stands on its own: it shows even when min and max are hidden.
        QTest::newRow("a dose sent without min and max still shows")
            << 5.0 << inf << 0.0 << QStringList{"5", "", ""};
        QTest::newRow("one sample of zero shows zeros") << 0.0 << 0.0 << 0.0 << QStringList{"0", "0", "0"};
        // Min 0.5 is hidden too, so min and max show only as a pair, both finite, with min not
        // above max.
        QTest::newRow("an infinite maximum is no value") << 1.0 << 0.5 << inf << QStringList{"1", "", ""};
    }
    void statisticsWithoutASampleShowNothing()
    {
        QFETCH(double, dose);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(QStringList, shown);
        FormatSettings().DecimalSeparator = ',';
        Device d = TwoChannelDevice();
        // Both sensors get a head and two channels, so every inspector has a channel block to
        // check.
        d.Sensor2.connected = true;
        d.Sensor2.ShowSum = true;
        d.Sensor2.NumberOfChannels = 2;
        for (Sensor* s : {&d.Sensor1, &d.Sensor2})
            for (int k : {0, 1}) {
                s->Dosis[k] = dose;
                s->Min[k] = min;
                s->Max[k] = max;
            }
        const QStringList expected{"Dose:|" + shown[0], "min:|" + shown[1], "max:|" + shown[2]};
        // Channel 1's rows in the channel inspectors, in the all-channel inspector, and the
        // head's minimum and maximum in the device inspector.
        for (const InspectorLayout& l :
             {MultiInspectorLayout(d, 1), MultiInspectorLayout(d, 2), AllChannelInspectorLayout(d)}) {
            const QStringList text = LayoutText(l);
            // This finds the first channel caption: "Channel 1:" for sensor 1 and "Channel 3:" for
            // sensor 2, whose channels number on after sensor 1's two. Caption, Color and
            // Irradiance come first, so Dose, min and max sit at +3 to +5.
            const int at = int(text.indexOf(QRegularExpression("Channel [13]:\\|.*")));
            QVERIFY(at >= 0);
            QCOMPARE(text.mid(at + 3, 3), expected);
        }
        const QStringList dev = LayoutText(KVRInspectorLayout(d));
        // There are two matches, the heads of sensor 1 and sensor 2, because slot 0 of each holds
        // the same values.
        QCOMPARE(dev.count("min:|" + shown[1]), 2);
        QCOMPARE(dev.count("max:|" + shown[2]), 2);
        QVERIFY(LayoutText(MultiInspectorLayout(d, 1)).contains("Dose:|" + shown[0]));
        Inspector insp;
        // The widget must hide the same rows the layout text hides.
        insp.Rebuild(MultiInspectorLayout(d, 2));
        QCOMPARE(insp.ShownText(), LayoutText(MultiInspectorLayout(d, 2)));
    }

    // A refresh with the same rows keeps the items (no flicker, no lost scroll position)
    // and shows exactly what a full rebuild shows.
    void inPlaceRefreshEqualsRebuild_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("sameItems");
        QTest::newRow("values change") << 0 << true;
        QTest::newRow("category name and caption text change") << 1 << true;
        QTest::newRow("ShowSum off removes rows") << 2 << false;
        QTest::newRow("channel count changes") << 3 << false;
        QTest::newRow("sensor 2 connects") << 4 << false;
    }
    void inPlaceRefreshEqualsRebuild()
    {
        QFETCH(int, change);
        QFETCH(bool, sameItems);
        Device d = TwoChannelDevice();
        // Sensor 2 stays disconnected with four channels until change 4 connects it, which adds a
        // whole category.
        d.Sensor2.NumberOfChannels = 4;
        Inspector insp;
        insp.resize(300, 120);
        insp.Rebuild(KVRInspectorLayout(d));
        insp.show();
        QVERIFY(QTest::qWaitForWindowExposed(&insp));
        // Marks the items shown now, to tell an in-place update from recreated rows.
        insp.topLevelItem(0)->child(0)->setData(0, Qt::UserRole, "old");
        insp.topLevelItem(0)->setExpanded(false); // the user collapsed a category
        insp.verticalScrollBar()->setValue(insp.verticalScrollBar()->maximum());
        const int scrolled = insp.verticalScrollBar()->value();
        QVERIFY(scrolled > 0);

        switch (change) {
        case 0:
            d.Sensor1.Max[0] = 99;
            d.Typ = "K-2";
            break;
        case 1:
            d.TextZeile = "Other";
            d.Sensor1.SensorTyp[0] = "UVB";
            break;
        case 2: d.Sensor1.ShowSum = false; break;
        case 3: d.Sensor1.NumberOfChannels = 3; break;
        case 4: d.Sensor2.connected = true; break;
        }
        // The second Rebuild on a filled widget either updates the existing items or recreates
        // them, and sameItems says which one this change must take.
        insp.Rebuild(KVRInspectorLayout(d));

        Inspector fresh;
        fresh.Rebuild(KVRInspectorLayout(d));
        QCOMPARE(insp.ShownText(), fresh.ShownText());
        QCOMPARE(insp.ShownText(), LayoutText(KVRInspectorLayout(d)));
        for (int i = 0; i < insp.topLevelItemCount(); ++i) QVERIFY(insp.topLevelItem(i)->isExpanded());
        QVERIFY(insp.isVisible());
        // A kept mark means the items were updated, not recreated; the scroll position is checked
        // only then.
        QCOMPARE(insp.topLevelItem(0)->child(0)->data(0, Qt::UserRole).toString() == "old", sameItems);
        if (sameItems) QCOMPARE(insp.verticalScrollBar()->value(), scrolled);
    }

    void valueRefreshWithoutRebuild()
    {
        Device d = TwoChannelDevice();
        Inspector insp;
        insp.Rebuild(MultiInspectorLayout(d, 1));
        // Slot 2 is channel 2, whose "Irradiance:" row should read 7 after the refresh.
        d.Sensor1.Wert[2] = 7;
        d.Sensor1.ShowSum = false; // row conditions take effect only at the next rebuild
        QVERIFY(!insp.ShownText().contains("Irradiance:|7"));
        insp.RefreshValues();
        QVERIFY(insp.ShownText().contains("Irradiance:|7"));
        // The head's Color row is still there, because RefreshValues updates values only and does
        // not rerun row conditions.
        QVERIFY(insp.ShownText().contains("Color:|Blue"));
        insp.Rebuild(MultiInspectorLayout(d, 1));
        // The next Rebuild applies ShowSum false and drops the head's rows.
        QVERIFY(!insp.ShownText().contains("Color:|Blue"));
    }

    // Rows are bound to the fields: a field changed by code that rebuilds nothing (the zeroed
    // dose, minimum and maximum of a recording start) shows at the inspector's next paint.
    void repaintShowsChangedFields()
    {
        Device d = TwoChannelDevice();
        d.Sensor1.Dosis[1] = 12;
        Inspector insp;
        insp.resize(300, 600);
        insp.Rebuild(MultiInspectorLayout(d, 1));
        QVERIFY(insp.ShownText().contains("Dose:|12"));
        // These are the values a recording start writes, changed without any Rebuild or
        // RefreshValues.
        d.Sensor1.Dosis[1] = 0;
        d.Sensor1.Min[1] = std::numeric_limits<double>::infinity();
        d.Sensor1.Max[1] = 0;
        Inspector rebuilt;
        rebuilt.Rebuild(MultiInspectorLayout(d, 1));
        // Before a paint the widget still shows the old dose, so the text differs from a fresh
        // build.
        QVERIFY(insp.ShownText() != rebuilt.ShownText());
        insp.grab(); // a paint, as any expose or scroll brings one
        QCOMPARE(insp.ShownText(), rebuilt.ShownText());
        QVERIFY(!insp.ShownText().contains("Dose:|12"));
    }

    // A header value of megabytes (a hostile data file) is measured and laid out on every
    // paint: only its start is shown, in a rebuild, an in-place update and a value refresh.
    void aHugeValueShowsOnlyItsStart()
    {
        Device d = TwoChannelDevice();
        const QString huge(4 * 1024 * 1024, QLatin1Char('x'));
        // The expected text is kMaxShownChars characters of 'x' followed by an ellipsis character.
        const QString shown = QString(Inspector::kMaxShownChars, QLatin1Char('x')) + QChar(0x2026);
        d.TextZeile = huge;
        d.Typ = huge;
        Inspector insp;
        insp.resize(300, 600);
        insp.Rebuild(KVRInspectorLayout(d));
        // Category names are cut too, inside their brackets.
        QCOMPARE(insp.ShownText().value(0), "[" + shown + "]");
        QVERIFY(insp.ShownText().contains("Typ:|" + shown));
        d.Firmware = huge;
        // RefreshValues cuts the new value the same way a rebuild does.
        insp.RefreshValues();
        QVERIFY(insp.ShownText().contains("Firmware Version:|" + shown));
        d.Typ = "short";
        insp.Rebuild(KVRInspectorLayout(d));
        QVERIFY(insp.ShownText().contains("Typ:|short"));
        // After a rebuild that changed only Typ, a paint still shows the firmware cut.
        insp.grab();
        QVERIFY(insp.ShownText().contains("Firmware Version:|" + shown));
    }

    void clearRows()
    {
        Device d = TwoChannelDevice();
        Inspector insp;
        insp.Rebuild(KVRInspectorLayout(d));
        // No top-level items remain, and RefreshValues afterwards must not bring any back.
        insp.ClearRows();
        QCOMPARE(insp.topLevelItemCount(), 0);
        insp.RefreshValues();
        QCOMPARE(insp.topLevelItemCount(), 0);
    }
};

// QTEST_MAIN rather than the GUI-less form, since Inspector is a widget that is shown, scrolled
// and painted.
QTEST_MAIN(TestInspectors)
#include "test_inspectors.moc"
