#include "answerparser.h"
#include "textroutines.h"
#include "core/globals.h"

#include <exception>

namespace kvr {

namespace {

const QString kRefusal = QStringLiteral("NACK: no such command. Use [HELP] for more information.");
const QString kComError = QStringLiteral("_comERROR");
const QString kStopRecording = QStringLiteral("Datarecording\tStop\r\n");

// A data line of two one-channel sensors holds 14 ';'; information answers hold far fewer.
constexpr int kDataLineSemicolons = 14;
// Outside a recording a line with at least this many ';' is a data line the device should
// not be sending.
constexpr int kStrayDataSemicolons = 15;

enum class UnitFamily { None, Lux, Irradiance };

struct UnitRow {
    const char16_t* text;
    int button;
    UnitFamily family;
};

// The units the device reports, the button each one presses and the caption family.
const UnitRow kUnits[] = {
    {u"lx", 2, UnitFamily::Lux},           {u"klx", 1, UnitFamily::Lux},
    {u"Mlx", 0, UnitFamily::Lux},          {u"mW/cm2", 2, UnitFamily::Irradiance},
    {u"W/cm2", 1, UnitFamily::Irradiance}, {u"\u00B5W/cm2", 1, UnitFamily::Irradiance},
    {u"W/m2", 0, UnitFamily::Irradiance},
};

// Firmware before this version labels the middle irradiance unit "W/cm²".
constexpr double kMicroUnitFirmware = 1.3;

QString MiddleIrradianceCaption(double firm)
{
    return firm < kMicroUnitFirmware ? QStringLiteral(u"W/cm\u00B2") : QStringLiteral(u"\u00B5W/cm\u00B2");
}

// The text after key in line (line is known to contain key).
QString After(const QString& line, const QString& key)
{
    return line.mid(line.indexOf(key) + key.size());
}

struct DepthGuard {
    int& d;
    explicit DepthGuard(int& depth) : d(depth) { ++d; }
    ~DepthGuard() { --d; }
};

struct FlagGuard {
    bool& b;
    explicit FlagGuard(bool& flag) : b(flag) { b = true; }
    ~FlagGuard() { b = false; }
};

} // namespace

int AveragingItemIndex(int count)
{
    switch (count) {
    case 1: return 0;
    case 5: return 1;
    case 10: return 2;
    case 20: return 3;
    case 40: return 4;
    case 200: return 5;
    default: return -1;
    }
}

AnswerParser::AnswerParser(Device& kvr, ReceiveFlags& flags, ReceiveSink& sink)
    : m_kvr(kvr),
      m_f(flags),
      m_sink(sink)
{
}

void AnswerParser::NoteOverflows()
{
    for (int n = m_answerUSB.TakeOverflows(); n > 0; --n)
        m_sink.Log(QStringLiteral("Receive buffer: more than ") + IntToStr(LineFramer::kCap)
                   + QStringLiteral(" characters without CR LF, discarded up to the next CR LF"));
}

void AnswerParser::Receive(const QString& received)
{
    {
        DepthGuard depth(m_depth);
        m_answerUSB.Append(received);
        NoteOverflows();
        QString line;
        while (m_answerUSB.TakeLine(line)) {
            NoteOverflows();
            try {
                m_sink.Log(line);
                Dispatch(line);
            } catch (const EConvertError& e) {
                m_errors << e.message();
            } catch (const std::exception& e) {
                m_errors << QString::fromLocal8Bit(e.what());
            } catch (...) {
                m_errors << QStringLiteral("Unexpected error while handling the line \"") + line
                        + QStringLiteral("\"");
            }
        }
    }
    // Messages wait for the outermost run: a message box runs an event loop of its own,
    // and the lines of this event should all be handled before it appears.
    if (m_depth == 0) {
        while (!m_errors.isEmpty()) m_sink.ShowError(m_errors.takeFirst());
    }
}

void AnswerParser::Dispatch(const QString& line)
{
    if (line.contains(QLatin1String("Sensor 1;Messwert"))) {
        m_sink.HandleRecordingHeader(line);
        return;
    }
    if (line.contains(QLatin1String("cur. averaging.:"))) {
        Averaging(line);
        return;
    }
    if (line.contains(QLatin1String("Sensor 1:"))) {
        Presence(1, line);
        return;
    }
    if (line.contains(QLatin1String("Sensor 2:"))) {
        Presence(2, line);
        return;
    }
    // During a recording a data line must reach the recording even when it happens to hold
    // "KVR" or "Set", or arrives while an information answer is open; information lines
    // never carry this many fields.
    if (m_f.ReadData && CountChar(line, QLatin1Char(';')) >= kDataLineSemicolons) {
        m_sink.HandleDataLine(line);
        return;
    }
    if (m_f.ReadSensor1 || m_f.ReadSensor2) {
        SensorBlock(line);
        return;
    }
    if (line.contains(QLatin1String("KVR"))) {
        Identification(line);
        return;
    }
    if (line.contains(QLatin1String("Set"))) return;
    if (m_f.ReadDevice) {
        DeviceBlock(line);
        return;
    }
    if (m_f.ReadData) {
        m_sink.HandleDataLine(line);
        return;
    }
    if (line.contains(kRefusal) || line.contains(kComError)) {
        Refusal();
        return;
    }
    if (CountChar(line, QLatin1Char(';')) >= kStrayDataSemicolons) {
        // A device that goes on streaming (it ignores the stop, or a backlog drains) would
        // get a stop per line, and every send restarts the answer time-out: no wait of the
        // program could end while it streams. One stop per interval still reaches it.
        if (m_lastStrayStop.isValid() && m_lastStrayStop.elapsed() < kStrayStopIntervalMs) return;
        m_lastStrayStop.start();
        m_sink.USB_Send(kStopRecording);
    }
}

void AnswerParser::AnswerArrived()
{
    m_f.WaitForAnswer = false;
    m_sink.StopTransferWatchdog();
}

void AnswerParser::Averaging(const QString& line)
{
    QString s = line;
    CutAt(QStringLiteral("cur. averaging.:"), s);
    DeleteToBlank(s);
    DeleteToBlank(s);
    const int n = StrToInt(TextBeforeBlank(s));
    m_kvr.Averaging = IntToStr(n);
    m_sink.ShowAveraging(AveragingItemIndex(n));
}

void AnswerParser::Presence(int sensor, const QString& line)
{
    Sensor& s = sensor == 1 ? m_kvr.Sensor1 : m_kvr.Sensor2;
    bool& readThis = sensor == 1 ? m_f.ReadSensor1 : m_f.ReadSensor2;
    bool& readOther = sensor == 1 ? m_f.ReadSensor2 : m_f.ReadSensor1;

    QString rest = line;
    CutAt(sensor == 1 ? QStringLiteral("Sensor 1:") : QStringLiteral("Sensor 2:"), rest);
    DeleteToBlank(rest);
    DeleteToBlank(rest);

    if (rest.left(13) == QLatin1String("not connected")) {
        ResetSensor(s);
        m_sink.ShowSensorControls(sensor, false);
        readThis = false;
        m_sink.ShowChannelTabs(sensor, false);
        m_sink.SetSumAxisVisible(sensor, false);
        if (sensor == 1 && m_kvr.Sensor2.connected) m_sink.SetSumAxis2Pos(0);
        if (!m_kvr.Sensor1.connected && !m_kvr.Sensor2.connected) {
            // Hiding the recording entry alone would leave the device streaming into a
            // recording that nothing can stop any more.
            if (MeasurementOpen != 0 || m_f.ReadData) m_sink.EndRecordingWithoutSensor();
            m_sink.ShowRecordingControls(false);
            MeasurementOpen = 0;
        }
        m_sink.UpdateInspector();
        return;
    }
    // An earlier head's values stay until the new answer's keys overwrite them.
    s.connected = true;
    m_sink.ShowSensorControls(sensor, true);
    readThis = true;
    readOther = false;
    m_f.InfoReadSensor = sensor;
    m_sink.ShowRecordingControls(true);
}

void AnswerParser::SensorBlock(const QString& line)
{
    const int sensor = m_f.ReadSensor1 ? 1 : 2;
    Sensor& s = sensor == 1 ? m_kvr.Sensor1 : m_kvr.Sensor2;

    auto has = [&](const QString& key) { return line.contains(key); };

    if (const QString key = QStringLiteral("Calibration date;"); has(key)) {
        s.CalibDate = BlankFree(After(line, key));
        return;
    }
    if (const QString key = QStringLiteral("Number of Channels;"); has(key)) {
        ChannelCount(sensor, s, line, BlankFree(After(line, key)));
        return;
    }
    if (const QString key = QStringLiteral("Serial number;"); has(key)) {
        s.Serialnumber = BlankFree(After(line, key));
        return;
    }
    if (const QString key = QStringLiteral("Type;"); line.startsWith(key)) {
        s.TypNumber[0] = BlankFree(After(line, key));
        return;
    }
    for (int k = 1; k <= 4; ++k) {
        const QString key = IntToStr(k) + QStringLiteral("; Type;");
        if (has(key)) {
            s.TypNumber[k] = BlankFree(After(line, key));
            return;
        }
    }
    if (const QString key = QStringLiteral("Wavelength range;"); line.startsWith(key)) {
        s.Wavelenght[0] = After(line, key);
        return;
    }
    for (int k = 1; k <= 4; ++k) {
        const QString key = IntToStr(k) + QStringLiteral("; Wavelength range;");
        if (has(key)) {
            s.Wavelenght[k] = After(line, key);
            return;
        }
    }
    if (const QString key = QStringLiteral("Measuring range;"); line.startsWith(key)) {
        s.Messbereich[0] = After(line, key);
        // A head whose range has a unit starting with '-' reports no sum value.
        QString unit = s.Messbereich[0];
        DeleteToBlank(unit);
        s.ShowSum = !(!unit.isEmpty() && unit.startsWith(QLatin1Char('-')));
        if (!s.ShowSum) m_sink.SetSumAxisVisible(sensor, false);
        return;
    }
    for (int k = 1; k <= 4; ++k) {
        const QString key = IntToStr(k) + QStringLiteral("; Measuring range;");
        if (has(key)) {
            s.Messbereich[k] = After(line, key);
            return;
        }
    }
    if (const QString key = QStringLiteral("Unit;"); has(key)) {
        UnitLine(sensor, s, BlankFree(After(line, key)));
        return;
    }
    if (const QString key = QStringLiteral("Sensor type;"); has(key)) {
        // "<n>fach, <type name>, <family>": the type name is the middle part.
        QString v = After(line, key);
        DeleteToChar(QLatin1Char(','), v);
        v = BlankFree(v);
        s.SensorTyp[0] = TextBeforeChar(QLatin1Char(','), v);
        return;
    }
    if (has(QStringLiteral("Sensor 1 END"))) {
        m_f.ReadSensor1 = false;
        m_sink.RefreshInspectors();
        return;
    }
    if (has(QStringLiteral("Sensor 2 END"))) {
        m_f.ReadSensor2 = false;
        m_sink.RefreshInspectors();
        return;
    }
    // Any other line is dropped while the sensor answer is open.
}

void AnswerParser::ChannelCount(int sensor, Sensor& s, const QString& line, const QString& value)
{
    const int n = StrToInt(value);
    // The records hold four channels per head: a count outside 1..4 is refused and the
    // previous count kept, so no channel slot past the arrays is ever touched.
    if (!ValidChannelCount(n)) {
        m_sink.Log(QStringLiteral("Not understood (channel count must be 1 to 4): ") + line);
        return;
    }
    s.NumberOfChannels = n;
    for (QString& k : s.Kanalnummer) k.clear();
    if (n > 1) {
        m_sink.ShowChannelTabs(sensor, true);
        m_sink.ShowSetupChannels(sensor, n);
    } else {
        m_sink.ShowChannelTabs(sensor, false);
    }
}

void AnswerParser::UnitLine(int sensor, Sensor& s, const QString& u)
{
    s.SensorEinheit = u;
    s.Einheit[0] = u;

    UnitFamily family = UnitFamily::None;
    for (const UnitRow& row : kUnits) {
        if (u == QStringView(row.text)) {
            m_sink.SetUnitButton(sensor, row.button);
            family = row.family;
            break;
        }
    }
    AnswerArrived();

    if (family == UnitFamily::Lux) {
        m_sink.SetUnitCaption(sensor, 2, QStringLiteral("lx"));
        m_sink.SetUnitCaption(sensor, 1, QStringLiteral("klx"));
        m_sink.SetUnitCaption(sensor, 0, QStringLiteral("Mlx"));
    } else if (family == UnitFamily::Irradiance) {
        m_sink.SetUnitCaption(sensor, 2, QStringLiteral(u"mW/cm\u00B2"));
        m_sink.SetUnitCaption(sensor, 1, MiddleIrradianceCaption(m_f.KVR_Firm));
        m_sink.SetUnitCaption(sensor, 0, QStringLiteral(u"W/m\u00B2"));
    }

    m_sink.SetSumAxisCaption(sensor, s.Einheit[0]);
    m_sink.SetSumAxisVisible(sensor, true);
    if (sensor == 1) {
        if (m_kvr.Sensor2.ShowSum) m_sink.SetSumAxis2Pos(52);
    } else {
        m_sink.SetSumAxis2Pos(m_kvr.Sensor1.ShowSum ? 52 : 0);
    }
    m_sink.ShowChannelChartAxis(sensor, s.Einheit[0]);
    m_f.InfoReadSensor = 0;
}

void AnswerParser::Identification(const QString& line)
{
    QString s = line;
    CutAt(QStringLiteral("KVR"), s);
    if (m_f.TestComPort) {
        m_f.ComAnswer = true;
    } else {
        m_f.ReadDevice = true;
        QString text = s;
        DeleteToBlank(text);
        m_kvr.TextZeile = text;
        m_sink.ShowDeviceControls();
    }
    AnswerArrived();
}

void AnswerParser::DeviceBlock(const QString& line)
{
    // Cuts at each key of the row that the line holds, in the row's order; false when it
    // holds none of them.
    auto cutRow = [&line](std::initializer_list<const char*> keys, QString& out) {
        bool any = false;
        out = line;
        for (const char* k : keys) {
            const QString key = QString::fromLatin1(k);
            if (out.contains(key)) {
                CutAt(key, out);
                any = true;
            }
        }
        return any;
    };

    QString v;
    if (cutRow({"Firmware:"}, v)) {
        DeleteToBlank(v);
        m_kvr.Firmware = v;
        QString num = v.left(3);
        num.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
        m_f.KVR_Firm = StrToFloat(num);
        if (m_f.KVR_Firm < kMicroUnitFirmware) {
            m_sink.SetUnitCaption(1, 1, MiddleIrradianceCaption(m_f.KVR_Firm));
            m_sink.SetUnitCaption(2, 1, MiddleIrradianceCaption(m_f.KVR_Firm));
        }
        return;
    }
    if (cutRow({"Serien N.:", "Serien Nr.:", "Serial N.:"}, v)) {
        DeleteToBlank(v);
        DeleteToBlank(v);
        m_kvr.Serialnumber = v;
        m_sink.ShowSerialNumber(v);
        return;
    }
    if (cutRow({"Type:", "Typ:"}, v)) {
        DeleteToBlank(v);
        m_kvr.Typ = v;
        m_sink.ShowType(v);
        return;
    }
    if (cutRow({"Herst.Dat.", "Manu.Date:"}, v)) {
        DeleteToBlank(v);
        m_kvr.BuildDate = v;
        m_sink.StartTimer2();
        TDateTime d = 0;
        if (TryStrToDate(v, d)) m_sink.ShowBuildDate(d);
        return;
    }
    if (cutRow({"Kunde:", "Customer:"}, v)) {
        DeleteToBlank(v);
        m_kvr.Client = v;
        m_sink.StopTimer2();
        m_sink.StartTimer2();
        m_sink.ShowClient(v);
        return;
    }
    if (cutRow({"Notizen:", "Notes:"}, v)) {
        DeleteToBlank(v);
        m_kvr.Notiz = v;
        m_sink.ShowNotes(v);
        m_f.ReadDevice = false;
        AnswerArrived();
        m_sink.RefreshInspectors();
        m_sink.StopTimer2();
        return;
    }
    // Any other line is dropped while the device answer is open.
}

void AnswerParser::Refusal()
{
    // A refusal that arrives while an earlier one waits out its pause would repeat the same
    // command a second time: the pending repeat already covers it.
    if (m_f.RepeatStr.isEmpty() || m_repeatPending) return;
    {
        FlagGuard pending(m_repeatPending);
        m_sink.Delay(kRepeatDelayMs);
    }
    // What is kept after the pause is what goes out (a send during the pause replaces it).
    QString repeat = m_f.RepeatStr;
    m_f.RepeatStr.clear();
    if (repeat.isEmpty()) return;
    m_sink.WritePort(repeat);
    repeat.remove(QLatin1Char('\r'));
    repeat.remove(QLatin1Char('\n'));
    m_sink.Log(QStringLiteral("Txd Repeat: ") + repeat);
}

void AnswerParser::Timer2Timer()
{
    m_f.ReadDevice = false;
    m_sink.StopTimer2();
}

void AnswerParser::ResetLink()
{
    m_f.ReadSensor1 = false;
    m_f.ReadSensor2 = false;
    m_f.ReadDevice = false;
    m_f.InfoReadSensor = 0;
    m_answerUSB.Clear();
}

} // namespace kvr
