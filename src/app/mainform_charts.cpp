// The four charts on the main window: their models and widgets, the options the drawing
// reads from the settings dialog at every sample, and the chart effects of the answers.
#include "mainform.h"

#include "display/rchart_view.h"
#include "display/toggleswitch.h"
#include "settings/setupform.h"
#include "settings/setupwidgets.h"

#include <QCheckBox>
#include <QLayout>

namespace kvr {

// The models are set up before any widget is made, as each widget only shows its model; each box
// must already have a layout to take its chart. The handlers are bound last, once all four widgets
// exist.
void TMainForm::buildCharts()
{
    SetupCharts(Charts);
    auto place = [](QWidget* box, RChartModel& model) {
        auto* chart = new RChart(model, box);
        box->layout()->addWidget(chart);
        return chart;
    };
    RChart1 = place(RChart1Box, Charts.RChart1);
    MultiChart1 = place(MultiChart1Box, Charts.MultiChart1);
    MultiChart2 = place(MultiChart2Box, Charts.MultiChart2);
    ChannelRChart = place(ChannelRChartBox, Charts.ChannelRChart);
    BindChartHandlers();
}

ChartOptions TMainForm::CurrentChartOptions() const
{
    // A fresh snapshot of the settings dialog's controls, taken on every call, so a change in the
    // dialog reaches the next drawn sample. SetupForm must already be created, as it is
    // dereferenced without a check.
    ChartOptions o;
    const TSetupForm& f = *SetupForm;
    o.DisplayModeSwitch = f.DisplayModeSwitch->isOn();
    o.DisplayTimeNumIO = f.DisplayTimeNumIO->value();
    o.CH1_AutoRangeSwitch = f.CH1_AutoRangeSwitch->isOn();
    o.CH1_minRangeIO = f.CH1_minRangeIO->value();
    o.CH1_maxRangeIO = f.CH1_maxRangeIO->value();
    o.CH2_AutoRangeSwitch = f.CH2_AutoRangeSwitch->isOn();
    o.CH2_minRangeIO = f.CH2_minRangeIO->value();
    o.CH2_maxRangeIO = f.CH2_maxRangeIO->value();
    o.AddChannels = f.AddChannels->isChecked();
    o.AddChannelsEnabled = f.AddChannels->isEnabled();
    o.Channel_DisplayModeSwitch = f.Channel_DisplayModeSwitch->isOn();
    o.Channel_DisplayTimeNumIO = f.Channel_DisplayTimeNumIO->value();
    o.Channel_AutoRangeSwitch = f.Channel_AutoRangeSwitch->isOn();
    o.Channel_minRangeIO = f.Channel_minRangeIO->value();
    o.Channel_maxRangeIO = f.Channel_maxRangeIO->value();
    o.G1_DisplayModeSwitch = f.G1_DisplayModeSwitch->isOn();
    o.G1_DisplayTimeNumIO = f.G1_DisplayTimeNumIO->value();
    o.G1_AutoRangeSwitch = f.G1_AutoRangeSwitch->isOn();
    o.G1_minRangeIO = f.G1_minRangeIO->value();
    o.G1_maxRangeIO = f.G1_maxRangeIO->value();
    o.G2_DisplayModeSwitch = f.G2_DisplayModeSwitch->isOn();
    o.G2_DisplayTimeNumIO = f.G2_DisplayTimeNumIO->value();
    o.G2_AutoRangeSwitch = f.G2_AutoRangeSwitch->isOn();
    o.G2_minRangeIO = f.G2_minRangeIO->value();
    o.G2_maxRangeIO = f.G2_maxRangeIO->value();
    // The per-trace boxes and colours are indexed 1 to 4 on both sides; index 0 is never read or
    // written here.
    for (int i = 1; i <= 4; ++i) {
        o.Multi1_CheckBox[i] = f.Multi1_CheckBox[i]->isChecked();
        o.Multi2_CheckBox[i] = f.Multi2_CheckBox[i]->isChecked();
        o.Multi1_Color[i] = f.Multi1_Color[i]->colorValue();
        o.Multi2_Color[i] = f.Multi2_Color[i]->colorValue();
    }
    return o;
}

void TMainForm::SetFirstChartWindows()
{
    // The current time is the start that the first chart windows are laid out from.
    SetInitialWindows(Charts, CurrentChartOptions(), Now());
}

void TMainForm::SetChartMouseModes(bool zoom)
{
    // Zoom mode and the window's own mouse handlers switch together: with zoom off the charts take
    // no mouse action, and the press, release and move handlers are detached as well.
    for (RChart* c : {RChart1, MultiChart1, MultiChart2, ChannelRChart})
        c->setMouseAction(zoom ? maZoomWindPos : maNone);
    AttachChartMouseHandlers(zoom);
}

// ---------------------------------------------------------------- recording

HeaderOptions TMainForm::RecordingHeaderOptions() const
{
    HeaderOptions o;
    for (int i = 1; i <= 4; ++i) {
        // Only the trace colours and the AddChannels check go into the recording's header; the
        // rest of the chart options are not read here.
        o.Multi1Color[i] = SetupForm->Multi1_Color[i]->colorValue();
        o.Multi2Color[i] = SetupForm->Multi2_Color[i]->colorValue();
    }
    o.AddChannelsChecked = SetupForm->AddChannels->isChecked();
    return o;
}

void TMainForm::SetAddChannelsEnabled(bool enabled)
{
    // CurrentChartOptions reads this enabled state into AddChannelsEnabled, so the change takes
    // effect from the next sample on.
    SetupForm->AddChannels->setEnabled(enabled);
}

static void applyScales(RChartModel& m, const ChartScales& s)
{
    // Slot k of ChartScales maps to the k-th y scale: Color[0] colours Scale1Y and Color[3]
    // colours Scale4Y.
    static const ScaleId y[] = {ScaleId::Scale1Y, ScaleId::Scale2Y, ScaleId::Scale3Y, ScaleId::Scale4Y};
    // The left margin is set once for the whole chart, before the four scales.
    m.SetMarginLeft(s.MarginLeft);
    for (int k = 0; k < 4; ++k) {
        m.SetScaleColor(y[k], s.Color[k]);
        m.SetScaleCaption(y[k], s.Caption[k]);
        m.SetScaleVisible(y[k], s.Visible[k]);
    }
}

void TMainForm::ApplyHeaderScales(const HeaderResult& r)
{
    RChartModel& sum = Charts.RChart1;
    sum.SetScaleVisible(ScaleId::Scale1Y, r.SumScale1Visible);
    sum.SetScaleVisible(ScaleId::Scale2Y, r.SumScale2Visible);
    sum.SetScaleCaption(ScaleId::Scale1Y, r.SumScale1Caption);
    sum.SetScaleCaption(ScaleId::Scale2Y, r.SumScale2Caption);
    // Scale 2 of the sum chart moves only when the header gave a position; otherwise it keeps the
    // place it had.
    if (r.SumScale2Pos) sum.SetScalePos(ScaleId::Scale2Y, *r.SumScale2Pos);
    applyScales(Charts.MultiChart1, r.MultiChart1);
    applyScales(Charts.MultiChart2, r.MultiChart2);
    // Without a channel-chart part in the header, the channel chart keeps its earlier scales.
    if (r.ChannelChart) applyScales(Charts.ChannelRChart, *r.ChannelChart);
}

void TMainForm::FirstSampleCharts()
{
    FirstSampleWindows(Charts, *this, CurrentChartOptions());
}

void TMainForm::UpdateLiveCharts()
{
    // The kvr:: qualifier calls the library's free function; without it the call would resolve to
    // this member and recurse.
    kvr::UpdateLiveCharts(Charts, *this, KVR, CurrentChartOptions());
}

// ---------------------------------------------------------------- chart effects of the answers

void TMainForm::SetSumAxisVisible(int sensor, bool visible)
{
    // Sensor 1 takes the first y scale, and any other number, 2 included, takes the second.
    Charts.RChart1.SetScaleVisible(sensor == 1 ? ScaleId::Scale1Y : ScaleId::Scale2Y, visible);
}

void TMainForm::SetSumAxisCaption(int sensor, const QString& caption)
{
    Charts.RChart1.SetScaleCaption(sensor == 1 ? ScaleId::Scale1Y : ScaleId::Scale2Y, caption);
}

void TMainForm::SetSumAxis2Pos(int pos)
{
    Charts.RChart1.SetScalePos(ScaleId::Scale2Y, pos);
}

void TMainForm::ShowChannelChartAxis(int sensor, const QString& caption)
{
    // Sensor 1 selects MultiChart1 and any other number selects MultiChart2; the caption is set
    // and the scale is also made visible, so a hidden axis shows again.
    RChartModel& m = sensor == 1 ? Charts.MultiChart1 : Charts.MultiChart2;
    m.SetScaleCaption(ScaleId::Scale1Y, caption);
    m.SetScaleVisible(ScaleId::Scale1Y, true);
}

} // namespace kvr
