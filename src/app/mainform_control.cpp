// Measuring options: averaging, unit, offset, dose recording and the resets, for both sensors
// or one. Every line goes through USB_Send; a per-sensor line is preceded by its selector.
#include "mainform.h"

#include "core/messages.h"
#include "display/livegrid.h"
#include "display/toggleswitch.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kvr {

// Indexed by sensor number: 0 selects both sensors, 1 and 2 select one, so the handlers pass their
// sensor argument straight in.
static const char* kSelector[] = {"Set\tBoth\r\n", "Set\tSensor1\r\n", "Set\tSensor2\r\n"};

// The caption flag is true for the switches that hold a state (offset, dose) and false for the
// reset switches, which go back off after sending.
static ToggleSwitch* makeSwitch(QWidget* parent, bool caption)
{
    auto* t = new ToggleSwitch(parent);
    t->setStateCaptionVisible(caption);
    return t;
}

void TMainForm::buildControls()
{
    // Both channels
    {
        auto* f = new QFormLayout(Both_ControlSheet);
        MittelungComboBox = new QComboBox(Both_ControlSheet);
        MittelungComboBox->addItems({"0s", "0.25s", "0.5s", "1s", "2s", "10s"});
        // Index -1 leaves no averaging shown until one is chosen or set, and
        // MittelungComboBoxChange sends nothing for it.
        MittelungComboBox->setCurrentIndex(-1);
        // Only the user's choice sends; the device's own answer selects an item silently.
        connect(MittelungComboBox, &QComboBox::activated, this,
                [this] { Guarded([&] { MittelungComboBoxChange(); }); });
        // The Both page holds two push-style reset switches and one state switch for dose
        // recording of both sensors.
        ResetBothToggleSwitch = makeSwitch(Both_ControlSheet, false);
        DoseBothToggleSwitch = makeSwitch(Both_ControlSheet, true);
        ResetDoseSwitch = makeSwitch(Both_ControlSheet, false);
        f->addRow(QStringLiteral("Averaging"), MittelungComboBox);
        f->addRow(QStringLiteral("Reset min/max"), ResetBothToggleSwitch);
        f->addRow(QStringLiteral("Dose recording is"), DoseBothToggleSwitch);
        f->addRow(QStringLiteral("Reset dose"), ResetDoseSwitch);
        onSwitch(ResetBothToggleSwitch, [this] { ResetBothToggleSwitchClick(); });
        onSwitch(DoseBothToggleSwitch, [this] { DoseBothToggleSwitchClick(); });
        onSwitch(ResetDoseSwitch, [this] { ResetDoseSwitchClick(); });
    }
    // One sensor's controls in one place; returns the unit buttons in the order 2, 1, 0. The
    // setup groups beside the charts are narrow and tall: everything stacked. The control
    // pages under the sum chart are wide and low: the unit buttons stand beside the switches,
    // so that the page needs no more height than its four switch rows, with a narrow gap, so
    // that the live grid beside the pages keeps the width of its longest values.
    auto place = [this](QWidget* w, bool unitsBeside, ToggleSwitch*& offset, ToggleSwitch*& resetMinMax,
                        ToggleSwitch*& dose, ToggleSwitch*& doseReset, QRadioButton*& u2, QRadioButton*& u1,
                        QRadioButton*& u0) {
        // The form layout has no parent here; it either goes into the row layout below or becomes
        // w's own layout.
        auto* f = new QFormLayout;
        offset = makeSwitch(w, true);
        resetMinMax = makeSwitch(w, false);
        dose = makeSwitch(w, true);
        doseReset = makeSwitch(w, false);
        f->addRow(QStringLiteral("Offset calculation is"), offset);
        f->addRow(QStringLiteral("Reset min/max"), resetMinMax);
        f->addRow(QStringLiteral("Dose recording is"), dose);
        f->addRow(QStringLiteral("Reset dose"), doseReset);
        auto* units = new QVBoxLayout;
        auto* group = new QButtonGroup(w);
        u2 = new QRadioButton(QStringLiteral("mW/cm²"), w);
        u1 = new QRadioButton(QStringLiteral("µW/cm²"), w);
        u0 = new QRadioButton(QStringLiteral("W/m²"), w);
        for (QRadioButton* b : {u2, u1, u0}) {
            group->addButton(b);
            units->addWidget(b);
        }
        // mW/cm² (unit 2) starts checked; the shared button group keeps one unit checked per
        // sensor copy.
        u2->setChecked(true);
        const QString unitCaption = QStringLiteral("Measure Unit:");
        if (unitsBeside) {
            auto* h = new QHBoxLayout(w);
            // The caption heads the unit column, and the stretch below keeps the buttons at the
            // top beside the four switch rows.
            units->insertWidget(0, new QLabel(unitCaption, w));
            units->addStretch();
            h->addLayout(f);
            h->addSpacing(4);
            h->addLayout(units);
            h->addStretch();
        } else {
            // Stacked case: the switches and the unit column share one form, with the unit column
            // as its last row.
            w->setLayout(f);
            f->addRow(unitCaption, units);
        }
    };
    // The arguments follow place's order: offset, reset min/max, dose, dose reset, then units 2,
    // 1, 0.
    place(CH1_ControlSheet, true, Offset1ToggleSwitch1_1, ToggleSwitch4, CH1_Dose_1, ToggleSwitch6, CH1_Unit2_1,
          CH1_Unit1_1, CH1_Unit0_1);
    place(CH1SetupGroup, false, Offset1ToggleSwitch1, CH1_ResetMinMax, CH1_Dose, CH1_DoseReset, CH1_UNIT2,
          CH1_Unit1, CH1_Unit0);
    place(CH2_ControlSheet, true, Offset2Switch_1, ToggleSwitch8, CH2_Dose_1, ToggleSwitch10, CH2_Unit2_1,
          CH2_Unit1_1, CH2_Unit0_1);
    place(CH2SetupGroup, false, Offset2Switch, CH2_ResetMinMax, CH2_Dose, CH2_DoseReset, CH2_Unit2, CH2_Unit1,
          CH2_Unit0);
    // Both setup groups start disabled, so their switches and unit buttons take no clicks until
    // the groups are enabled.
    CH1SetupGroup->setEnabled(false);
    CH2SetupGroup->setEnabled(false);

    // The control-page copies only pass their state on; the setup-group switches send.
    onSwitch(Offset1ToggleSwitch1_1, [this] { CopyToTwin(Offset1ToggleSwitch1_1, Offset1ToggleSwitch1); });
    // The twin then follows the copy's state, and its own handler is the one that talks to the
    // device.
    onSwitch(Offset2Switch_1, [this] { CopyToTwin(Offset2Switch_1, Offset2Switch); });
    onSwitch(CH1_Dose_1, [this] { CopyToTwin(CH1_Dose_1, CH1_Dose); });
    onSwitch(CH2_Dose_1, [this] { CopyToTwin(CH2_Dose_1, CH2_Dose); });
    // The sensor number here is also the index into kSelector for the selector line.
    onSwitch(Offset1ToggleSwitch1, [this] { OffsetClick(1); });
    onSwitch(Offset2Switch, [this] { OffsetClick(2); });
    onSwitch(CH1_Dose, [this] { SensorDoseClick(1); });
    onSwitch(CH2_Dose, [this] { SensorDoseClick(2); });
    // Both reset switches of a sensor are bound to the same sending handler.
    for (ToggleSwitch* t : {ToggleSwitch4, CH1_ResetMinMax})
        onSwitch(t, [this, t] { SensorResetMinMaxClick(1, t); });
    for (ToggleSwitch* t : {ToggleSwitch8, CH2_ResetMinMax})
        onSwitch(t, [this, t] { SensorResetMinMaxClick(2, t); });
    // The dose reset switches are paired the same way, one sending handler per sensor.
    for (ToggleSwitch* t : {ToggleSwitch6, CH1_DoseReset}) onSwitch(t, [this, t] { SensorDoseResetClick(1, t); });
    for (ToggleSwitch* t : {ToggleSwitch10, CH2_DoseReset}) onSwitch(t, [this, t] { SensorDoseResetClick(2, t); });
    // Each of the twelve unit buttons is listed with its sensor and the unit code it sends;
    // {CH2_Unit1, 2, 1} sends the Sensor2 selector, then "Set\tUnit\t1".
    const struct {
        QRadioButton* b;
        int sensor;
        int unit;
    } units[] = {{CH1_UNIT2, 1, 2},   {CH1_Unit1, 1, 1},   {CH1_Unit0, 1, 0},   {CH1_Unit2_1, 1, 2},
                 {CH1_Unit1_1, 1, 1}, {CH1_Unit0_1, 1, 0}, {CH2_Unit2, 2, 2},   {CH2_Unit1, 2, 1},
                 {CH2_Unit0, 2, 0},   {CH2_Unit2_1, 2, 2}, {CH2_Unit1_1, 2, 1}, {CH2_Unit0_1, 2, 0}};
    // sensor and unit are copied out so that the lambda captures plain values rather than a
    // reference into the table.
    for (const auto& u : units) {
        const int sensor = u.sensor, unit = u.unit;
        // clicked: the device's unit answer presses buttons from code without sending.
        connect(u.b, &QRadioButton::clicked, this,
                [this, sensor, unit] { Guarded([&] { SensorUnitClick(sensor, unit); }); });
    }
}

// Every switch handler runs inside Guarded; the handler is moved into the lambda that the
// connection keeps.
void TMainForm::onSwitch(ToggleSwitch* t, std::function<void()> handler)
{
    connect(t, &ToggleSwitch::switched, this, [h = std::move(handler)] { Guarded(h); });
}

// Units are ordered 0, 1, 2 per sensor, setup groups before control pages, which is the reverse of
// place's 2, 1, 0 order.
QList<QRadioButton*> TMainForm::UnitButtons() const
{
    return {CH1_Unit0,   CH1_Unit1,   CH1_UNIT2,   CH2_Unit0,   CH2_Unit1,   CH2_Unit2,
            CH1_Unit0_1, CH1_Unit1_1, CH1_Unit2_1, CH2_Unit0_1, CH2_Unit1_1, CH2_Unit2_1};
}

// The return values of USB_Send are not checked, so the line is still sent after the pause even
// when the selector was not.
void TMainForm::SendSelected(const QString& selector, unsigned pause, const QString& line)
{
    USB_Send(selector);
    Delay(pause);
    USB_Send(line);
}

void TMainForm::MittelungComboBoxChange()
{
    static const char* lines[] = {"Set\tAveraging\t0s\r\n",   "Set\tAveraging\t0.25s\r\n",
                                  "Set\tAveraging\t0.5s\r\n", "Set\tAveraging\t1s\r\n",
                                  "Set\tAveraging\t2s\r\n",   "Set\tAveraging\t10s\r\n"};
    // Any index outside 0..5, including -1 for no choice, sends nothing; index 3 sends the 1s
    // line.
    const int i = MittelungComboBox->currentIndex();
    if (i >= 0 && i <= 5) USB_Send(QString::fromLatin1(lines[i]));
}

void TMainForm::SensorUnitClick(int sensor, int unit)
{
    // For sensor 2 and unit 0 this sends "Set\tSensor2", waits 100 ms, then sends "Set\tUnit\t0".
    SendSelected(QString::fromLatin1(kSelector[sensor]), 100, QStringLiteral("Set\tUnit\t%1\r\n").arg(unit));
}

void TMainForm::CopyToTwin(ToggleSwitch* copy, ToggleSwitch* twin)
{
    twin->setOn(copy->isOn());
}

void TMainForm::OffsetClick(int sensor)
{
    // The setup-group switch's state decides the line; the control-page copy only mirrors it
    // afterwards.
    ToggleSwitch* sw = sensor == 1 ? Offset1ToggleSwitch1 : Offset2Switch;
    ToggleSwitch* copy = sensor == 1 ? Offset1ToggleSwitch1_1 : Offset2Switch_1;
    SendSelected(QString::fromLatin1(kSelector[sensor]), 100,
                 sw->isOn() ? QStringLiteral("Set\tOffset\r\n") : QStringLiteral("Set\tOffset0\r\n"));
    // The copy is set only after both lines have gone out.
    copy->setOn(sw->isOn());
}

void TMainForm::SensorDoseClick(int sensor)
{
    ToggleSwitch* sw = sensor == 1 ? CH1_Dose : CH2_Dose;
    ToggleSwitch* copy = sensor == 1 ? CH1_Dose_1 : CH2_Dose_1;
    SendSelected(QString::fromLatin1(kSelector[sensor]), 100,
                 sw->isOn() ? QStringLiteral("Datarecording\tDose\tStart\r\n")
                            : QStringLiteral("Datarecording\tDose\tStop\r\n"));
    copy->setOn(sw->isOn());
    // The Both switch follows only when the two sensors agree; mixed states leave it as it was.
    if (CH1_Dose->isOn() && CH2_Dose->isOn())
        DoseBothToggleSwitch->setStateSilently(true);
    else if (!CH1_Dose->isOn() && !CH2_Dose->isOn())
        DoseBothToggleSwitch->setStateSilently(false);
}

void TMainForm::DoseBothToggleSwitchClick()
{
    // Starting waits 500 ms after the selector, stopping only 100 ms.
    const bool on = DoseBothToggleSwitch->isOn();
    if (on)
        SendSelected(QString::fromLatin1(kSelector[0]), 500, QStringLiteral("Datarecording\tDose\tStart\r\n"));
    else
        SendSelected(QString::fromLatin1(kSelector[0]), 100, QStringLiteral("Datarecording\tDose\tStop\r\n"));
    // After a further 100 ms, the setup and control-page dose switches of both sensors are set to
    // the Both switch's state.
    Delay(100);
    for (ToggleSwitch* t : {CH1_Dose, CH2_Dose, CH1_Dose_1, CH2_Dose_1}) t->setStateSilently(on);
}

void TMainForm::ResetBothToggleSwitchClick()
{
    // The switch works as a push button: only the on state sends, it is turned off 500 ms later,
    // and the off state does nothing.
    if (!ResetBothToggleSwitch->isOn()) return;
    SendSelected(QString::fromLatin1(kSelector[0]), 100, QStringLiteral("Datarecording\tMinmax\r\n"));
    Delay(500);
    ResetBothToggleSwitch->setOn(false);
}

void TMainForm::ResetDoseSwitchClick()
{
    if (!ResetDoseSwitch->isOn()) return;
    SendSelected(QString::fromLatin1(kSelector[0]), 100, QStringLiteral("Datarecording\tDose\tReset\r\n"));
    // Both sensors' dose cells are emptied right after the reset is sent, before the pause.
    ClearLiveGridDose(1);
    ClearLiveGridDose(2);
    Delay(500);
    ResetDoseSwitch->setOn(false);
}

void TMainForm::SensorResetMinMaxClick(int sensor, ToggleSwitch* clicked)
{
    // clicked may be either copy of the sensor's reset switch; both copies are turned off at the
    // end, whichever was pressed.
    if (!clicked->isOn()) return;
    SendSelected(QString::fromLatin1(kSelector[sensor]), 100, QStringLiteral("Datarecording\tMinmax\r\n"));
    Delay(500);
    (sensor == 1 ? CH1_ResetMinMax : CH2_ResetMinMax)->setOn(false);
    (sensor == 1 ? ToggleSwitch4 : ToggleSwitch8)->setOn(false);
}

void TMainForm::SensorDoseResetClick(int sensor, ToggleSwitch* clicked)
{
    if (!clicked->isOn()) return;
    SendSelected(QString::fromLatin1(kSelector[sensor]), 100, QStringLiteral("Datarecording\tDose\tReset\r\n"));
    // Only this sensor's dose cell is cleared.
    ClearLiveGridDose(sensor);
    Delay(500);
    (sensor == 1 ? CH1_DoseReset : CH2_DoseReset)->setOn(false);
    (sensor == 1 ? ToggleSwitch6 : ToggleSwitch10)->setOn(false);
}

void TMainForm::ClearLiveGridDose(int sensor)
{
    // Column 2 of the sensor's row is emptied; rows 1 and 2 match sensors 1 and 2.
    LiveGrid->SetCell(2, sensor, QString());
}

} // namespace kvr
