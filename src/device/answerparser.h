#pragma once
// The receive handler of the device link: frames received text into lines, logs each
// line and passes it through one dispatch chain in which the first matching test wins.
// The information answers fill the Device record here; everything that touches widgets,
// timers, the port or the recording goes through ReceiveSink, which the main window
// implements.
#include "lineframer.h"
#include "core/records.h"
#include "core/runtime.h"
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

namespace kvr {

// The link flags the dispatch chain reads and writes. They are shared with the send path
// and the recording, so the owner (the main window) keeps them and the parser works on a
// reference; the names are the main window's field names.
struct ReceiveFlags {
    bool ReadSensor1 = false;   // sensor 1's information lines are being read
    bool ReadSensor2 = false;   // sensor 2's information lines are being read
    bool ReadDevice = false;    // the device information lines are being read
    bool ReadData = false;      // a recording runs: data lines are expected
    int InfoReadSensor = 0;     // 1 or 2 while a sensor answer is read, 0 after its unit line
    bool TestComPort = false;   // a port is being identified: the identification line only sets ComAnswer
    bool ComAnswer = false;     // the port under test answered
    bool WaitForAnswer = false; // the answer wait of the send path
    double KVR_Firm = 0;        // firmware version as a number
    QString RepeatStr;          // the last command, kept for one repeat after a refusal
};

// Everything the answers do outside the records. Sensor numbers are 1 or 2. Unit indices
// are the device's unit numbers and name the buttons: 2 = CHs_UNIT2 / CHs_Unit2 ("mW/cm²"),
// 1 = CHs_Unit1 ("µW/cm²"), 0 = CHs_Unit0 ("W/m²"); a unit call always covers the button
// in the sensor's setup group and its copy on the sensor's control sheet.
class ReceiveSink {
public:
    virtual ~ReceiveSink() = default;

    // ---- console and messages
    // Adds a line to USBDataMemo and scrolls it into view.
    virtual void Log(const QString& line) = 0;
    // A number in an answer did not convert; shown after the receive event's lines are done.
    virtual void ShowError(const QString& message) = 0;

    // ---- link
    virtual bool USB_Send(const QString& s) = 0;
    // Writes straight to the port: no answer wait, no repeat buffer, no "Txd: " line.
    virtual void WritePort(const QString& s) = 0;
    // Pause that keeps the event loop running (receive events may run nested inside).
    virtual void Delay(unsigned ms) = 0;
    // The answer arrived: stop TransferWatchdog (the parser clears WaitForAnswer itself).
    virtual void StopTransferWatchdog() = 0;
    // Timer2, the time-out of the device information: (re)start for 1000 ms from now / stop.
    virtual void StartTimer2() = 0;
    virtual void StopTimer2() = 0;

    // ---- recording branches
    virtual void HandleRecordingHeader(const QString& line) = 0;
    virtual void HandleDataLine(const QString& line) = 0;

    // ---- inspectors
    virtual void RefreshInspectors() = 0; // the four rebuilds
    virtual void UpdateInspector() = 0;   // KVRInspector only

    // ---- controls (setting them sends no command)
    // Selects MittelungComboBox's item; -1 keeps the selection (and re-shows the selected item).
    virtual void ShowAveraging(int itemIndex) = 0;
    // ControlPageControl shown with the tab of Both_ControlSheet.
    virtual void ShowDeviceControls() = 0;
    // CHsSetupGroup and the tab of CHs_ControlSheet.
    virtual void ShowSensorControls(int sensor, bool visible) = 0;
    // The tabs Multi<s> and MultiTable<s>.
    virtual void ShowChannelTabs(int sensor, bool visible) = 0;
    // Settings dialog: Graph<s>GroupBox and Multi<s>_Color[i], Multi<s>_CheckBox[i] for
    // i = 1..count are shown (nothing is hidden there).
    virtual void ShowSetupChannels(int sensor, int count) = 0;
    // ToggleSwitch2 and TransferAction: shown and armed (image 13, "Recording is",
    // TransferActionExecute), or hidden and disarmed.
    virtual void ShowRecordingControls(bool visible) = 0;
    // The last sensor is gone while a recording runs: the recording ends as the recording
    // entry's stop ends it (the stop line goes to the device, the rows stay and can be saved).
    virtual void EndRecordingWithoutSensor() {}
    // Presses the unit button (both sets); no command is sent.
    virtual void SetUnitButton(int sensor, int unit) = 0;
    // Captions the unit button (both sets).
    virtual void SetUnitCaption(int sensor, int unit, const QString& caption) = 0;

    // ---- factory tab fields filled by the device information
    virtual void ShowSerialNumber(const QString& text) = 0; // SerialNumber
    virtual void ShowType(const QString& text) = 0;         // TypeEdit
    virtual void ShowBuildDate(TDateTime date) = 0;         // BuildDate picker, valid dates only
    virtual void ShowClient(const QString& text) = 0;       // ClientEdit1
    virtual void ShowNotes(const QString& text) = 0;        // NotizEdit

    // ---- chart hooks
    // RChart1's sum axis of the sensor (Scale1Y for 1, Scale2Y for 2).
    virtual void SetSumAxisVisible(int sensor, bool visible) = 0;
    virtual void SetSumAxisCaption(int sensor, const QString& caption) = 0;
    // RChart1.Scale2Y.ScalePos.
    virtual void SetSumAxis2Pos(int pos) = 0;
    // MultiChart<s>.Scale1Y gets the caption and is shown.
    virtual void ShowChannelChartAxis(int sensor, const QString& caption) = 0;
};

// Timer2's interval: the device information ends this long after its date or customer line.
constexpr int kTimer2IntervalMs = 1000;
// The pause before a refused command is sent again.
constexpr unsigned kRepeatDelayMs = 500;
// Stray data lines get at most one stop command per this interval.
constexpr int kStrayStopIntervalMs = 500;
// The answer waits of the switch-off lines (at the close, at power-off) end by this time
// whatever the device sends; the lines left then go out without waiting, in their order.
constexpr int kSwitchOffBudgetMs = 1500;

// Item of MittelungComboBox for the device's averaging count, -1 when the list has none.
int AveragingItemIndex(int count);

class AnswerParser {
public:
    AnswerParser(Device& kvr, ReceiveFlags& flags, ReceiveSink& sink);

    // The receive event: appends the received characters to the buffer and handles every
    // complete line in order. Nothing is thrown: a number that does not convert ends only
    // its own line, the remaining lines are still handled, and the messages are shown
    // once the outermost run has finished its lines.
    void Receive(const QString& received);
    // One line through the dispatch chain. Throws EConvertError for a malformed number.
    void Dispatch(const QString& line);
    // Timer2's handler: the device information has timed out.
    void Timer2Timer();
    // A port was opened or a probe starts: an answer cut off earlier must not block the link.
    void ResetLink();

    LineFramer& AnswerUSB() { return m_answerUSB; }
    const LineFramer& AnswerUSB() const { return m_answerUSB; }

private:
    void Averaging(const QString& line);
    void Presence(int sensor, const QString& line);
    void SensorBlock(const QString& line);
    void ChannelCount(int sensor, Sensor& s, const QString& line, const QString& value);
    void UnitLine(int sensor, Sensor& s, const QString& value);
    void Identification(const QString& line);
    void DeviceBlock(const QString& line);
    void Refusal();
    void AnswerArrived();
    void NoteOverflows();

    Device& m_kvr;
    ReceiveFlags& m_f;
    ReceiveSink& m_sink;
    LineFramer m_answerUSB;
    int m_depth = 0;
    bool m_repeatPending = false;
    QElapsedTimer m_lastStrayStop;
    QStringList m_errors;
};

} // namespace kvr
