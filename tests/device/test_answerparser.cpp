// Received byte streams against the records, the link flags and what the parser asks of
// the main window.
#include <QtTest>
#include "fakesink.h"
#include "device/answerparser.h"
#include "core/globals.h"
#include "core/records.h"
#include "core/runtime.h"

#include <functional>
#include <map>

using namespace kvr;

namespace {

// Device bytes as the port hands them over: one character per byte.
QString L1(const char* bytes)
{
    // Latin-1 turns each byte into the character of the same code, so a single device byte such as
    // 0xB5 reaches the parser as one character, as the micro-unit row needs, and never as a
    // multi-byte UTF-8 sequence.
    return QString::fromLatin1(bytes);
}

// The marks for the stream table: a chunk that is not bytes but an event.
const QString kTimer2 = QStringLiteral("<Timer2>");
// Feed compares each chunk against these marks exactly, so a chunk equal to a mark calls a parser
// method instead of Receive, and any other text is handed over as received bytes.
const QString kResetLink = QStringLiteral("<ResetLink>");

// Members are built in declaration order, so kvr, f and sink already exist when parser is built
// with references to them; moving parser above them would bind it to unbuilt objects.
struct Fixture {
    Device kvr;
    ReceiveFlags f;
    FakeSink sink;
    AnswerParser parser{kvr, f, sink};

    // The decimal separator and MeasurementOpen are globals shared by every row, so each fixture
    // resets them; otherwise a value left by an earlier row would leak into the next one.
    Fixture()
    {
        ResetSensorRecords(kvr);
        // Set turns a dotted KVR_Firm into a comma before StrToFloat so it parses under this
        // separator, while Get prints floats with '.' so the table can always write dotted
        // numbers.
        FormatSettings().DecimalSeparator = ',';
        MeasurementOpen = 0;
    }

    // Only the "S1." prefix picks Sensor1; any other name, "S2." included, goes to Sensor2.
    Sensor& S(const QString& name) { return name.startsWith("S1.") ? kvr.Sensor1 : kvr.Sensor2; }

    // Field by name: "S1.NumberOfChannels", "S2.TypNumber3", "KVR.Firmware", "ReadDevice",
    // "#Log" (number of Log calls) ...
    QString Get(const QString& name)
    {
        // A '#' name reads how often the sink saw that call; for example "#Log=2" passes when
        // sink.Count("Log") is 2.
        if (name.startsWith('#')) return IntToStr(sink.Count(name.mid(1)));
        // Sensor fields may end in one digit that indexes the per-channel arrays: "S2.TypNumber3"
        // gives fld "TypNumber3", idx 3 and base "TypNumber". Names without a trailing digit, such
        // as "S1.Serialnumber", get idx -1 and match the scalar fields.
        if (name.startsWith("S1.") || name.startsWith("S2.")) {
            Sensor& s = S(name);
            const QString fld = name.mid(3);
            const int idx = fld.back().isDigit() ? fld.back().digitValue() : -1;
            const QString base = idx >= 0 ? fld.chopped(1) : fld;
            if (base == "connected") return b(s.connected);
            if (base == "ShowSum") return b(s.ShowSum);
            if (base == "NumberOfChannels") return IntToStr(s.NumberOfChannels);
            if (base == "Serialnumber") return s.Serialnumber;
            if (base == "CalibDate") return s.CalibDate;
            if (base == "SensorEinheit") return s.SensorEinheit;
            if (base == "TypNumber") return s.TypNumber[idx];
            if (base == "Wavelenght") return s.Wavelenght[idx];
            if (base == "Messbereich") return s.Messbereich[idx];
            if (base == "SensorTyp") return s.SensorTyp[idx];
            if (base == "Einheit") return s.Einheit[idx];
            if (base == "Kanalnummer") return s.Kanalnummer[idx];
            // Measured values are printed with '.' so a row can state "S1.Wert0=0" as plain text.
            if (base == "Wert") return FloatToStr(s.Wert[idx], '.');
        }
        // The lambdas capture by reference and the map is rebuilt on each call, so each lookup
        // reads the current value after Feed has run.
        const std::map<QString, std::function<QString()>> m = {
            {"KVR.TextZeile", [&] { return kvr.TextZeile; }},
            {"KVR.Firmware", [&] { return kvr.Firmware; }},
            {"KVR.Typ", [&] { return kvr.Typ; }},
            {"KVR.Client", [&] { return kvr.Client; }},
            {"KVR.BuildDate", [&] { return kvr.BuildDate; }},
            {"KVR.Serialnumber", [&] { return kvr.Serialnumber; }},
            {"KVR.Notiz", [&] { return kvr.Notiz; }},
            {"KVR.Averaging", [&] { return kvr.Averaging; }},
            {"ReadSensor1", [&] { return b(f.ReadSensor1); }},
            {"ReadSensor2", [&] { return b(f.ReadSensor2); }},
            {"ReadDevice", [&] { return b(f.ReadDevice); }},
            {"ReadData", [&] { return b(f.ReadData); }},
            {"InfoReadSensor", [&] { return IntToStr(f.InfoReadSensor); }},
            {"ComAnswer", [&] { return b(f.ComAnswer); }},
            {"WaitForAnswer", [&] { return b(f.WaitForAnswer); }},
            {"KVR_Firm", [&] { return FloatToStr(f.KVR_Firm, '.'); }},
            {"RepeatStr", [&] { return f.RepeatStr; }},
            {"MeasurementOpen", [&] { return IntToStr(MeasurementOpen); }},
            {"Buffer", [&] { return parser.AnswerUSB().Buffer(); }},
        };
        const auto it = m.find(name);
        // qFatal ends the run on an unknown name, so a misspelled field in the table stops loudly
        // instead of comparing against an empty string.
        if (it == m.end()) qFatal("unknown field %s", qPrintable(name));
        return it->second();
    }

    // An assignment is split at the first '='. Flags count as true only for the exact value "1",
    // integers go through toInt, and any unlisted name stops the run through qFatal.
    void Set(const QString& assignment)
    {
        const int eq = assignment.indexOf('=');
        const QString name = assignment.left(eq);
        const QString v = assignment.mid(eq + 1);
        const bool on = v == "1";
        if (name == "ReadSensor1")
            f.ReadSensor1 = on;
        else if (name == "ReadSensor2")
            f.ReadSensor2 = on;
        else if (name == "ReadDevice")
            f.ReadDevice = on;
        else if (name == "ReadData")
            f.ReadData = on;
        else if (name == "TestComPort")
            f.TestComPort = on;
        else if (name == "WaitForAnswer")
            f.WaitForAnswer = on;
        else if (name == "InfoReadSensor")
            f.InfoReadSensor = v.toInt();
        else if (name == "KVR_Firm")
            f.KVR_Firm = StrToFloat(QString(v).replace('.', ','));
        else if (name == "RepeatStr")
            f.RepeatStr = v;
        else if (name == "MeasurementOpen")
            MeasurementOpen = v.toInt();
        else if (name == "KVR.Averaging")
            kvr.Averaging = v;
        else if (name.endsWith(".connected"))
            S(name).connected = on;
        else if (name.endsWith(".ShowSum"))
            S(name).ShowSum = on;
        else if (name.endsWith(".NumberOfChannels"))
            S(name).NumberOfChannels = v.toInt();
        else if (name.endsWith(".Serialnumber"))
            S(name).Serialnumber = v;
        else if (name.endsWith(".Wert0"))
            S(name).Wert[0] = v.toDouble();
        else
            qFatal("unknown setup %s", qPrintable(name));
    }

    // Each chunk stands for one receive event in the given order, so splitting a line across two
    // chunks tests how the parser buffers between events.
    void Feed(const QStringList& chunks)
    {
        for (const QString& c : chunks) {
            if (c == kTimer2)
                parser.Timer2Timer();
            else if (c == kResetLink)
                parser.ResetLink();
            else
                parser.Receive(c);
        }
    }

    // Booleans become "1" or "0" to match how the tables write them.
    static QString b(bool v) { return v ? "1" : "0"; }
};

// True when want appears in calls in this order; an entry ending in '*' matches a prefix.
bool InOrder(const QStringList& calls, const QStringList& want, QString& missing)
{
    // at never moves back, so each wanted entry must come after the call that matched the previous
    // one; a matched call is consumed, so two equal entries such as "Log()", "Log()" need two such
    // calls. An empty want list always passes.
    int at = 0;
    for (const QString& w : want) {
        const bool prefix = w.endsWith('*');
        const QString p = prefix ? w.chopped(1) : w;
        bool found = false;
        while (at < calls.size()) {
            const QString& c = calls[at++];
            if (prefix ? c.startsWith(p) : c == p) {
                found = true;
                break;
            }
        }
        // missing names the first entry that could not be matched in order, and the failure
        // message in streams shows it.
        if (!found) {
            missing = w;
            return false;
        }
    }
    return true;
}

} // namespace

// The data-driven streams test covers single receive runs; the other slots cover what happens
// while the repeat pause lets a nested receive run, the stop interval for stray data, and the
// averaging lookup.
class TestAnswerParser : public QObject {
    Q_OBJECT
private slots:
    void streams_data();
    void streams();
    void nestedReceiveInsideRepeatPause();
    void repeatSendsWhatIsKeptAfterThePause();
    void errorInANestedRunWaitsForTheOuterRun();
    void refusalDuringPauseDoesNotRepeatTwice();
    void strayDataStopsAtMostOncePerInterval();
    void averagingTable_data();
    void averagingTable();
};

// Each row applies setup through Set, feeds chunks through Feed, compares expect through Get,
// checks that calls appear in order through InOrder, and requires absent names to have a Count of
// zero.
void TestAnswerParser::streams_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QStringList>("expect"); // "field=value"
    QTest::addColumn<QStringList>("calls");  // in this order, others may come between
    QTest::addColumn<QStringList>("absent"); // call names that must not occur

    // ---- framing
    QTest::newRow("line split across two events is handled once, when CR LF arrives")
        << QStringList{"ReadDevice=1"} << QStringList{"Firmw", "are: 1.30 b0815\r\n"}
        << QStringList{"KVR.Firmware=1.30 b0815", "KVR_Firm=1.3", "#Log=1", "Buffer="}
        << QStringList{"Log(Firmware: 1.30 b0815)"} << QStringList{};
    // The second half never arrives, so "Firmw" stays in the buffer and nothing is logged or
    // stored.
    QTest::newRow("first half of a split line waits in the buffer")
        << QStringList{"ReadDevice=1"} << QStringList{"Firmw"}
        << QStringList{"KVR.Firmware=", "#Log=0", "Buffer=Firmw"} << QStringList{} << QStringList{};
    // Only CR LF ends a line, so the LF stays inside and is stored as received: the firmware text
    // becomes "1.3\n0".
    QTest::newRow("LF alone stays inside the line")
        << QStringList{"ReadDevice=1"} << QStringList{"Firmware: 1.3\n0\r\n"}
        << QStringList{"KVR.Firmware=1.3\n0", "#Log=1"} << QStringList{"Log(Firmware: 1.3\n0)"} << QStringList{};
    // "abc\n" and the next event form one line "abc\nSensor 2: not connected", and the absence key
    // is still recognized, so the key does not have to stand at the start of the line.
    QTest::newRow("line ending in LF alone joins the next line")
        << QStringList{"S2.connected=1"} << QStringList{"abc\n", "Sensor 2: not connected\r\n"}
        << QStringList{"S2.connected=0", "#Log=1"} << QStringList{"Log(abc\nSensor 2: not connected)"}
        << QStringList{};
    // The text after "KVR " is stored unchanged, lone CR included.
    QTest::newRow("lone CR is no line end")
        << QStringList{} << QStringList{"KVR A\rB\r\n"} << QStringList{"KVR.TextZeile=A\rB", "#Log=1"}
        << QStringList{} << QStringList{};
    // Both lines of one event are handled in order. A count of 3 shows the CH1 tabs and three
    // setup channels, and the presence line sets InfoReadSensor to 1.
    QTest::newRow("two lines in one event, in order; three channels show the CH1 tabs")
        << QStringList{} << QStringList{"Sensor 1: connected\r\nNumber of Channels; 3\r\n"}
        << QStringList{"S1.connected=1", "S1.NumberOfChannels=3", "ReadSensor1=1", "InfoReadSensor=1"}
        << QStringList{"Log(Sensor 1: connected)",   "ShowSensorControls(1,1)", "ShowRecordingControls(1)",
                       "Log(Number of Channels; 3)", "ShowChannelTabs(1,1)",    "ShowSetupChannels(1,3)"}
        << QStringList{};
    // Each empty CR LF line gives one Log() and nothing else, so two of them give #Log=2.
    QTest::newRow("empty lines are logged and do nothing else")
        << QStringList{} << QStringList{"\r\n\r\n"} << QStringList{"#Log=2"} << QStringList{"Log()", "Log()"}
        << QStringList{"USB_Send", "HandleDataLine"};
    // 70000 bytes pass 65536 without CR LF, so the overflow is logged once and everything up to
    // the next CR LF ("xxx…yyy…zz") is dropped. Only the overflow message and the KVR line are
    // logged, which gives #Log=2.
    QTest::newRow("an overlong stream without CR LF is dropped up to the next CR LF")
        << QStringList{} << QStringList{QString(70000, 'x'), QString(1000, 'y'), "zz\r\nKVR Radiometer 1\r\n"}
        << QStringList{"KVR.TextZeile=Radiometer 1", "#Log=2", "Buffer="}
        << QStringList{"Log(Receive buffer: more than 65536*", "Log(KVR Radiometer 1)"} << QStringList{};

    // ---- presence lines
    QTest::newRow("Sensor 1: not connected, the other absent too")
        << QStringList{"S1.connected=1", "S1.NumberOfChannels=3", "S1.Serialnumber=77",
                       "ReadSensor1=1",  "MeasurementOpen=1",     "S1.Wert0=5"}
        << QStringList{"Sensor 1: not connected\r\n"}
        << QStringList{"S1.connected=0", "S1.NumberOfChannels=1", "S1.Serialnumber=77",
                       "S1.Wert0=0",     "ReadSensor1=0",         "MeasurementOpen=0"}
        << QStringList{"ShowSensorControls(1,0)",     "ShowChannelTabs(1,0)",     "SetSumAxisVisible(1,0)",
                       "EndRecordingWithoutSensor()", "ShowRecordingControls(0)", "UpdateInspector()"}
        << QStringList{"SetSumAxis2Pos"};
    // With sensor 2 as the only connected sensor, ReadData alone is enough to end the recording,
    // though MeasurementOpen was never set.
    QTest::newRow("the last sensor gone while data lines arrive ends the recording")
        << QStringList{"S2.connected=1", "ReadData=1"} << QStringList{"Sensor 2: not connected\r\n"}
        << QStringList{"S2.connected=0", "MeasurementOpen=0"}
        << QStringList{"EndRecordingWithoutSensor()", "ShowRecordingControls(0)"} << QStringList{};
    // With neither ReadData nor MeasurementOpen set, the recording controls are hidden but no
    // recording is ended.
    QTest::newRow("the last sensor gone outside a recording ends none")
        << QStringList{"S1.connected=1"} << QStringList{"Sensor 1: not connected\r\n"}
        << QStringList{"S1.connected=0"} << QStringList{"ShowRecordingControls(0)"}
        << QStringList{"EndRecordingWithoutSensor"};
    // Sensor 2 still present keeps the recording open; its sum axis moves to position 0 because
    // sensor 1's axis is hidden.
    QTest::newRow("Sensor 1 absent while sensor 2 is connected")
        << QStringList{"S1.connected=1", "S2.connected=1", "MeasurementOpen=1"}
        << QStringList{"Sensor 1: not connected\r\n"} << QStringList{"S1.connected=0", "MeasurementOpen=1"}
        << QStringList{"SetSumAxisVisible(1,0)", "SetSumAxis2Pos(0)", "UpdateInspector()"}
        << QStringList{"ShowRecordingControls", "EndRecordingWithoutSensor"};
    // The absence phrase is matched only with the blank after the colon, so this line counts as a
    // presence line.
    QTest::newRow("Sensor 1:not connected without blank reads as present")
        << QStringList{} << QStringList{"Sensor 1:not connected\r\n"}
        << QStringList{"S1.connected=1", "ReadSensor1=1"}
        << QStringList{"ShowSensorControls(1,1)", "ShowRecordingControls(1)"} << QStringList{"UpdateInspector"};
    // A sensor 2 presence line closes the open sensor 1 answer and opens sensor 2's.
    QTest::newRow("Sensor 2 present ends the sensor 1 answer")
        << QStringList{"ReadSensor1=1"} << QStringList{"Sensor 2: ok\r\n"}
        << QStringList{"ReadSensor1=0", "ReadSensor2=1", "S2.connected=1"}
        << QStringList{"ShowSensorControls(2,1)"} << QStringList{};
    // With sensor 1 still connected, the recording controls stay, and only sensor 2's own
    // controls, tabs and axis are hidden.
    QTest::newRow("Sensor 2 absent hides its axis, no position change")
        << QStringList{"S1.connected=1", "S2.connected=1"} << QStringList{"Sensor 2: not connected\r\n"}
        << QStringList{"S2.connected=0"}
        << QStringList{"ShowSensorControls(2,0)", "ShowChannelTabs(2,0)", "SetSumAxisVisible(2,0)"}
        << QStringList{"SetSumAxis2Pos", "ShowRecordingControls"};

    // ---- sensor information block: keys, cut rules, blank-free and as-received values
    QTest::newRow("sensor keys") << QStringList{"ReadSensor2=1"}
                                 << QStringList{L1("Calibration date; 01.02. 2024\r\n"
                                                   "Serial number; 12 34\r\n"
                                                   "Type; AB 12\r\n"
                                                   "Ch2; Type; C D\r\n"
                                                   "Wavelength range; 250 - 400 nm\r\n"
                                                   "Ch3; Wavelength range; 300 nm \r\n"
                                                   "Measuring range; 0 - 20 mW/cm2\r\n"
                                                   "Ch4; Measuring range; 0 - 5 W/m2\r\n"
                                                   "Sensor type; 3fach, UV A Sensor, Family\r\n")}
                                 << QStringList{"S2.CalibDate=01.02.2024",
                                                "S2.Serialnumber=1234",
                                                "S2.TypNumber0=AB12",
                                                "S2.TypNumber2=CD",
                                                "S2.Wavelenght0= 250 - 400 nm",
                                                "S2.Wavelenght3= 300 nm ",
                                                "S2.Messbereich0= 0 - 20 mW/cm2",
                                                "S2.ShowSum=1",
                                                "S2.Messbereich4= 0 - 5 W/m2",
                                                "S2.SensorTyp0=UVASensor",
                                                "S1.Serialnumber=",
                                                "ReadSensor2=1"}
                                 << QStringList{} << QStringList{"SetSumAxisVisible"};
    // A blank before the key stops it being read as the type key, so no channel's type number
    // changes.
    QTest::newRow("Type; preceded by a blank is dropped")
        << QStringList{"ReadSensor1=1"} << QStringList{" Type; AB\r\n"}
        << QStringList{"S1.TypNumber0=", "S1.TypNumber1="} << QStringList{} << QStringList{};
    // The sensor type is the second comma-separated part with blanks removed only when there are
    // three parts, as "3fach, UV A Sensor, Family" giving "UVASensor" shows; with two parts the
    // name is empty.
    QTest::newRow("sensor type with two parts gives an empty name")
        << QStringList{"ReadSensor1=1"} << QStringList{"Sensor type; 1fach, UVA\r\n"}
        << QStringList{"S1.SensorTyp0="} << QStringList{} << QStringList{};
    // A range whose value starts with '-' clears ShowSum and hides the sum axis; the value keeps
    // its leading blank, " -".
    QTest::newRow("measuring range with a leading '-' unit clears ShowSum")
        << QStringList{"ReadSensor1=1"} << QStringList{"Measuring range; -\r\n"}
        << QStringList{"S1.ShowSum=0", "S1.Messbereich0= -"} << QStringList{"SetSumAxisVisible(1,0)"}
        << QStringList{};
    // An empty value after "Measuring range;" has no '-' to clear ShowSum, so ShowSum stays 1 and
    // the axis is not touched.
    QTest::newRow("empty measuring range keeps ShowSum")
        << QStringList{"ReadSensor1=1"} << QStringList{"Measuring range;\r\n"} << QStringList{"S1.ShowSum=1"}
        << QStringList{} << QStringList{"SetSumAxisVisible"};
    // The END line closes sensor 1's answer and triggers RefreshInspectors.
    QTest::newRow("END line closes the answer and refreshes the inspectors")
        << QStringList{"ReadSensor1=1"} << QStringList{"Sensor 1 END\r\n"} << QStringList{"ReadSensor1=0"}
        << QStringList{"RefreshInspectors()"} << QStringList{};
    // One channel hides the tabs and shows no setup channels; the count is still stored.
    QTest::newRow("single channel hides the channel tabs")
        << QStringList{"ReadSensor2=1", "S2.NumberOfChannels=3"} << QStringList{"Number of Channels; 1\r\n"}
        << QStringList{"S2.NumberOfChannels=1"} << QStringList{"ShowChannelTabs(2,0)"}
        << QStringList{"ShowSetupChannels"};
    // 5 is refused with a "Not understood" log and no ShowError; 1 and 3 are accepted in other
    // rows.
    QTest::newRow("channel count 5 is refused, the previous count kept")
        << QStringList{"ReadSensor1=1", "S1.NumberOfChannels=2"} << QStringList{"Number of Channels; 5\r\n"}
        << QStringList{"S1.NumberOfChannels=2"} << QStringList{"Log(Not understood*"}
        << QStringList{"ShowChannelTabs", "ShowSetupChannels", "ShowError"};
    // 0 is refused the same way as 5, and the earlier count of 2 stays.
    QTest::newRow("channel count 0 is refused")
        << QStringList{"ReadSensor1=1", "S1.NumberOfChannels=2"} << QStringList{"Number of Channels; 0\r\n"}
        << QStringList{"S1.NumberOfChannels=2"} << QStringList{"Log(Not understood*"}
        << QStringList{"ShowChannelTabs"};

    // ---- unit line
    const QString mW = QString::fromUtf8("mW/cm²"), W = QString::fromUtf8("W/cm²");
    // These are the caption texts with the superscript two as the parser writes them; the received
    // unit texts use a plain "2".
    const QString uW = QString::fromUtf8("µW/cm²"), Wm = QString::fromUtf8("W/m²");
    // With KVR_Firm at its initial value, "W/cm2" presses button 1 and captions the three buttons
    // mW, W and W/m². A unit line also ends the answer wait, which clears WaitForAnswer and
    // InfoReadSensor and stops the watchdog.
    QTest::newRow("W/cm2 before any firmware: old middle caption, wait ends")
        << QStringList{"ReadSensor1=1", "WaitForAnswer=1", "InfoReadSensor=1"} << QStringList{"Unit; W/cm2\r\n"}
        << QStringList{"S1.Einheit0=W/cm2", "S1.SensorEinheit=W/cm2", "WaitForAnswer=0", "InfoReadSensor=0"}
        << QStringList{"SetUnitButton(1,1)",
                       "StopTransferWatchdog()",
                       "SetUnitCaption(1,2," + mW + ")",
                       "SetUnitCaption(1,1," + W + ")",
                       "SetUnitCaption(1,0," + Wm + ")",
                       "SetSumAxisCaption(1,W/cm2)",
                       "SetSumAxisVisible(1,1)",
                       "ShowChannelChartAxis(1,W/cm2)"}
        << QStringList{"SetSumAxis2Pos"};
    // After "Firmware: 1.30" the same unit line captions the middle button µW/cm² instead of
    // W/cm².
    QTest::newRow("firmware 1.30 then the same unit line: micro caption")
        << QStringList{"ReadDevice=1"} << QStringList{"Firmware: 1.30\r\nSensor 1: ok\r\nUnit; W/cm2\r\n"}
        << QStringList{"KVR_Firm=1.3"} << QStringList{"SetUnitButton(1,1)", "SetUnitCaption(1,1," + uW + ")"}
        << QStringList{"SetUnitCaption(1,1," + W + ")"};
    // The text "1.25" is stored as is, while KVR_Firm reads as 1.2. A firmware below 1.3 captions
    // the middle buttons of both sensors W/cm² at once.
    QTest::newRow("firmware 1.25 captions the middle buttons of both sensors")
        << QStringList{"ReadDevice=1"} << QStringList{"Firmware: 1.25\r\n"}
        << QStringList{"KVR_Firm=1.2", "KVR.Firmware=1.25"}
        << QStringList{"SetUnitCaption(1,1," + W + ")", "SetUnitCaption(2,1," + W + ")"} << QStringList{};
    // At exactly 1.3, no caption call is made when the firmware line arrives.
    QTest::newRow("firmware exactly 1.3 leaves the unit captions alone")
        << QStringList{"ReadDevice=1"} << QStringList{"Firmware: 1.30\r\n"} << QStringList{"KVR_Firm=1.3"}
        << QStringList{} << QStringList{"SetUnitCaption"};
    // "lx" presses button 2 and gives the lx, klx and Mlx captions. Sensor 1's sum is hidden, so
    // sensor 2's axis goes to position 0.
    QTest::newRow("unit lx gives the lux captions")
        << QStringList{"ReadSensor2=1", "S1.ShowSum=0"} << QStringList{"Unit; lx\r\n"}
        << QStringList{"S2.Einheit0=lx"}
        << QStringList{"SetUnitButton(2,2)",      "SetUnitCaption(2,2,lx)", "SetUnitCaption(2,1,klx)",
                       "SetUnitCaption(2,0,Mlx)", "SetSumAxisVisible(2,1)", "SetSumAxis2Pos(0)"}
        << QStringList{};
    // Sensor 1's sum being shown pushes sensor 2's axis to position 52.
    QTest::newRow("sensor 2 unit with sensor 1 sum shown puts the axis at 52")
        << QStringList{"ReadSensor2=1", "S1.ShowSum=1"} << QStringList{"Unit; W/m2\r\n"} << QStringList{}
        << QStringList{"SetUnitButton(2,0)", "SetSumAxis2Pos(52)"} << QStringList{};
    // The Latin-1 byte 0xB5 is read as the micro sign, so "µW/cm2" presses button 1. Because
    // sensor 2's sum is shown, sensor 2's axis is also placed at 52 here.
    QTest::newRow("micro unit as the single byte 0xB5")
        << QStringList{"ReadSensor1=1", "S2.ShowSum=1"} << QStringList{L1("Unit; \xB5W/cm2\r\n")}
        << QStringList{QString::fromUtf8("S1.Einheit0=µW/cm2")}
        << QStringList{"SetUnitButton(1,1)", "SetSumAxis2Pos(52)"} << QStringList{};
    // "V" matches no known unit, but it is still stored, and the answer wait still ends.
    QTest::newRow("unknown unit presses nothing, changes no caption, still ends the wait")
        << QStringList{"ReadSensor1=1", "WaitForAnswer=1"} << QStringList{"Unit; V\r\n"}
        << QStringList{"S1.Einheit0=V", "WaitForAnswer=0"} << QStringList{"StopTransferWatchdog()"}
        << QStringList{"SetUnitButton", "SetUnitCaption"};
    // The range line hides the axis, and the unit line that follows shows it again; ShowSum stays
    // 0.
    QTest::newRow("range '-' then unit line: the unit line shows the axis again")
        << QStringList{"ReadSensor1=1"} << QStringList{"Measuring range; -\r\nUnit; W/m2\r\n"}
        << QStringList{"S1.ShowSum=0"} << QStringList{"SetSumAxisVisible(1,0)", "SetSumAxisVisible(1,1)"}
        << QStringList{};

    // ---- closed blocks
    QTest::newRow("inside a sensor answer identification, refusal and stray data are dropped")
        << QStringList{"ReadSensor1=1", "RepeatStr=Info\tSensor1\t\r\n"}
        << QStringList{"KVR Radiometer\r\nNACK: no such command. Use [HELP] for more information.\r\n"
                       "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;\r\n"}
        << QStringList{"ReadDevice=0", "KVR.TextZeile=", "RepeatStr=Info\tSensor1\t\r\n"} << QStringList{}
        << QStringList{"ShowDeviceControls", "Delay", "WritePort", "USB_Send"};
    // Inside the device answer, a refusal neither pauses nor repeats, and RepeatStr is kept.
    QTest::newRow("inside the device answer a refusal is dropped")
        << QStringList{"ReadDevice=1", "RepeatStr=Info\tDevice\t\r\n"} << QStringList{"_comERROR\r\n"}
        << QStringList{"RepeatStr=Info\tDevice\t\r\n"} << QStringList{} << QStringList{"Delay", "WritePort"};
    // The sensor answer nests inside the device answer. After "Sensor 1 END" the next device key
    // is read again, and ReadDevice stays 1.
    QTest::newRow("sensor answer inside the device answer; device reading resumes after END")
        << QStringList{"ReadDevice=1"} << QStringList{"Sensor 1: ok\r\nType; X\r\nSensor 1 END\r\nTyp: K 1\r\n"}
        << QStringList{"S1.TypNumber0=X", "KVR.Typ=K 1", "ReadDevice=1"} << QStringList{"ShowType(K 1)"}
        << QStringList{};

    // ---- identification and device information
    QTest::newRow("identification opens the device answer")
        << QStringList{"WaitForAnswer=1"} << QStringList{"xxKVR Radiometer V2\r\n"}
        << QStringList{"KVR.TextZeile=Radiometer V2", "ReadDevice=1", "WaitForAnswer=0"}
        << QStringList{"ShowDeviceControls()", "StopTransferWatchdog()"} << QStringList{};
    // When a port probe is running, the identification only sets ComAnswer and ends the wait; no
    // device answer opens, so the firmware line that follows is not stored.
    QTest::newRow("identification during a probe only answers the probe")
        << QStringList{"TestComPort=1", "WaitForAnswer=1"} << QStringList{"KVR Radiometer\r\nFirmware: 1.4\r\n"}
        << QStringList{"ComAnswer=1", "ReadDevice=0", "KVR.TextZeile=", "KVR.Firmware=", "WaitForAnswer=0"}
        << QStringList{"StopTransferWatchdog()"} << QStringList{"ShowDeviceControls"};
    // Text before a key is allowed ("x Serien Nr.:"). Values are kept as received, including the
    // trailing blank in "K-1 " and the double blank in "ACME  Ltd". Timer2 starts with the type
    // line, restarts with the date line and stops after the notes line, which closes the device
    // answer.
    QTest::newRow("device keys, cut rules and as-received values")
        << QStringList{"ReadDevice=1", "WaitForAnswer=1"}
        << QStringList{"x Serien Nr.: 4711 A\r\n"
                       "Typ: K-1 \r\n"
                       "Manu.Date: 01.02.2020\r\n"
                       "Customer: ACME  Ltd\r\n"
                       "Notizen: none yet\r\n"}
        << QStringList{"KVR.Serialnumber=4711 A", "KVR.Typ=K-1 ",       "KVR.BuildDate=01.02.2020",
                       "KVR.Client=ACME  Ltd",    "KVR.Notiz=none yet", "ReadDevice=0",
                       "WaitForAnswer=0"}
        << QStringList{"ShowSerialNumber(4711 A)",  "ShowType(K-1 )",      "StartTimer2()",
                       "ShowBuildDate(01.02.2020)", "StopTimer2()",        "StartTimer2()",
                       "ShowClient(ACME  Ltd)",     "ShowNotes(none yet)", "StopTransferWatchdog()",
                       "RefreshInspectors()",       "StopTimer2()"}
        << QStringList{};
    // The other key of each pair (the devices answer in either language).
    QTest::newRow("device keys, the other key of each pair")
        << QStringList{"ReadDevice=1", "WaitForAnswer=1"}
        << QStringList{"x Serial N.: 4711 A\r\n"
                       "Type: K-1 \r\n"
                       "Herst.Dat. 01.02.2020\r\n"
                       "Kunde: ACME  Ltd\r\n"
                       "Notes: none yet\r\n"}
        << QStringList{"KVR.Serialnumber=4711 A", "KVR.Typ=K-1 ",       "KVR.BuildDate=01.02.2020",
                       "KVR.Client=ACME  Ltd",    "KVR.Notiz=none yet", "ReadDevice=0",
                       "WaitForAnswer=0"}
        << QStringList{"ShowSerialNumber(4711 A)",  "ShowType(K-1 )",      "StartTimer2()",
                       "ShowBuildDate(01.02.2020)", "StopTimer2()",        "StartTimer2()",
                       "ShowClient(ACME  Ltd)",     "ShowNotes(none yet)", "StopTransferWatchdog()",
                       "RefreshInspectors()",       "StopTimer2()"}
        << QStringList{};
    // Without a notes line the device answer stays open, so ReadDevice is still 1.
    QTest::newRow("device keys, the short German serial key")
        << QStringList{"ReadDevice=1"} << QStringList{"x Serien N.: 12 B\r\n"}
        << QStringList{"KVR.Serialnumber=12 B", "ReadDevice=1"} << QStringList{"ShowSerialNumber(12 B)"}
        << QStringList{};
    // A date that cannot be a calendar date is still stored as text, and Timer2 still starts; only
    // ShowBuildDate is skipped.
    QTest::newRow("invalid manufacturing date keeps the text, picker untouched")
        << QStringList{"ReadDevice=1"} << QStringList{"Herst.Dat. 32.13.2020\r\n"}
        << QStringList{"KVR.BuildDate=32.13.2020"} << QStringList{"StartTimer2()"} << QStringList{"ShowBuildDate"};
    // Timer2 closes the device answer, so the later notes line is neither stored nor shown, and no
    // inspector refresh follows.
    QTest::newRow("Timer2 ends a device answer without notes line")
        << QStringList{} << QStringList{"KVR Radiometer\r\nManu.Date: 01.02.2020\r\n", kTimer2, "Notes: late\r\n"}
        << QStringList{"ReadDevice=0", "KVR.Notiz="} << QStringList{"StartTimer2()", "StopTimer2()"}
        << QStringList{"RefreshInspectors", "ShowNotes"};
    // "KVR" inside a device value is read as a new identification line: the text after "KVR "
    // becomes TextZeile, and Client is not set.
    QTest::newRow("KVR inside the device answer is a new identification line")
        << QStringList{"ReadDevice=1"} << QStringList{"Customer: KVR Labs\r\n"}
        << QStringList{"KVR.Client=", "KVR.TextZeile=Labs"} << QStringList{} << QStringList{"ShowClient"};
    // A line starting with "Set" is taken whole, even though it holds "Typ:".
    QTest::newRow("a Set line is consumed without effect")
        << QStringList{"ReadDevice=1"} << QStringList{"Set Typ: X\r\n"} << QStringList{"KVR.Typ="} << QStringList{}
        << QStringList{"ShowType"};

    // None of these lines clears WaitForAnswer. The sensor type takes "B" from three parts, END
    // still refreshes the inspectors, and a firmware line outside a device answer is not stored.
    QTest::newRow("no other answer line ends the answer wait")
        << QStringList{"WaitForAnswer=1"}
        << QStringList{"cur. averaging.: 10 \r\nSensor 2: ok\r\nType; X\r\nSensor type; 1fach, B, C\r\n"
                       "Sensor 2 END\r\nFirmware: 1.4\r\nSet ok\r\n_comERROR\r\n"}
        << QStringList{"WaitForAnswer=1", "ReadSensor2=0", "S2.SensorTyp0=B", "KVR.Firmware="}
        << QStringList{"RefreshInspectors()"} << QStringList{"StopTransferWatchdog"};

    // ---- refusal and stray data
    QTest::newRow("refusal repeats the kept command once, after the pause")
        << QStringList{"RepeatStr=Info\tSensor1\t\r\n"}
        << QStringList{"NACK: no such command. Use [HELP] for more information.\r\n"}
        << QStringList{"RepeatStr=", "#Delay=1", "#WritePort=1"}
        << QStringList{"Delay(500)", "WritePort(Info\tSensor1\t\r\n)", "Log(Txd Repeat: Info\tSensor1\t)"}
        << QStringList{"USB_Send"};
    // The first refusal repeats and clears RepeatStr, so the second finds nothing kept, and the
    // counts stay at one.
    QTest::newRow("a second refusal repeats nothing")
        << QStringList{"RepeatStr=Info\tSensor1\t\r\n"} << QStringList{"_comERROR\r\n", "x _comERROR\r\n"}
        << QStringList{"#Delay=1", "#WritePort=1"} << QStringList{} << QStringList{};
    // With RepeatStr empty there is nothing to repeat, so the refusal neither pauses nor writes.
    QTest::newRow("refusal with nothing kept does nothing")
        << QStringList{} << QStringList{"_comERROR\r\n"} << QStringList{} << QStringList{}
        << QStringList{"Delay", "WritePort"};
    // Outside a recording, 15 ';' mark the line as stray data, so a stop is sent and the line is
    // not recorded.
    QTest::newRow("15 ';' stops the stray recording")
        << QStringList{} << QStringList{"1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;\r\n"} << QStringList{}
        << QStringList{"USB_Send(Datarecording\tStop\r\n)"} << QStringList{"HandleDataLine"};
    // 14 ';' stay below that count, so no stop is sent.
    QTest::newRow("14 ';' does not") << QStringList{} << QStringList{"1;2;3;4;5;6;7;8;9;10;11;12;13;14;\r\n"}
                                     << QStringList{} << QStringList{} << QStringList{"USB_Send"};

    // ---- recording branches
    QTest::newRow("recording header goes to its branch, always first")
        << QStringList{"ReadSensor1=1"} << QStringList{"xx Sensor 1;Messwert [lx]\r\n"} << QStringList{}
        << QStringList{"HandleRecordingHeader(xx Sensor 1;Messwert [lx])"} << QStringList{};
    // The line contains "KVR", yet during a recording it must not open a device answer.
    const QString dataKVR = "KVR-UV;1,5;0;2;3;4;5;KVR-B;1;2;3;4;5;6;";
    QTest::newRow("a data line holding KVR is recorded, no device answer opens")
        << QStringList{"ReadData=1"} << QStringList{dataKVR + "\r\n"} << QStringList{"ReadDevice=0"}
        << QStringList{"HandleDataLine(" + dataKVR + ")"} << QStringList{"ShowDeviceControls"};
    // During a recording a data line is recorded even while a sensor answer is open, and 14 ';'
    // are enough here.
    QTest::newRow("a data line inside an open sensor answer is recorded")
        << QStringList{"ReadData=1", "ReadSensor1=1"} << QStringList{"a;b;c;d;e;f;g;h;i;j;k;l;m;n;\r\n"}
        << QStringList{} << QStringList{"HandleDataLine(a;b;c;d;e;f;g;h;i;j;k;l;m;n;)"} << QStringList{};
    // With ReadData set, the refusal text goes to the data handler, RepeatStr is kept, and no
    // pause is made.
    QTest::newRow("during a recording a refusal is a data line, not repeated")
        << QStringList{"ReadData=1", "RepeatStr=X\r\n"} << QStringList{"_comERROR\r\n"}
        << QStringList{"RepeatStr=X\r\n"} << QStringList{"HandleDataLine(_comERROR)"} << QStringList{"Delay"};

    // ---- malformed numbers
    QTest::newRow("averaging without trailing blank: message after the loop, later lines still handled")
        << QStringList{"KVR.Averaging=20"} << QStringList{"cur. averaging.: 10\r\nSensor 2: not connected\r\n"}
        << QStringList{"KVR.Averaging=20", "Buffer="}
        << QStringList{"Log(cur. averaging.: 10)", "Log(Sensor 2: not connected)", "UpdateInspector()",
                       "ShowError('' is not a valid integer value)"}
        << QStringList{"ShowAveraging"};
    // "V1.3" is stored as text, but KVR_Firm keeps its 1.1. The error comes after later lines such
    // as "Typ: A" have been handled, and with KVR_Firm still 1.1 no caption call follows.
    QTest::newRow("firmware beginning with a letter keeps the text, not the number")
        << QStringList{"ReadDevice=1", "KVR_Firm=1.1"} << QStringList{"Firmware: V1.3\r\nTyp: A\r\n"}
        << QStringList{"KVR.Firmware=V1.3", "KVR_Firm=1.1", "KVR.Typ=A"}
        << QStringList{"ShowType(A)", "ShowError(*"} << QStringList{"SetUnitCaption"};
    // A count that is not a number raises an error, and the earlier count of 2 stays.
    QTest::newRow("channel count that is no number changes nothing")
        << QStringList{"ReadSensor1=1", "S1.NumberOfChannels=2"} << QStringList{"Number of Channels; x\r\n"}
        << QStringList{"S1.NumberOfChannels=2"} << QStringList{"ShowError(*"} << QStringList{"ShowChannelTabs"};

    // ---- link reset
    QTest::newRow("after a reset a cut-off sensor answer no longer swallows the probe answer")
        << QStringList{"TestComPort=1"} << QStringList{"Sensor 1: ok\r\nCalibr", kResetLink, "KVR Radiometer\r\n"}
        << QStringList{"ComAnswer=1", "ReadSensor1=0"} << QStringList{"Log(KVR Radiometer)"} << QStringList{};
    // Without ResetLink, the cut-off sensor answer stays open and takes in the identification, so
    // the probe gets no answer.
    QTest::newRow("without the reset it would be swallowed")
        << QStringList{"TestComPort=1"} << QStringList{"Sensor 1: ok\r\nCalibr", "KVR Radiometer\r\n"}
        << QStringList{"ComAnswer=0", "ReadSensor1=1"} << QStringList{} << QStringList{};
}

// Each row runs on a new Fixture, so the records, the flags and the sink's call list start empty
// apart from the globals that the constructor resets.
void TestAnswerParser::streams()
{
    QFETCH(QStringList, setup);
    QFETCH(QStringList, chunks);
    QFETCH(QStringList, expect);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, absent);

    Fixture fx;
    // Setup must come before Feed because the flags it sets decide how the parser reads each line.
    for (const QString& s : setup) fx.Set(s);
    fx.Feed(chunks);

    // Every expectation is compared as text through Get; for example "KVR_Firm=1.3" compares the
    // float printed with '.'.
    for (const QString& e : expect) {
        const int eq = e.indexOf('=');
        QCOMPARE(fx.Get(e.left(eq)), e.mid(eq + 1));
    }
    QString missing;
    // On failure the whole call list is printed, so a reordered or renamed call shows up next to
    // the entry that went missing.
    if (!InOrder(fx.sink.calls, calls, missing))
        QFAIL(qPrintable("missing or out of order: " + missing + "\ncalls:\n  " + fx.sink.calls.join("\n  ")));
    for (const QString& a : absent)
        QVERIFY2(fx.sink.Count(a) == 0, qPrintable(a + " was called:\n  " + fx.sink.calls.join("\n  ")));
}

// While the pause for a refusal is running, onDelay feeds a second event into the parser.
void TestAnswerParser::nestedReceiveInsideRepeatPause()
{
    Fixture fx;
    fx.f.RepeatStr = "Info\tDevice\t\r\n";
    // The refusal's pause lets a further receive event run: it completes the waiting line
    // and brings one more; the outer run then finds nothing left.
    fx.sink.onDelay = [&] { fx.parser.Receive("Device: x\r\nKVR Radio\r\n"); };
    // The nested run completes "Serial " into "Serial Device: x" and logs "KVR Radio" before the
    // outer run sends its repeat, which is why the repeat log comes last.
    fx.parser.Receive("_comERROR\r\nSerial ");
    const QStringList logs = fx.sink.calls.filter(QRegularExpression("^Log\\("));
    QCOMPARE(logs,
             (QStringList{"Log(_comERROR)", "Log(Serial Device: x)", "Log(KVR Radio)",
                          "Log(Txd Repeat: Info\tDevice\t)"}));
    // The identification from the nested run is stored, and the buffer ends empty, so the outer
    // run did not handle these bytes a second time.
    QCOMPARE(fx.kvr.TextZeile, QString("Radio"));
    QCOMPARE(fx.parser.AnswerUSB().Buffer(), QString());
}

// onDelay replaces RepeatStr during the pause, so the test shows that the repeat sends whatever is
// kept once the pause ends.
void TestAnswerParser::repeatSendsWhatIsKeptAfterThePause()
{
    Fixture fx;
    fx.f.RepeatStr = "Set\tUnit\t1\r\n";
    fx.sink.onDelay = [&] { fx.f.RepeatStr = "Set\tSensor2\r\n"; };
    fx.parser.Receive("_comERROR\r\n");
    QCOMPARE(fx.sink.Count("WritePort"), 1);
    QVERIFY(fx.sink.calls.contains("WritePort(Set\tSensor2\r\n)"));
    QVERIFY(fx.sink.calls.contains("Log(Txd Repeat: Set\tSensor2)"));
    // After the single repeat, RepeatStr is cleared, so a later refusal has nothing left to
    // repeat.
    QCOMPARE(fx.f.RepeatStr, QString());
}

// The averaging line with no trailing blank in the nested run raises the number error; this test
// checks that it is shown only once, as the very last call, after the outer run has also logged
// "KVR A".
void TestAnswerParser::errorInANestedRunWaitsForTheOuterRun()
{
    Fixture fx;
    fx.f.RepeatStr = "X\r\n";
    fx.sink.onDelay = [&] { fx.parser.Receive("cur. averaging.: 10\r\n"); };
    fx.parser.Receive("_comERROR\r\nKVR A\r\n");
    QCOMPARE(fx.sink.Count("ShowError"), 1);
    QVERIFY(fx.sink.calls.last().startsWith("ShowError("));
    QVERIFY(fx.sink.calls.contains("Log(KVR A)"));
}

// The refusal that arrives during the pause finds the repeat already in progress, so there is one
// pause and one write in total, and RepeatStr ends empty.
void TestAnswerParser::refusalDuringPauseDoesNotRepeatTwice()
{
    Fixture fx;
    fx.f.RepeatStr = "Info\tSensor1\t\r\n";
    fx.sink.onDelay = [&] { fx.parser.Receive("_comERROR\r\n"); };
    fx.parser.Receive("NACK: no such command. Use [HELP] for more information.\r\n");
    QCOMPARE(fx.sink.Count("Delay"), 1);
    QCOMPARE(fx.sink.Count("WritePort"), 1);
    QCOMPARE(fx.f.RepeatStr, QString());
}

// A device that keeps streaming outside a recording gets one stop per interval, not one per
// line: each stop restarts the answer time-out, and a stop per line would let no wait end.
void TestAnswerParser::strayDataStopsAtMostOncePerInterval()
{
    // Each line holds 15 ';', enough to count as stray data outside a recording.
    Fixture fx;
    const QString stray = "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;\r\n";
    // Fifty stray lines in one event give a single stop.
    fx.parser.Receive(stray.repeated(50));
    QCOMPARE(fx.sink.Count("USB_Send"), 1);
    fx.parser.Receive(stray);
    QCOMPARE(fx.sink.Count("USB_Send"), 1);
    // qSleep blocks without running events; waiting 50 ms past the interval lets the next stray
    // line send a second stop.
    QTest::qSleep(kStrayStopIntervalMs + 50);
    fx.parser.Receive(stray.repeated(3));
    QCOMPARE(fx.sink.Count("USB_Send"), 2);
    QVERIFY(fx.sink.calls.contains("USB_Send(Datarecording\tStop\r\n)"));
}

// Each averaging count maps to the index of the item shown; a count not in the table gives -1.
void TestAnswerParser::averagingTable_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("item");
    QTest::newRow("1") << "1" << 0;
    QTest::newRow("5") << "5" << 1;
    QTest::newRow("10") << "10" << 2;
    QTest::newRow("20") << "20" << 3;
    QTest::newRow("40") << "40" << 4;
    QTest::newRow("200") << "200" << 5;
    QTest::newRow("7 keeps the selection") << "7" << -1;
}

void TestAnswerParser::averagingTable()
{
    QFETCH(QString, count);
    QFETCH(int, item);
    Fixture fx;
    // The trailing blank after the count is needed, since without it the number cannot be parsed
    // and ShowError follows.
    fx.parser.Receive("cur. averaging.: " + count + " \r\n");
    QCOMPARE(fx.kvr.Averaging, count);
    QVERIFY(fx.sink.calls.contains("ShowAveraging(" + IntToStr(item) + ")"));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication without a GUI, and the moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAnswerParser)
#include "test_answerparser.moc"
