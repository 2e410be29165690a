/*
 * Builds the fixed-size Setup dialog in code and keeps its dependent controls in step with its
 * switches. The constructor lays out four chart groups on the Axis Options tab from auto-range
 * rows and mode rows. FormCreate adds the per-channel check and colour boxes of both graph groups.
 * The constructor then sets start values, runs each handler once, and connects the switches last,
 * so construction never emits displayModeChanged. Auto-range switches show or hide their
 * Minimum/Maximum fields. Display-mode switches emit displayModeChanged for the main window and
 * then relabel their row through ShowDisplayMode.
 */
#include "setupform.h"
#include "core/globals.h"
#include "core/records.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kvr {

namespace {

// Fixed layout of the dialog, in pixels of its client area.
constexpr int kClientWidth = 641;
// All positions below are absolute pixels, so they depend on the fixed size and the 11-pixel font
// set in the constructor.
constexpr int kClientHeight = 540;
constexpr int kRowHeight = 22;
constexpr int kCaptionWidth = 165;
// The switch starts where the caption ends: 10 + kCaptionWidth 165 = 175.
constexpr int kSwitchX = 175;
constexpr int kFieldWidth = 90;

// Every label gets the common row height, so captions line up vertically with the switches and
// fields of their row.
QLabel* label(QWidget* parent, const QString& text, int x, int y, int w)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, kRowHeight);
    return l;
}

} // namespace

TSetupForm::TSetupForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Setup"));
    // Dialog border with the system menu only: no minimise, maximise or context help.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    QFont f = font();
    // The second family is used where the first is not installed; the pixel size keeps text widths
    // close to what the fixed layout expects.
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    f.setPixelSize(11);
    setFont(f);
    // A fixed size, because no child sits in a layout except the decimal group; resizing would
    // only leave empty space.
    setFixedSize(kClientWidth, kClientHeight);

    PageControl1 = new QTabWidget(this);
    // An 8-pixel margin on three sides; the tab area ends at 540 - 58 + 8 = 490, leaving the
    // bottom 50 pixels for the buttons.
    PageControl1->setGeometry(8, 8, kClientWidth - 16, kClientHeight - 58);
    TabSheet1 = new QWidget;
    General = new QWidget;
    PageControl1->addTab(TabSheet1, QStringLiteral("Axis Options"));
    PageControl1->addTab(General, QStringLiteral("General"));

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    // OK spans x 455 to 540 and Cancel spans 548 to 633, leaving 8 pixels between the buttons and
    // 8 to the right edge.
    BitBtn1->setGeometry(kClientWidth - 186, kClientHeight - 40, 85, 28);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    // Return in a range field takes the value; it must not close the dialog as well.
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    BitBtn2->setGeometry(kClientWidth - 93, kClientHeight - 40, 85, 28);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // 641 - 16 - 20 = 605, which is the tab page width minus room for the page frame and the
    // 8-pixel box margin.
    const int boxWidth = kClientWidth - 16 - 20;

    // ---- Sum graph: two auto-range rows (one per sensor) and the display-mode row
    GroupBox5 = new QGroupBox(QStringLiteral("Sum graph"), TabSheet1);
    GroupBox5->setGeometry(8, 6, boxWidth, 112);
    {
        // Rows at y 20 and 48 and the mode row at 80 fill the 112-pixel-high box.
        const GroupRow r1 = buildRangeRow(GroupBox5, 20, QStringLiteral("CH1 autorange Y-axis:"));
        CH1_AutoRangeSwitch = r1.autoSwitch;
        CH1_minRangeIO = r1.minIO;
        CH1_maxRangeIO = r1.maxIO;
        const GroupRow r2 = buildRangeRow(GroupBox5, 48, QStringLiteral("CH2 autorange Y-axis:"));
        CH2_AutoRangeSwitch = r2.autoSwitch;
        CH2_minRangeIO = r2.minIO;
        CH2_maxRangeIO = r2.maxIO;
        buildModeRow(GroupBox5, 80, DisplayModeSwitch, ModelLabel, RunnLabel2, DisplayTimeNumIO);
    }

    // ---- combined-channel chart
    ChannelGroupBox = new QGroupBox(TabSheet1);
    // The group has no title of its own; the AddChannels box placed at y 121, above the group top
    // at 128, acts as its caption.
    ChannelGroupBox->setGeometry(8, 128, boxWidth, 84);
    {
        const GroupRow r = buildRangeRow(ChannelGroupBox, 22, QStringLiteral("Autorange Y-axis:"));
        Channel_AutoRangeSwitch = r.autoSwitch;
        Channel_minRangeIO = r.minIO;
        Channel_maxRangeIO = r.maxIO;
        buildModeRow(ChannelGroupBox, 52, Channel_DisplayModeSwitch, Channel_ModelLabel, Channel_RunnLabel2,
                     Channel_DisplayTimeNumIO);
    }
    AddChannels = new QCheckBox(QStringLiteral("Show channels in one graph (up to 4 channels)"), TabSheet1);
    AddChannels->move(18, 121);
    AddChannels->resize(AddChannels->sizeHint().width(), 16);
    // A filled background hides the group's frame line behind the check box, and raise() puts the
    // box above the group, which was created earlier.
    AddChannels->setAutoFillBackground(true);
    AddChannels->raise();

    // ---- CH1 graph and CH2 graph; the run-time channel row sits at top 77
    Graph1GroupBox = new QGroupBox(QStringLiteral("CH1 graph"), TabSheet1);
    // The graph groups are 106 pixels high, so the channel row that FormCreate puts at y 77 fits
    // below the mode row at 47.
    Graph1GroupBox->setGeometry(8, 220, boxWidth, 106);
    {
        const GroupRow r = buildRangeRow(Graph1GroupBox, 20, QStringLiteral("Autorange Y-axis:"));
        G1_AutoRangeSwitch = r.autoSwitch;
        G1_minRangeIO = r.minIO;
        G1_maxRangeIO = r.maxIO;
        buildModeRow(Graph1GroupBox, 47, G1_DisplayModeSwitch, G1_ModelLabel, G1_RunnLabel2, G1_DisplayTimeNumIO);
    }
    Graph2GroupBox = new QGroupBox(QStringLiteral("CH2 graph"), TabSheet1);
    Graph2GroupBox->setGeometry(8, 332, boxWidth, 106);
    {
        const GroupRow r = buildRangeRow(Graph2GroupBox, 20, QStringLiteral("Autorange Y-axis:"));
        G2_AutoRangeSwitch = r.autoSwitch;
        G2_minRangeIO = r.minIO;
        G2_maxRangeIO = r.maxIO;
        buildModeRow(Graph2GroupBox, 47, G2_DisplayModeSwitch, G2_ModelLabel, G2_RunnLabel2, G2_DisplayTimeNumIO);
    }

    // ---- General tab
    SetTimeCheckBox = new QCheckBox(QStringLiteral("Set time during connecting"), General);
    SetTimeCheckBox->setGeometry(16, 16, 300, kRowHeight);
    SetTimeCheckBox->setChecked(false);
    DecimalGroup = new QGroupBox(QStringLiteral("Decimal Separator for CSV"), General);
    DecimalGroup->setGeometry(16, 50, 200, 70);
    {
        auto* lay = new QVBoxLayout(DecimalGroup);
        lay->addWidget(new QRadioButton(QStringLiteral("'.' - Dot"), DecimalGroup));
        lay->addWidget(new QRadioButton(QStringLiteral("',' - Comma"), DecimalGroup));
    }
    // The radio buttons are never checked or connected.
    DecimalGroup->setVisible(false);

    // ---- start values as the window comes up, before the settings file is read
    for (ToggleSwitch* s : {CH1_AutoRangeSwitch, CH2_AutoRangeSwitch, Channel_AutoRangeSwitch, G1_AutoRangeSwitch,
                            G2_AutoRangeSwitch, DisplayModeSwitch, Channel_DisplayModeSwitch, G1_DisplayModeSwitch,
                            G2_DisplayModeSwitch})
        s->setStateSilently(true);
    // These start values hold only until a settings read, which uses its own defaults (120 for the
    // display time).
    for (TimeSpinEdit* t : {DisplayTimeNumIO, Channel_DisplayTimeNumIO, G1_DisplayTimeNumIO, G2_DisplayTimeNumIO})
        t->setValue(30);
    for (NumIO* n : {CH1_minRangeIO, CH2_minRangeIO, Channel_minRangeIO, G1_minRangeIO, G2_minRangeIO})
        n->setValue(0.0);
    for (NumIO* n : {CH1_maxRangeIO, CH2_maxRangeIO, Channel_maxRangeIO, G1_maxRangeIO, G2_maxRangeIO})
        n->setValue(200.0);
    AddChannels->setChecked(true);

    // FormCreate must run after Graph1GroupBox and Graph2GroupBox exist, because it places its
    // boxes inside them.
    FormCreate();

    // Bring the dependent controls in line with the start values.
    CH1_AutoRangeSwitchClick();
    CH2_AutoRangeSwitchClick();
    Channel_AutoRangeSwitchClick();
    G1_AutoRangeSwitchClick();
    G2_AutoRangeSwitchClick();
    // ShowDisplayMode and not displayMode, so no chart is cleared while the dialog is being built.
    for (Chart c : {SumChart, ChannelChart, Multi1Chart, Multi2Chart}) ShowDisplayMode(c);
    AddChannelsClick();

    // Connecting last keeps the start values and the handler calls above from reaching the main
    // window.
    connect(AddChannels, &QCheckBox::toggled, this, [this] { AddChannelsClick(); });
    connect(CH1_AutoRangeSwitch, &ToggleSwitch::switched, this, [this] { CH1_AutoRangeSwitchClick(); });
    connect(CH2_AutoRangeSwitch, &ToggleSwitch::switched, this, [this] { CH2_AutoRangeSwitchClick(); });
    connect(Channel_AutoRangeSwitch, &ToggleSwitch::switched, this, [this] { Channel_AutoRangeSwitchClick(); });
    connect(G1_AutoRangeSwitch, &ToggleSwitch::switched, this, [this] { G1_AutoRangeSwitchClick(); });
    connect(G2_AutoRangeSwitch, &ToggleSwitch::switched, this, [this] { G2_AutoRangeSwitchClick(); });
    connect(DisplayModeSwitch, &ToggleSwitch::switched, this, [this] { DisplayModeSwitchClick(); });
    connect(Channel_DisplayModeSwitch, &ToggleSwitch::switched, this,
            [this] { Channel_DisplayModeSwitchClick(); });
    connect(G1_DisplayModeSwitch, &ToggleSwitch::switched, this, [this] { G1_DisplayModeSwitchClick(); });
    connect(G2_DisplayModeSwitch, &ToggleSwitch::switched, this, [this] { G2_DisplayModeSwitchClick(); });
}

// Columns: caption 10–175, switch 175–245, Minimum field at 322, Maximum field at 484. The caller
// copies the returned pointers into its own fields.
TSetupForm::GroupRow TSetupForm::buildRangeRow(QWidget* box, int y, const QString& caption)
{
    label(box, caption, 10, y, kCaptionWidth);
    GroupRow r{};
    r.autoSwitch = new ToggleSwitch(box);
    r.autoSwitch->setGeometry(kSwitchX, y, 70, kRowHeight);
    r.minIO = new NumIO(box);
    r.minIO->setGeometry(322, y, kFieldWidth, kRowHeight);
    r.minIO->setLeftText(QStringLiteral("Minimum"));
    r.maxIO = new NumIO(box);
    r.maxIO->setGeometry(484, y, kFieldWidth, kRowHeight);
    r.maxIO->setLeftText(QStringLiteral("Maximum"));
    return r;
}

// Out-parameters are references to the caller's pointer fields, so one builder fills the four
// fields of any chart.
void TSetupForm::buildModeRow(QWidget* box, int y, ToggleSwitch*& sw, QLabel*& mode, QLabel*& range,
                              TimeSpinEdit*& time)
{
    label(box, QStringLiteral("X-axis running / compressing"), 10, y, kCaptionWidth);
    sw = new ToggleSwitch(box);
    sw->setStateCaptionVisible(false);
    // The switch is narrower than in the range rows because its state is shown by the mode label
    // at x 228 instead.
    sw->setGeometry(kSwitchX, y, 44, kRowHeight);
    mode = label(box, QStringLiteral("running"), 228, y, 85);
    range = label(box, QStringLiteral("running display range"), 322, y, 150);
    time = new TimeSpinEdit(box);
    time->setGeometry(484, y, 80, kRowHeight);
}

void TSetupForm::FormCreate()
{
    // Channels run from 1 to 4 so that array element i is channel i, and element 0 stays null.
    // Example: i = 3 gives left 220, the check box at 235 and the colour box at 282.
    for (int i = 1; i <= 4; ++i) {
        const int left = (i - 1) * 110;
        for (int g = 0; g < 2; ++g) {
            QGroupBox* box = g == 0 ? Graph1GroupBox : Graph2GroupBox;
            auto* check =
                new QCheckBox(QStringLiteral("CH ") + QString::fromLatin1(std::to_string(i).c_str()), box);
            check->setGeometry(left + 15, 77, 45, 20);
            check->setChecked(true);
            // The colour box starts right of the check box's caption, which needs the whole
            // width in fonts wider than the one the layout was made for.
            auto* colour = new ColorComboBox(box);
            colour->setGeometry(left + 62, 75, 46, kRowHeight);
            // Start colour of channel i from the program's channel colour table; a settings read
            // replaces it.
            colour->setColorValue(ChannelColors[size_t(i)]);
            if (g == 0) {
                Multi1_CheckBox[size_t(i)] = check;
                Multi1_Color[size_t(i)] = colour;
            } else {
                Multi2_CheckBox[size_t(i)] = check;
                Multi2_Color[size_t(i)] = colour;
            }
        }
    }
}

// ---------------------------------------------------------------- handlers

void TSetupForm::AddChannelsClick()
{
    // Only the group is disabled; AddChannels lies outside it, so it stays usable.
    ChannelGroupBox->setEnabled(AddChannels->isChecked());
}

void TSetupForm::autoRange(ToggleSwitch* sw, NumIO* minIO, NumIO* maxIO)
{
    // Auto range on hides the fixed range fields; off shows them so Minimum and Maximum can be
    // entered.
    const bool fixed = !sw->isOn();
    minIO->setVisible(fixed);
    maxIO->setVisible(fixed);
}

void TSetupForm::CH1_AutoRangeSwitchClick()
{
    autoRange(CH1_AutoRangeSwitch, CH1_minRangeIO, CH1_maxRangeIO);
}
void TSetupForm::CH2_AutoRangeSwitchClick()
{
    autoRange(CH2_AutoRangeSwitch, CH2_minRangeIO, CH2_maxRangeIO);
}
void TSetupForm::Channel_AutoRangeSwitchClick()
{
    autoRange(Channel_AutoRangeSwitch, Channel_minRangeIO, Channel_maxRangeIO);
}
void TSetupForm::G1_AutoRangeSwitchClick()
{
    autoRange(G1_AutoRangeSwitch, G1_minRangeIO, G1_maxRangeIO);
}
void TSetupForm::G2_AutoRangeSwitchClick()
{
    autoRange(G2_AutoRangeSwitch, G2_minRangeIO, G2_maxRangeIO);
}

ToggleSwitch* TSetupForm::displayModeSwitch(Chart chart) const
{
    switch (chart) {
    case SumChart: return DisplayModeSwitch;
    case ChannelChart: return Channel_DisplayModeSwitch;
    case Multi1Chart: return G1_DisplayModeSwitch;
    case Multi2Chart: return G2_DisplayModeSwitch;
    }
    // Reached only for an int outside the four enum values; it falls back to the sum chart.
    return DisplayModeSwitch;
}

void TSetupForm::ShowDisplayMode(Chart chart)
{
    // The Sum chart's controls are the start choice, and the switch below swaps in the others.
    QLabel* mode = ModelLabel;
    QLabel* range = RunnLabel2;
    TimeSpinEdit* time = DisplayTimeNumIO;
    switch (chart) {
    case SumChart: break;
    case ChannelChart:
        mode = Channel_ModelLabel;
        range = Channel_RunnLabel2;
        time = Channel_DisplayTimeNumIO;
        break;
    case Multi1Chart:
        mode = G1_ModelLabel;
        range = G1_RunnLabel2;
        time = G1_DisplayTimeNumIO;
        break;
    case Multi2Chart:
        mode = G2_ModelLabel;
        range = G2_RunnLabel2;
        time = G2_DisplayTimeNumIO;
        break;
    }
    const bool running = displayModeSwitch(chart)->isOn();
    mode->setText(running ? QStringLiteral("running") : QStringLiteral("compressing"));
    // In compressing mode the range label and the display-time field are hidden, because no
    // running range applies.
    range->setVisible(running);
    time->setVisible(running);
}

void TSetupForm::displayMode(Chart chart)
{
    // The chart is cleared and its bookkeeping zeroed first, then the labels follow.
    emit displayModeChanged(int(chart));
    ShowDisplayMode(chart);
}

void TSetupForm::DisplayModeSwitchClick()
{
    displayMode(SumChart);
}
void TSetupForm::Channel_DisplayModeSwitchClick()
{
    displayMode(ChannelChart);
}
void TSetupForm::G1_DisplayModeSwitchClick()
{
    displayMode(Multi1Chart);
}
void TSetupForm::G2_DisplayModeSwitchClick()
{
    displayMode(Multi2Chart);
}

// Channels 1 to 4 of both sensors; element 0 of the Color arrays is not written.
void CopyColorNames(const TSetupForm& form, Device& device)
{
    for (size_t i = 1; i <= 4; ++i) {
        device.Sensor1.Color[i] = ColorName(form.Multi1_Color[i]->colorValue());
        device.Sensor2.Color[i] = ColorName(form.Multi2_Color[i]->colorValue());
    }
}

} // namespace kvr
