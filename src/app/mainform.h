#pragma once
// The main window. Its fields are the program's shared state; its methods are thin glue
// between the libraries (link, parsing, charts, files) and the widgets.
#include "core/globals.h"
#include "core/records.h"
#include "core/runtime.h"
#include "core/texttable.h"
#include "device/answerparser.h"
#include "device/recording.h"
#include "display/consoleview.h"
#include "display/livecharts.h"
#include "display/rowvalues.h"
#include "files/datafile_reader.h"
#include "files/datafile_writer.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <vector>

class QAbstractButton;
class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLCDNumber;
class QLineEdit;
class QPlainTextEdit;
class QPropertyAnimation;
class QSpinBox;
class QTabWidget;
class QTableView;
class QToolButton;
class QPushButton;
class QRadioButton;
class QButtonGroup;
class QVBoxLayout;
class QWidget;

namespace kvr {

class ComPort;
class ToggleSwitch;
class ActivityIndicator;
class SideMenu;
class ReportListView;
class RChart;
class Inspector;
class LiveGrid;
class SaveDialogs;
struct ReportTemplate;
class ReportTargets;
class OpenDialogs;
using LiveGridWidget = LiveGrid;

// A side-menu entry: an action whose image, caption and handler are set at run time.
struct MenuAction {
    QAction* action = nullptr;
    int imageIndex = -1;
    std::function<void()> handler;
};

class TMainForm : public QMainWindow, public ReceiveFlags, public ChartBook, private ReceiveSink {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---------------------------------------------------------------- shared state
    // chart bookkeeping (counters, start times, previous values) comes with ChartBook
    QChar Decimal;
    Device KVR;
    // link flags (the receive flags ReadSensor1/2, ReadDevice, ReadData, InfoReadSensor, TestComPort,
    // ComAnswer, WaitForAnswer, KVR_Firm and RepeatStr come with ReceiveFlags)
    bool HasHeader1 = false, HasHeader2 = false;
    int DataLinesInRecording = 0;
    bool MisfitLineReported = false;
    // The heads that gave the tables' rows during the last recording, for the saved file.
    RecordedHeads SeriesHeads;
    bool NoDeviceFound = false;
    bool DeviceConnected = false;
    bool ComException = false;
    bool TransferStartActive = false;
    bool PowerOn = false;
    bool FormClosing = false;
    bool b_PortRemoved = false;
    int CH1_TEMP_COLUMN = 0, CH2_TEMP_COLUMN = 0;
    bool DoNotRepeat = false;
    bool TransferWatchdogFlag = false;

    // ---------------------------------------------------------------- frame
    QWidget* Panel1 = nullptr;
    QToolButton* imgMenu = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* VersionString = nullptr;
    QLabel* Image1 = nullptr;
    SideMenu* SV = nullptr;
    QWidget* catMenuItems = nullptr;
    QList<QToolButton*> menuButtons; // the entries of catMenuItems, top to bottom
    QComboBox* RibbonComboBox1 = nullptr;
    ActivityIndicator* ActivityIndicator1 = nullptr;
    ToggleSwitch* ToggleSwitch2 = nullptr;
    QWidget* Panel2 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget *Graph = nullptr, *Multi1 = nullptr, *Multi2 = nullptr, *AdChannelSheet = nullptr, *Table = nullptr,
            *MultiTable1 = nullptr, *MultiTable2 = nullptr, *Transfer = nullptr, *QPN = nullptr;
    QTabWidget* ControlPageControl = nullptr;
    QWidget *Both_ControlSheet = nullptr, *CH1_ControlSheet = nullptr, *CH2_ControlSheet = nullptr;
    QWidget* CH1SetupGroup = nullptr;
    QWidget* CH2SetupGroup = nullptr;
    QWidget* GroupBox1 = nullptr;

    // measuring option controls: the control pages of the sum sheet and the sensors' setup groups
    QComboBox* MittelungComboBox = nullptr;
    ToggleSwitch *ResetBothToggleSwitch = nullptr, *DoseBothToggleSwitch = nullptr, *ResetDoseSwitch = nullptr;
    ToggleSwitch *Offset1ToggleSwitch1_1 = nullptr, *ToggleSwitch4 = nullptr, *CH1_Dose_1 = nullptr,
                 *ToggleSwitch6 = nullptr;
    QRadioButton *CH1_Unit2_1 = nullptr, *CH1_Unit1_1 = nullptr, *CH1_Unit0_1 = nullptr;
    ToggleSwitch *Offset1ToggleSwitch1 = nullptr, *CH1_ResetMinMax = nullptr, *CH1_Dose = nullptr,
                 *CH1_DoseReset = nullptr;
    QRadioButton *CH1_UNIT2 = nullptr, *CH1_Unit1 = nullptr, *CH1_Unit0 = nullptr;
    ToggleSwitch *Offset2Switch_1 = nullptr, *ToggleSwitch8 = nullptr, *CH2_Dose_1 = nullptr,
                 *ToggleSwitch10 = nullptr;
    QRadioButton *CH2_Unit2_1 = nullptr, *CH2_Unit1_1 = nullptr, *CH2_Unit0_1 = nullptr;
    ToggleSwitch *Offset2Switch = nullptr, *CH2_ResetMinMax = nullptr, *CH2_Dose = nullptr,
                 *CH2_DoseReset = nullptr;
    QRadioButton *CH2_Unit2 = nullptr, *CH2_Unit1 = nullptr, *CH2_Unit0 = nullptr;
    // The captions of the unit buttons, as the device's unit answer may change them.
    QList<QRadioButton*> UnitButtons() const;
    QLCDNumber* ZeitDisplay = nullptr;
    // Chart and inspector places; the chart and inspector widgets sit inside them.
    QWidget *RChart1Box = nullptr, *MultiChart1Box = nullptr, *MultiChart2Box = nullptr,
            *ChannelRChartBox = nullptr;
    QWidget *KVRInspectorBox = nullptr, *Multi_1_InspBox = nullptr, *Multi_2_InspBox = nullptr,
            *AllChannelInspBox = nullptr, *LiveGridBox = nullptr;
    Inspector *KVRInspector = nullptr, *Multi_1_Insp = nullptr, *Multi_2_Insp = nullptr, *AllChannelInsp = nullptr;
    LiveGridWidget* LiveGrid = nullptr;

    // The charts: each model is the chart's state, the widget on its sheet only shows it.
    LiveCharts Charts;
    RChart *RChart1 = nullptr, *MultiChart1 = nullptr, *MultiChart2 = nullptr, *ChannelRChart = nullptr;
    ChartOptions CurrentChartOptions() const;
    void buildCharts();

    // result tables
    TextTable* RL = nullptr;
    TextTable* MultiRL1 = nullptr;
    TextTable* MultiRL2 = nullptr;
    ReportListView* RLView = nullptr;
    ReportListView* MultiRL1View = nullptr;
    ReportListView* MultiRL2View = nullptr;
    // The tables' parsed dates, times and values, kept current by the tables' own signals.
    RowValueStore* RowValues = nullptr;

    // service console and factory tab
    ConsoleView* USBDataMemo = nullptr;
    QLineEdit* ClientEdit1 = nullptr;
    QDateEdit* BuildDate = nullptr;
    QSpinBox* SerialNumber = nullptr;
    QComboBox* TypeComboBox = nullptr;
    QLineEdit* TypeEdit = nullptr;
    QLineEdit* NotizEdit = nullptr;
    class DirectoryEdit* JvDirectoryEdit1 = nullptr; // the data directory ("Ini-Path")
    // console buttons, then the factory tab's buttons
    QPushButton *ClearBtn = nullptr, *TestButton = nullptr, *HelpButton = nullptr, *Button1 = nullptr,
                *InfoDeviceButton = nullptr, *InfoSens1 = nullptr, *InfoSens2 = nullptr, *JvBitBtn1 = nullptr;
    QPushButton *TransferButton = nullptr, *Free = nullptr, *Button2 = nullptr;
    void buildServiceControls();
    void ClearBtnClick();
    // A console button's raw line: sent without an answer wait, the console shows the answer.
    void ConsoleButtonClick(const QString& line);
    void TypeComboBoxChange();
    // The type list's item, -1 when the text (the list is editable) names none of them.
    int SelectedTypeIndex() const;
    void FreeClick();
    void TransferButtonClick();
    bool SaveSeriennummer();
    void Button2Click();
    // The closing token of the identity lines, from the build configuration.
    static QString IdentityToken();

    // actions
    MenuAction PowerAction, TransferAction, OpenAction1, SaveAction1, PrintAction1, ReportAction1, PortAction1,
        SetupAction, ResetZoom, GermanAction1, EnglishAction1;

    // timers
    QTimer TransferWatchdog, ConnectTimer, Timer1, Timer2;

    ComPort* comPort = nullptr;

    // ---------------------------------------------------------------- shell
    void FormCreate();
    void PostCreate();
    void FormClose();
    void ArmAction(MenuAction& a, int imageIndex, const QString& caption, std::function<void()> handler);
    void DisarmAction(MenuAction& a);
    static QString GetVersionString();
    void imgMenuClick();
    void PortAction1Execute();
    void SVOpening();
    void SVOpened();
    void SVClosed();
    void Image1Click();
    // Appends a line to the console and keeps the newest line in view.
    void MemoAdd(const QString& line);
    static constexpr int kMemoLines = 10000, kMemoSlack = 1000;
    void WriteSettingsOnClose();
    void setShellControlsVisible(bool on);

    // ---------------------------------------------------------------- send path
    void WaitAnswer(); // the answer wait
    void TransferWatchdogTimer();
    int ProbeDevice(int tries, bool noRepeat);
    void RefreshPortList();
    QStringList currentPortList() const;
    void selectPort(const QString& name);

    // ---------------------------------------------------------------- measuring options
    void buildControls();
    void MittelungComboBoxChange();
    void SensorUnitClick(int sensor, int unit);
    void OffsetClick(int sensor);
    void CopyToTwin(ToggleSwitch* copy, ToggleSwitch* twin);
    void SensorDoseClick(int sensor);
    void DoseBothToggleSwitchClick();
    void ResetBothToggleSwitchClick();
    void ResetDoseSwitchClick();
    void SensorResetMinMaxClick(int sensor, ToggleSwitch* clicked);
    void SensorDoseResetClick(int sensor, ToggleSwitch* clicked);
    // Empties the live grid's dose cell of a sensor (row 1 or 2).
    void ClearLiveGridDose(int sensor);
    void SendSelected(const QString& selector, unsigned pause, const QString& line);
    // Binds a switch's handler: it runs on every change of state, by a click or from code.
    void onSwitch(ToggleSwitch* t, std::function<void()> handler);

    // ---------------------------------------------------------------- connection
    enum class ConnectVariant { StartUp, Delayed, PowerOn };
    void ConnectDevice(ConnectVariant v);
    void HideDeviceControls();
    void RibbonComboBox1Click();
    void RibbonComboBox1Enter();
    void WMDEVICECHANGE(int event, int devType, const QString& name);
    void ConnectTimerTimer();
    bool ProbePort(const QString& port, bool setPortName); // the 5-try probe of one port
    // A probed port answered: stop any recording and take the device on, switched on.
    void TakeAnsweringDevice(const QString& port);
    // The port that last answered: what the settings file keeps, whatever was tried since.
    QString AnsweredPortName;
    // The start-up read found a settings path it cannot use, and told the user so.
    bool SettingsUnusableAtStart = false;
    // Hooks filled by the settings, chart and inspector parts.
    void ReadSettingsOnStart();
    void SetFirstChartWindows();
    bool SetTimeOption() const;
    void ClearInspectors();
    void HideLiveGridSensorRows();
    void SetChartMouseModes(bool zoom);
    bool m_inException = false;

    // ---------------------------------------------------------------- handlers of later parts
    // ---- settings
    // The settings dialog, created right after the window's own creation steps and living as
    // long as the window. (Elaborated names keep this header free of the settings headers.)
    class TSetupForm* SetupForm = nullptr;
    void CreateSetupForm();
    // A display-mode switch of the dialog changed: that chart starts afresh.
    void SetupDisplayModeChanged(int chart);
    // The redraw from the tables, built with the data-file reader.
    void ShowFile();
    // Dose, minimum and maximum over the sum chart's visible window into the sensor records,
    // the inspectors and the live grid's dose column.
    void Integral();
    // The data-directory edit's handlers.
    void JvDirectoryEdit1AfterDialog(const QString& name, bool accepted);
    void JvDirectoryEdit1Exit();
    // ---- recording
    // The recording's road from the device to the tables and on to a data file; the library
    // decides, these members show it on the window and keep the chart bookkeeping.
    RecordingFlags CurrentRecordingFlags() const;
    void StoreRecordingFlags(const RecordingFlags& flags);
    RecordingTables CurrentRecordingTables();
    // The settings dialog's colour boxes and AddChannels, as the header reads them.
    HeaderOptions RecordingHeaderOptions() const;
    DataFileSource RecordingSource() const;
    void KVR_CSV_SaveClick();
    // The device went off or the link ended: a running recording ends here as a stop ends it,
    // and rows the tables hold stay savable, printable and reportable.
    void EndRecordingOnLinkEnd();
    void KeepRecordedDataSavable();
    // The questions of Save and Save As; null: the program's own dialogs.
    SaveDialogs* SaveQuestions = nullptr;
    // Hooks for the charts and the settings dialog.
    void ApplyHeaderScales(const HeaderResult& r);
    void SetAddChannelsEnabled(bool enabled);
    void FirstSampleCharts();
    void UpdateLiveCharts();

    void PowerActionExecute();
    void TransferActionExecute();
    // The recording entry's stop branch; TransferActionExecute's guard is the caller's.
    void StopRecording();
    void KVR_CSV_OpenClick();
    // Reads a data file onto the window; false (with a message) when it was refused, in
    // which case nothing has changed. The question of Open; null: the program's dialog.
    bool LoadFile(const QString& Dateiname);
    // What the reader of the file last loaded left out or found cut, for Open's warning.
    DataFileNotes OpenedFileNotes;
    OpenDialogs* OpenQuestions = nullptr;
    // The tables hold rows of a recording that no save has written yet: Open asks before it
    // replaces them.
    bool RecordingNotSaved = false;
    void Save_KVRClick();
    void PrintAction1Execute();
    void ReportAction1Execute();
    // ---- report and table copy
    // What Bericht does with the report, its Funktion.
    enum ReportFunction : int {
        ReportPrint = 0,    // on the default printer
        ReportPreview = 1,  // nothing: this program has no preview window
        ReportPdfAsk = 2,   // to a PDF file the user picks
        ReportPdfBeside = 3 // to Dateiname with the extension ".pdf", never over an existing file
    };
    void Bericht(int Funktion, const QString& Dateiname);
    // The report's value callback; false for a name that is no report variable.
    bool frxReport1GetValue(const QString& VarName, QString& Value) const;
    // The layout keeps its pictures and visibilities from one report to the next.
    std::shared_ptr<ReportTemplate> frxReport1;
    // The file dialog and printer of the report; null: the program's own.
    ReportTargets* ReportOutput = nullptr;
    void Copy1Click();
    void Copy2Click();
    void Copy3Click();
    void SetupActionExecute();
    void ResetZoomExecute();
    // ---- pan, zoom and cursor read-out of the four charts (bound by BindChartHandlers)
    void RChart1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint P);
    void RChart1MouseMoveInChart(bool InChart, Qt::KeyboardModifiers Shift, double X, double Y);
    void RChart1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint P);
    void RChart1ZoomPan(QObject* Sender);
    void RChart1MouseLeave();
    void MultiChart1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint P);
    void MultiChart1MouseMoveInChart(bool InChart, Qt::KeyboardModifiers Shift, double X, double Y);
    void MultiChart1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint P);
    void MultiChart1ZoomPan(QObject* Sender);
    void MultiChart2MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint P);
    void MultiChart2MouseMoveInChart(bool InChart, Qt::KeyboardModifiers Shift, double X, double Y);
    void MultiChart2MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint P);
    void MultiChart2ZoomPan(QObject* Sender);
    void ChannelRChartMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint P);
    void ChannelRChartMouseMoveInChart(bool InChart, Qt::KeyboardModifiers Shift, double X, double Y);
    void ChannelRChartMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint P);
    void ChannelRChartZoomPan(QObject* Sender);
    void BindChartHandlers();
    // Attaches (true) or detaches the mouse-down, mouse-up and move handlers of the charts.
    void AttachChartMouseHandlers(bool on);
    // The cursor row: the first row not earlier than t (whole seconds), or the row after the last.
    int CursorRow(TDateTime t) const;
    void ComPortRxChar(int count);
    AnswerParser Parser{KVR, *this, *this};
    void Timer2Timer();
    void PageControl1Resize();
    // The answer parser's view of the main window.
    void Log(const QString& line) override { MemoAdd(line); }
    void ShowError(const QString& message) override;
    bool USB_Send(const QString& s) override;
    void WritePort(const QString& s) override;
    void Delay(unsigned ms) override { kvr::Delay(ms); }
    void StopTransferWatchdog() override { TransferWatchdog.stop(); }
    void StartTimer2() override { Timer2.start(); }
    void StopTimer2() override { Timer2.stop(); }
    void HandleRecordingHeader(const QString& line) override;
    void HandleDataLine(const QString& line) override;
    void RefreshInspectors() override;
    void UpdateInspector() override;
    void Multi1UpdateInspector();
    void Multi2UpdateInspector();
    void Update_AllChannel_Insp();
    // The four inspectors show their bound fields' current values, rows unchanged.
    void RefreshInspectorValues();
    void ShowAveraging(int itemIndex) override;
    void ShowDeviceControls() override;
    void ShowSensorControls(int sensor, bool visible) override;
    void ShowChannelTabs(int sensor, bool visible) override;
    void ShowSetupChannels(int sensor, int count) override;
    void ShowRecordingControls(bool visible) override;
    void EndRecordingWithoutSensor() override;
    void SetUnitButton(int sensor, int unit) override;
    void SetUnitCaption(int sensor, int unit, const QString& caption) override;
    void ShowSerialNumber(const QString& text) override;
    void ShowType(const QString& text) override;
    void ShowBuildDate(TDateTime date) override;
    void ShowClient(const QString& text) override;
    void ShowNotes(const QString& text) override;
    void SetSumAxisVisible(int sensor, bool visible) override;
    void SetSumAxisCaption(int sensor, const QString& caption) override;
    void SetSumAxis2Pos(int pos) override;
    void ShowChannelChartAxis(int sensor, const QString& caption) override;
    void ComPortError(const QString& what);
    void ComPortException(const QString& message, int code);

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildFrame();
    void buildSideMenu();
    void buildPages();
    void buildInspectors();
    QWidget* buildServicePage();
    QWidget* buildFactoryPage();
    void makeAction(MenuAction& a, const QString& caption, int image);
    void closedPortSearch(const QString& s);
    bool m_searching = false;
    void chartMouseDown(int chart, Qt::MouseButton button, QPoint p);
    void chartMouseUp(int chart, Qt::MouseButton button, QObject* sender);
    void chartMouseMove(int chart, bool inChart, double x, double y);
    void chartZoomPan(int chart, QObject* sender);
    RChart* chartWidget(int chart) const;
    std::vector<QMetaObject::Connection> m_chartMouseLinks;
    // A sensor's channel values at a cursor row, by channel; false: no number there.
    std::function<bool(int, double&)> CursorCells(int sensor, int row) const;
    bool m_closeHandled = false;

    // Held while a power, recording or start-up connect sequence runs: each waits with events
    // running, and a press of the power or the recording entry inside those waits must do
    // nothing. Only the guard that raised the flag lowers it, so an inner sequence never frees
    // the entries under the one that still runs.
    class SequenceGuard {
    public:
        explicit SequenceGuard(TMainForm& f) : m_active(f.TransferStartActive), m_holds(!m_active)
        {
            m_active = true;
        }
        ~SequenceGuard()
        {
            if (m_holds) m_active = false;
        }
        SequenceGuard(const SequenceGuard&) = delete;
        SequenceGuard& operator=(const SequenceGuard&) = delete;
        // False when another sequence was already running.
        bool Holds() const { return m_holds; }

    private:
        bool& m_active;
        const bool m_holds;
    };
};

extern TMainForm* MainForm;

// The picture for an image index of the icon list; a null icon for -1.
QIcon MenuIcon(int imageIndex);
// The program's own window icon, so its window can be told apart in a task bar.
QIcon AppIcon();

} // namespace kvr
