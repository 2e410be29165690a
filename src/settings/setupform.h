#pragma once
// The modal "Setup" dialog. Its controls are the one store of the display settings: every
// part of the program reads them directly when it needs a setting, also while the dialog is
// open (the modal loop keeps handling data lines), so there is no copy and no "applied" state.
// OK keeps what the user changed; Cancel puts the snapshot taken before the dialog back
// (see RunSetupDialog in setupini.h).
//
// The dialog knows no window of the application. Where one of its handlers has to act on the
// main window it emits a signal that the main window connects:
//
//   displayModeChanged(int chart)   A display-mode switch changed state, by the user or by
//                                   code (a settings read). The main window removes every drawn
//                                   item of that chart (all layers) and zeroes its bookkeeping:
//                                     SumChart:     RChart1;       DataCnt, StartTime, Save1
//                                     ChannelChart: ChannelRChart; DataCnt1, StartTimeChanne,
//                                                                  SaveChannel[1..4]
//                                     Multi1Chart:  MultiChart1;   DataCnt1, StartTime1,
//                                                                  SaveMulti1[1..4]
//                                     Multi2Chart:  MultiChart2;   DataCnt2, StartTime2,
//                                                                  SaveMulti2[1..4]
//                                   It touches neither Save2, TempSave1, TempSave2 nor the
//                                   Sensor records. The mode label, the range label and the
//                                   display-time field are switched by the dialog itself, after
//                                   the signal.
#include "core/colors.h"
#include "display/toggleswitch.h"
#include "settings/setupwidgets.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace kvr {

class TSetupForm : public QDialog {
    Q_OBJECT
public:
    enum Chart { SumChart = 0, ChannelChart = 1, Multi1Chart = 2, Multi2Chart = 3 };

    explicit TSetupForm(QWidget* parent = nullptr);

    // ---- window
    QPushButton* BitBtn1 = nullptr; // "OK"
    QPushButton* BitBtn2 = nullptr; // "Cancel"
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr; // "Axis Options"
    QWidget* General = nullptr;   // "General"

    // ---- "Sum graph"
    QGroupBox* GroupBox5 = nullptr;
    ToggleSwitch* CH1_AutoRangeSwitch = nullptr;
    NumIO* CH1_minRangeIO = nullptr;
    NumIO* CH1_maxRangeIO = nullptr;
    ToggleSwitch* CH2_AutoRangeSwitch = nullptr;
    NumIO* CH2_minRangeIO = nullptr;
    NumIO* CH2_maxRangeIO = nullptr;
    ToggleSwitch* DisplayModeSwitch = nullptr;
    QLabel* ModelLabel = nullptr;
    QLabel* RunnLabel2 = nullptr;
    TimeSpinEdit* DisplayTimeNumIO = nullptr;

    // ---- combined-channel chart; AddChannels sits on the group's caption line but is not
    // inside the group, so disabling the group never disables the box that re-enables it.
    QGroupBox* ChannelGroupBox = nullptr;
    QCheckBox* AddChannels = nullptr;
    ToggleSwitch* Channel_AutoRangeSwitch = nullptr;
    NumIO* Channel_minRangeIO = nullptr;
    NumIO* Channel_maxRangeIO = nullptr;
    ToggleSwitch* Channel_DisplayModeSwitch = nullptr;
    QLabel* Channel_ModelLabel = nullptr;
    QLabel* Channel_RunnLabel2 = nullptr;
    TimeSpinEdit* Channel_DisplayTimeNumIO = nullptr;

    // ---- "CH1 graph"
    QGroupBox* Graph1GroupBox = nullptr;
    ToggleSwitch* G1_AutoRangeSwitch = nullptr;
    NumIO* G1_minRangeIO = nullptr;
    NumIO* G1_maxRangeIO = nullptr;
    ToggleSwitch* G1_DisplayModeSwitch = nullptr;
    QLabel* G1_ModelLabel = nullptr;
    QLabel* G1_RunnLabel2 = nullptr;
    TimeSpinEdit* G1_DisplayTimeNumIO = nullptr;

    // ---- "CH2 graph"
    QGroupBox* Graph2GroupBox = nullptr;
    ToggleSwitch* G2_AutoRangeSwitch = nullptr;
    NumIO* G2_minRangeIO = nullptr;
    NumIO* G2_maxRangeIO = nullptr;
    ToggleSwitch* G2_DisplayModeSwitch = nullptr;
    QLabel* G2_ModelLabel = nullptr;
    QLabel* G2_RunnLabel2 = nullptr;
    TimeSpinEdit* G2_DisplayTimeNumIO = nullptr;

    // ---- per-channel controls built at run time; element 0 stays empty
    std::array<QCheckBox*, 5> Multi1_CheckBox{};
    std::array<ColorComboBox*, 5> Multi1_Color{};
    std::array<QCheckBox*, 5> Multi2_CheckBox{};
    std::array<ColorComboBox*, 5> Multi2_Color{};

    // ---- "General"
    QCheckBox* SetTimeCheckBox = nullptr;
    QGroupBox* DecimalGroup = nullptr; // kept invisible; nothing reads it

    // ---- handlers (also run when code changes the control's state)
    void AddChannelsClick();
    void CH1_AutoRangeSwitchClick();
    void CH2_AutoRangeSwitchClick();
    void Channel_AutoRangeSwitchClick();
    void G1_AutoRangeSwitchClick();
    void G2_AutoRangeSwitchClick();
    void DisplayModeSwitchClick();
    void Channel_DisplayModeSwitchClick();
    void G1_DisplayModeSwitchClick();
    void G2_DisplayModeSwitchClick();

    // Mode label "running"/"compressing", range label and display-time field of one chart
    // shown as the switch says. A settings read calls it whether the switch changed or not.
    void ShowDisplayMode(Chart chart);

    ToggleSwitch* displayModeSwitch(Chart chart) const;

signals:
    void displayModeChanged(int chart);

private:
    struct GroupRow {
        ToggleSwitch* autoSwitch;
        NumIO* minIO;
        NumIO* maxIO;
    };
    void FormCreate();
    GroupRow buildRangeRow(QWidget* box, int y, const QString& caption);
    void buildModeRow(QWidget* box, int y, ToggleSwitch*& sw, QLabel*& mode, QLabel*& range, TimeSpinEdit*& time);
    void autoRange(ToggleSwitch* sw, NumIO* minIO, NumIO* maxIO);
    void displayMode(Chart chart);
};

// The record's colour names of both sensors' channels from the dialog's colour boxes.
struct Device;
void CopyColorNames(const TSetupForm& form, Device& device);

} // namespace kvr
