// The main window's frame: top bar, side menu, pages, actions and timers, the creation
// steps that run before any device is searched, and the shutdown sequence.
#include "mainform.h"
#include "sidemenu.h"

#include "core/messages.h"
#include "device/comport.h"
#include "device/devicewatcher.h"
#include "device/servicelines.h"
#include "display/inspector.h"
#include "display/rchart_view.h"
#include "display/reportlistview.h"
#include "display/toggleswitch.h"
#include "settings/datadir.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QLCDNumber>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kvr {

// Defined with the menu pictures; declared here for the top bar's logo.
QPixmap Logo();

// Set by the constructor; the destructor clears it only while it still points at this window.
TMainForm* MainForm = nullptr;

static const QColor kAccent(0x14, 0x64, 0xBE); // 12477460 with red in the low byte
static const char* kMakerSite = "https://www.example.com/";
// Wide enough for the longest captions ("Manufacturing date:") beside a value of a range or
// a customer's name.
static constexpr int kSumInspectorWidth = 300;
// The starting least size; event() raises it whenever the layout needs more.
static constexpr QSize kLeastWindowSize(1016, 750);

// The order matters. The three tables must exist before RowValueStore, which takes all three by
// reference; the widgets must be built before FormCreate touches them; CreateSetupForm runs last.
TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    MainForm = this;
    // Both start empty; FormCreate sets them to a comma.
    Decimal = QChar();
    KVR.ZSeparator = QChar();
    RL = new TextTable(this);
    MultiRL1 = new TextTable(this);
    MultiRL2 = new TextTable(this);
    RowValues = new RowValueStore(*RL, *MultiRL1, *MultiRL2, this);
    comPort = new ComPort(this);
    // COM1 is the port name until another is assigned.
    comPort->Port = QStringLiteral("COM1");
    // Each port callback runs its handler through Guarded, as every signal handler in this window
    // does.
    comPort->OnRxChar = [this](int n) { Guarded([&] { ComPortRxChar(n); }); };
    comPort->OnError = [this](const QString& w) { Guarded([&] { ComPortError(w); }); };
    comPort->OnException = [this](const QString& m, int c) { Guarded([&] { ComPortException(m, c); }); };

    // Intervals in milliseconds: watchdog 0.1 s, connect 5 s, Timer1 25 ms, Timer2 1 s. None is
    // started here, and Timer1 gets only its interval.
    TransferWatchdog.setInterval(100);
    ConnectTimer.setInterval(5000);
    Timer1.setInterval(25);
    Timer2.setInterval(1000);
    connect(&TransferWatchdog, &QTimer::timeout, this, [this] { Guarded([&] { TransferWatchdogTimer(); }); });
    // Port arrivals and removals and new volumes, as the system announces them.
    DeviceWatcher* watcher = new DeviceWatcher(this);
    connect(watcher, &DeviceWatcher::deviceChange, this, [this](int event, int type, const QString& name) {
        Guarded([&] { WMDEVICECHANGE(event, type, name); });
    });
    watcher->start();
    connect(&Timer2, &QTimer::timeout, this, [this] { Guarded([&] { Timer2Timer(); }); });
    connect(&ConnectTimer, &QTimer::timeout, this, [this] { Guarded([&] { ConnectTimerTimer(); }); });

    // buildFrame creates every widget that FormCreate and CreateSetupForm then set up.
    buildFrame();
    FormCreate();
    CreateSetupForm();
}

TMainForm::~TMainForm()
{
    if (MainForm == this) MainForm = nullptr;
}

// The window owns the action. The trigger reads a.handler only when it fires, so ArmAction and
// DisarmAction can change what an entry does without connecting again; an empty handler makes the
// entry do nothing. The reference capture relies on a living as long as the window, as the member
// actions do.
void TMainForm::makeAction(MenuAction& a, const QString& caption, int image)
{
    a.action = new QAction(this);
    a.action->setText(caption);
    a.imageIndex = image;
    a.action->setIcon(MenuIcon(image));
    connect(a.action, &QAction::triggered, this, [this, &a] {
        // A handler may re-arm or blank its own entry while it runs (a lost link inside the
        // power sequence): the copy keeps the running function alive until it returns.
        const std::function<void()> handler = a.handler;
        if (handler) Guarded(handler);
    });
}

void TMainForm::buildFrame()
{
    setWindowTitle(QStringLiteral("KVR Software"));
    setWindowIcon(AppIcon());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    resize(1000, 730);

    // The numbers pick pictures from MenuIcon: 15 power, 13 recording, 0 open, 1 save, 2 print, 3
    // report, 6 port, 17 setup, 18 zoom.
    makeAction(PowerAction, QStringLiteral("Power ON"), 15);
    PowerAction.handler = [this] { PowerActionExecute(); };
    makeAction(TransferAction, QStringLiteral("Recording is"), 13);
    TransferAction.handler = [this] { TransferActionExecute(); };
    // The recording entry stays out of the menu until ArmAction arms it.
    TransferAction.action->setVisible(false);
    makeAction(OpenAction1, QStringLiteral("Open"), 0);
    OpenAction1.handler = [this] { KVR_CSV_OpenClick(); };
    makeAction(SaveAction1, QStringLiteral("Save"), 1);
    SaveAction1.handler = [this] { Save_KVRClick(); };
    makeAction(PrintAction1, QStringLiteral("Print Report"), 2);
    PrintAction1.handler = [this] { PrintAction1Execute(); };
    makeAction(ReportAction1, QStringLiteral("Save Report"), 3);
    ReportAction1.handler = [this] { ReportAction1Execute(); };
    makeAction(PortAction1, QStringLiteral("Port"), 6);
    PortAction1.handler = [this] { PortAction1Execute(); };
    makeAction(SetupAction, QStringLiteral("Setup"), 17);
    SetupAction.handler = [this] { SetupActionExecute(); };
    makeAction(ResetZoom, QStringLiteral("Reset Zoom"), 18);
    ResetZoom.handler = [this] { ResetZoomExecute(); };
    // The language actions get a caption and picture here but no handler, so triggering them does
    // nothing until a handler is set.
    makeAction(GermanAction1, QStringLiteral("Deutsch"), 4);
    makeAction(EnglishAction1, QStringLiteral("English"), 5);

    // A column holding the 50-pixel top bar above a row with the side menu and the pages; the row
    // takes all the extra height.
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // top bar
    Panel1 = new QWidget(central);
    Panel1->setFixedHeight(50);
    Panel1->setAutoFillBackground(true);
    Panel1->setPalette(pal);
    auto* top = new QHBoxLayout(Panel1);
    top->setContentsMargins(8, 0, 8, 0);
    imgMenu = new QToolButton(Panel1);
    imgMenu->setFixedSize(32, 32);
    imgMenu->setIconSize(QSize(28, 28));
    imgMenu->setAutoRaise(true);
    imgMenu->setCursor(Qt::PointingHandCursor);
    {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(QPen(kAccent, 3, Qt::SolidLine, Qt::RoundCap));
        // Three accent strokes at y 9, 16 and 23 make the menu button's picture.
        for (int y : {9, 16, 23}) p.drawLine(5, y, 27, y);
        imgMenu->setIcon(QIcon(pm));
    }
    connect(imgMenu, &QToolButton::clicked, this, [this] { Guarded([&] { imgMenuClick(); }); });
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    lblTitle = new QLabel(Panel1);
    QFont tf(QStringLiteral("Segoe UI"));
    tf.setBold(true);
    tf.setPointSize(14);
    lblTitle->setFont(tf);
    VersionString = new QLabel(Panel1);
    titles->addStretch();
    titles->addWidget(lblTitle);
    titles->addWidget(VersionString);
    titles->addStretch();
    Image1 = new QLabel(Panel1);
    Image1->setFixedSize(240, 48);
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->hide();
    // The logo has no click signal; the window's event filter turns a mouse release on it into
    // Image1Click.
    Image1->installEventFilter(this);
    top->addWidget(imgMenu);
    top->addSpacing(8);
    top->addLayout(titles);
    top->addStretch();
    top->addWidget(Image1);
    outer->addWidget(Panel1);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    buildSideMenu();
    body->addWidget(SV);
    Panel2 = new QWidget(central);
    auto* p2 = new QVBoxLayout(Panel2);
    p2->setContentsMargins(4, 4, 4, 4);
    buildPages();
    buildServiceControls();
    buildControls();
    buildInspectors();
    buildCharts();
    // PageControl1 exists only after buildPages, so it is added after all the build steps.
    p2->addWidget(PageControl1);
    body->addWidget(Panel2, 1);
    outer->addLayout(body, 1);
    setCentralWidget(central);
}

// Builds the side menu in the accent colour: one 40-pixel button per slot in order, then the port
// box, the recording switch and the activity indicator at the foot. The buttons are kept in
// menuButtons so that opening and closing the menu can switch their style together.
void TMainForm::buildSideMenu()
{
    SV = new SideMenu(this);
    QPalette sp = SV->palette();
    sp.setColor(QPalette::Window, kAccent);
    sp.setColor(QPalette::WindowText, Qt::white);
    sp.setColor(QPalette::ButtonText, Qt::white);
    SV->setPalette(sp);
    SV->OnOpening = [this] { SVOpening(); };
    SV->OnOpened = [this] { SVOpened(); };
    SV->OnClosed = [this] { SVClosed(); };
    auto* lay = new QVBoxLayout(SV);
    lay->setContentsMargins(0, 4, 0, 4);
    lay->setSpacing(0);
    catMenuItems = new QWidget(SV);
    catMenuItems->setAutoFillBackground(true);
    catMenuItems->setPalette(sp);
    auto* items = new QVBoxLayout(catMenuItems);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);
    // Twelve slots; each nullptr becomes a blank, disabled button that separates the groups.
    MenuAction* order[] = {&PowerAction,  &TransferAction, nullptr, &OpenAction1, &SaveAction1, nullptr,
                           &PrintAction1, &ReportAction1,  nullptr, &PortAction1, &SetupAction, &ResetZoom};
    for (MenuAction* a : order) {
        auto* b = new QToolButton(catMenuItems);
        b->setFixedHeight(40);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setIconSize(QSize(32, 32));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setStyleSheet(QStringLiteral("QToolButton{color:white;border:none;text-align:left;padding-left:6px}"
                                        "QToolButton:hover{background:rgba(255,255,255,40)}"));
        if (a) {
            // The button takes its text, picture and enabled state from the action, so arming or
            // blanking the action updates the button too.
            b->setDefaultAction(a->action);
            // A blank entry keeps its place; an invisible action (the recording entry while
            // disarmed) takes its entry out of the menu.
            b->setVisible(a->action->isVisible());
            connect(a->action, &QAction::visibleChanged, b,
                    [b, act = a->action] { b->setVisible(act->isVisible()); });
        } else {
            b->setEnabled(false);
        }
        items->addWidget(b);
        menuButtons.append(b);
    }
    lay->addWidget(catMenuItems);
    RibbonComboBox1 = new QComboBox(SV);
    // Only the user's choice probes a port; refreshing or selecting from code does not.
    connect(RibbonComboBox1, &QComboBox::activated, this, [this] { Guarded([&] { RibbonComboBox1Click(); }); });
    // A focus-in on the box is sent through the event filter to RibbonComboBox1Enter.
    RibbonComboBox1->installEventFilter(this);
    {
        // Every role set by name: a palette whose roles are not set explicitly takes the side
        // menu's white text, which cannot be read on the box's light face.
        QPalette cp = RibbonComboBox1->palette();
        for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
            cp.setColor(role, Qt::white);
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            cp.setColor(role, Qt::black);
        cp.setColor(QPalette::Disabled, QPalette::Text, Qt::darkGray);
        cp.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::darkGray);
        cp.setColor(QPalette::Highlight, kAccent);
        cp.setColor(QPalette::HighlightedText, Qt::white);
        RibbonComboBox1->setPalette(cp);
        RibbonComboBox1->view()->setPalette(cp);
    }
    lay->addSpacing(6);
    lay->addWidget(RibbonComboBox1);
    ToggleSwitch2 = new ToggleSwitch(SV);
    // Bound to the recording action, which shows its outcome on the switch itself. A press the
    // action does not act on (a power or recording sequence is running, or the entry is blank)
    // leaves the switch as it was, so that it never claims a recording that does not run.
    onSwitch(ToggleSwitch2, [this] {
        // Copied for the same reason as in makeAction: the handler may replace
        // TransferAction.handler while it runs.
        const std::function<void()> handler = TransferAction.handler;
        if (!handler || TransferStartActive) {
            // Sets the switch back to the state it had before this press.
            ToggleSwitch2->setStateSilently(!ToggleSwitch2->isOn());
            return;
        }
        handler();
    });
    lay->addWidget(ToggleSwitch2);
    lay->addStretch();
    ActivityIndicator1 = new ActivityIndicator(SV);
    lay->addWidget(ActivityIndicator1, 0, Qt::AlignHCenter);
    lay->addSpacing(8);
}

// Returns an empty child widget with the given object name and a zero-margin vertical layout, used
// as the slot for the named chart, inspector or grid.
static QWidget* box(QWidget* parent, const QString& name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    return w;
}

void TMainForm::buildPages()
{
    PageControl1 = new QTabWidget(Panel2);
    // Sum
    Graph = new QWidget;
    {
        auto* g = new QGridLayout(Graph);
        // Eight digits fit the "00:00:00" clock shown at start.
        ZeitDisplay = new QLCDNumber(8, Graph);
        ZeitDisplay->setSegmentStyle(QLCDNumber::Flat);
        ZeitDisplay->setFixedHeight(36);
        ZeitDisplay->display(QStringLiteral("00:00:00"));
        RChart1Box = box(Graph, "RChart1");
        KVRInspectorBox = box(Graph, "KVRInspector");
        ControlPageControl = new QTabWidget(Graph);
        Both_ControlSheet = new QWidget;
        CH1_ControlSheet = new QWidget;
        CH2_ControlSheet = new QWidget;
        ControlPageControl->addTab(Both_ControlSheet, QStringLiteral("Both Channels"));
        ControlPageControl->addTab(CH1_ControlSheet, QStringLiteral("CH1"));
        ControlPageControl->addTab(CH2_ControlSheet, QStringLiteral("CH2"));
        // As high as its tallest sheet needs and no wider: the live grid beside it takes the rest.
        ControlPageControl->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        LiveGridBox = box(Graph, "LiveGrid");
        LiveGridBox->setMaximumHeight(150);
        // The inspector keeps the width its rows need; every further pixel goes to the chart.
        KVRInspectorBox->setFixedWidth(kSumInspectorWidth);
        g->addWidget(ZeitDisplay, 0, 0, 1, 1, Qt::AlignLeft);
        g->addWidget(RChart1Box, 1, 0);
        g->addWidget(KVRInspectorBox, 0, 1, 2, 1);
        // The controls and the live grid share the full width below, so that neither squeezes
        // the chart.
        auto* bottom = new QHBoxLayout;
        bottom->addWidget(ControlPageControl, 0, Qt::AlignTop);
        bottom->addWidget(LiveGridBox, 1, Qt::AlignTop);
        g->addLayout(bottom, 2, 0, 1, 2);
        // Only row 1 (the chart) and column 0 stretch, so extra height and width go to the chart
        // and not to the inspector or the controls.
        g->setRowStretch(1, 1);
        g->setColumnStretch(0, 1);
        g->setColumnStretch(1, 0);
    }
    // Builds a sheet with a chart that takes the spare width and a 260-pixel right column: the
    // inspector, with a setup group below it only when setupName is given. With a null setupName,
    // setup is left untouched, so noSetup stays nullptr.
    auto chartSheet = [this](QWidget*& sheet, QWidget*& chart, const char* chartName, QWidget*& insp,
                             const char* inspName, QWidget*& setup, const char* setupName) {
        sheet = new QWidget;
        auto* h = new QHBoxLayout(sheet);
        chart = box(sheet, chartName);
        auto* right = new QVBoxLayout;
        insp = box(sheet, inspName);
        insp->setFixedWidth(260);
        right->addWidget(insp, 1);
        if (setupName) {
            setup = new QGroupBox(sheet);
            setup->setObjectName(setupName);
            setup->setFixedWidth(260);
            right->addWidget(setup);
        }
        h->addWidget(chart, 1);
        h->addLayout(right);
    };
    chartSheet(Multi1, MultiChart1Box, "MultiChart1", Multi_1_InspBox, "Multi_1_Insp", CH1SetupGroup,
               "CH1SetupGroup");
    chartSheet(Multi2, MultiChart2Box, "MultiChart2", Multi_2_InspBox, "Multi_2_Insp", CH2SetupGroup,
               "CH2SetupGroup");
    QWidget* noSetup = nullptr;
    chartSheet(AdChannelSheet, ChannelRChartBox, "ChannelRChart", AllChannelInspBox, "AllChannelInsp", noSetup,
               nullptr);
    // Created on the all-channel sheet but hidden and disabled from the start.
    GroupBox1 = new QGroupBox(AdChannelSheet);
    GroupBox1->hide();
    GroupBox1->setEnabled(false);

    // Each table sheet holds one ReportListView showing its TextTable.
    auto tableSheet = [this](QWidget*& sheet, TextTable* t, ReportListView*& view) {
        sheet = new QWidget;
        auto* l = new QVBoxLayout(sheet);
        view = new ReportListView(t, sheet);
        l->addWidget(view);
    };
    tableSheet(Table, RL, RLView);
    tableSheet(MultiTable1, MultiRL1, MultiRL1View);
    tableSheet(MultiTable2, MultiRL2, MultiRL2View);
    Transfer = buildServicePage();
    QPN = buildFactoryPage();

    PageControl1->addTab(Graph, QStringLiteral("Sum"));
    PageControl1->addTab(Multi1, QStringLiteral("CH1"));
    PageControl1->addTab(Multi2, QStringLiteral("CH2"));
    PageControl1->addTab(AdChannelSheet, QStringLiteral("All Channel"));
    PageControl1->addTab(Table, QStringLiteral("Table Sum"));
    PageControl1->addTab(MultiTable1, QStringLiteral("Table CH1"));
    PageControl1->addTab(MultiTable2, QStringLiteral("Table CH2"));
    PageControl1->addTab(Transfer, QStringLiteral("Transfer"));
    PageControl1->addTab(QPN, QStringLiteral("Intern ONLY"));
    // The design leaves another sheet active; the creation handler picks the sum sheet.
    PageControl1->setCurrentWidget(Table);
}

// The transfer page: a console view limited by kMemoLines and kMemoSlack, written through MemoAdd.
QWidget* TMainForm::buildServicePage()
{
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    // A day-long recording logs every sample: the newest lines are kept (MemoAdd).
    USBDataMemo = new ConsoleView(kMemoLines, kMemoSlack, page);
    l->addWidget(USBDataMemo);
    return page;
}

// The factory page: client, manufacturing date, serial number (1 to 9999, starting at 2), type,
// note and the settings folder. The type box starts with nothing chosen, and the free-type line
// starts disabled.
QWidget* TMainForm::buildFactoryPage()
{
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->addWidget(new QLabel(QStringLiteral("Datenübertragung für KVR Firmware v1.0.0518"), page));
    l->addWidget(new QLabel(QStringLiteral("geändert mit KVR Firmware v1.5.2543"), page));
    auto* group = new QGroupBox(QStringLiteral("Client / Device Information"), page);
    auto* g = new QGridLayout(group);
    ClientEdit1 = new QLineEdit(QStringLiteral("Client"), group);
    BuildDate = new QDateEdit(group);
    BuildDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    BuildDate->setCalendarPopup(true);
    SerialNumber = new QSpinBox(group);
    SerialNumber->setRange(1, 9999);
    SerialNumber->setValue(2);
    TypeComboBox = new QComboBox(group);
    TypeComboBox->setEditable(true);
    TypeComboBox->addItems({QStringLiteral("KVR (739 001)"), QStringLiteral("KVR Pro (739 000)"),
                            QStringLiteral("Corvan (739000XC)"), QStringLiteral("Mirdel vantex QS (739000XM)"),
                            QStringLiteral("frei")});
    TypeComboBox->setCurrentIndex(-1);
    TypeEdit = new QLineEdit(QStringLiteral("Sonder-Typ-Text"), group);
    TypeEdit->setEnabled(false);
    NotizEdit = new QLineEdit(QStringLiteral("keine"), group);
    // r grows only after each value, so a caption and its value share a row; the free-type line
    // gets a row of its own under the type box with no caption.
    int r = 0;
    g->addWidget(new QLabel(QStringLiteral("Client:")), r, 0);
    g->addWidget(ClientEdit1, r++, 1);
    g->addWidget(new QLabel(QStringLiteral("Manu. date:")), r, 0);
    g->addWidget(BuildDate, r++, 1);
    g->addWidget(new QLabel(QStringLiteral("Serial:")), r, 0);
    g->addWidget(SerialNumber, r++, 1);
    g->addWidget(new QLabel(QStringLiteral("Typ:")), r, 0);
    g->addWidget(TypeComboBox, r++, 1);
    g->addWidget(TypeEdit, r++, 1);
    g->addWidget(new QLabel(QStringLiteral("Notiz:")), r, 0);
    g->addWidget(NotizEdit, r++, 1);
    l->addWidget(group);
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(new QLabel(QStringLiteral("Ini-Path"), page));
    JvDirectoryEdit1 = new DirectoryEdit(page);
    dirRow->addWidget(JvDirectoryEdit1, 1);
    l->addLayout(dirRow);
    l->addStretch();
    return page;
}

// ---------------------------------------------------------------- creation

void TMainForm::FormCreate()
{
    // Picks the sum sheet, dates the build field today and sets titles, logo, decimal comma and
    // the least size. It hides the channel pages, the measuring controls and the inspectors,
    // blanks the actions, sets up the table columns and gives both sensors the channel colours.
    PageControl1->setCurrentWidget(Graph);
    BuildDate->setDate(QDate::currentDate());
    setWindowTitle(QStringLiteral("KVR Software"));
    lblTitle->setText(QStringLiteral("KVR Software"));
    {
        QPalette lp = lblTitle->palette();
        lp.setColor(QPalette::WindowText, kAccent);
        lblTitle->setPalette(lp);
        VersionString->setPalette(lp);
    }
    Image1->setPixmap(Logo());
    Image1->setScaledContents(true);
    Image1->show();
    Decimal = ',';
    setMinimumSize(kLeastWindowSize);
    // Pfad is still empty here: the settings file is read after the window is built.
    JvDirectoryEdit1->setDirectory(Pfad);
    TFormatSettings& fs = FormatSettings();
    fs.DateSeparator = '.';
    fs.TimeSeparator = ':';
    fs.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
    // The channel pages appear only for a head that reports several channels.
    for (QWidget* w : {Multi1, MultiTable1, Multi2, MultiTable2, AdChannelSheet})
        PageControl1->setTabVisible(PageControl1->indexOf(w), false);
    // Both channel tables get 8 columns: 1 and 2 are named Date and Time, and 3 through 8 are
    // cleared.
    for (TextTable* t : {MultiRL1, MultiRL2}) {
        t->SetColCount(8);
        t->SetColumnName(1, QStringLiteral("Date"));
        t->SetColumnName(2, QStringLiteral("Time"));
        for (int c = 3; c <= 8; ++c) t->SetColumnName(c, QString());
    }
    // Nothing to record, save or print before a device has answered.
    ToggleSwitch2->hide();
    DisarmAction(TransferAction);
    DisarmAction(SaveAction1);
    DisarmAction(PrintAction1);
    DisarmAction(ReportAction1);
    // Even power stays blank here, so no menu entry does anything until a device has answered and
    // the actions are armed again.
    DisarmAction(PowerAction);
    ControlPageControl->hide(); // the measuring switches wait for a connected device
    // Every control sheet tab is hidden as well as the control box itself.
    for (int i = 0; i < ControlPageControl->count(); ++i) ControlPageControl->setTabVisible(i, false);
    CH1SetupGroup->hide();
    CH2SetupGroup->hide();
    VersionString->setText(GetVersionString());
    {
        QPalette pp = PageControl1->palette();
        pp.setColor(QPalette::Window, Qt::white);
        PageControl1->setPalette(pp);
    }
    KVRInspector->hide();
    Multi_1_Insp->hide();
    Multi_2_Insp->hide();
    RL->ClearAll();
    RL->SetColCount(8);
    RL->SetColumnName(1, QStringLiteral("Date"));
    RL->SetColumnName(2, QStringLiteral("Time"));
    // Spreads the view evenly over the columns: a view 810 pixels wide gives (810 - 10) / 8 = 100
    // pixels per column, with integer division.
    RLView->SetColumnWidths(int((RLView->width() - 10) / RL->ColCount()));
    MultiRL1->Clear();
    MultiRL2->Clear();
    // The tables have no common header of their own.
    // The charts come up with all their layers shown.
    KVR.ZSeparator = ',';
    KVR.separator = QStringLiteral(",");
    // Colours 0 through 4 are the same for both sensors, taken from ChannelColors.
    for (int i = 0; i <= 4; ++i) {
        KVR.Sensor1.Color[i] = ColorName(ChannelColors[i]);
        KVR.Sensor2.Color[i] = ColorName(ChannelColors[i]);
    }
}

QString TMainForm::GetVersionString()
{
    // Built from the three compile-time numbers: major 1, minor 5, patch 3 gives "v1.5.3".
    return QString::asprintf("v%d.%d.%d", KVR_VERSION_MAJOR, KVR_VERSION_MINOR, KVR_VERSION_PATCH);
}

// ---------------------------------------------------------------- side menu

void TMainForm::ArmAction(MenuAction& a, int imageIndex, const QString& caption, std::function<void()> handler)
{
    // Sets the entry's picture, caption and handler. Only the recording entry changes visibility:
    // arming it brings it into the menu. Every other entry stays visible, as a blank when
    // disarmed.
    a.imageIndex = imageIndex;
    a.action->setIcon(MenuIcon(imageIndex));
    a.action->setText(caption);
    a.handler = std::move(handler);
    if (&a == &TransferAction) a.action->setVisible(true);
}

void TMainForm::DisarmAction(MenuAction& a)
{
    // Index -1 makes the entry show no picture, and a null handler makes its trigger do nothing,
    // since makeAction skips an empty handler.
    a.imageIndex = -1;
    a.action->setIcon(QIcon());
    a.action->setText(QString());
    a.handler = nullptr;
    if (&a == &TransferAction) a.action->setVisible(false);
}

// Turns the three tables and the sum chart off and on, repaints included. imgMenuClick turns them
// off before opening or closing the menu, and SVOpened and SVClosed turn them on again.
void TMainForm::setShellControlsVisible(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{RLView, MultiRL1View, MultiRL2View, RChart1}) {
        w->setUpdatesEnabled(on);
        w->setVisible(on);
    }
}

void TMainForm::imgMenuClick()
{
    setShellControlsVisible(false);
    if (SV->Opened())
        SV->Close();
    else
        SV->Open();
}

// Opens or closes the menu like the menu button, but leaves the tables and chart shown.
void TMainForm::PortAction1Execute()
{
    if (SV->Opened())
        SV->Close();
    else
        SV->Open();
}

void TMainForm::SVOpening()
{
    // Text beside the pictures and the full opened width while the menu opens; SVOpened repeats
    // this before showing the views again.
    for (QToolButton* b : menuButtons) b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    catMenuItems->setFixedWidth(SV->OpenedWidth);
    ActivityIndicator1->SetIndicatorSize(ActivityIndicator::ExtraLarge);
}

void TMainForm::SVOpened()
{
    SVOpening();
    setShellControlsVisible(true);
}

void TMainForm::SVClosed()
{
    // Pictures only, the compact width and a medium indicator once the menu has closed.
    for (QToolButton* b : menuButtons) b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    catMenuItems->setFixedWidth(SV->CompactWidth);
    ActivityIndicator1->SetIndicatorSize(ActivityIndicator::Medium);
    setShellControlsVisible(true);
}

void TMainForm::Image1Click()
{
    // Opens the maker's site in the system's default browser.
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kMakerSite)));
}

bool TMainForm::event(QEvent* e)
{
    const bool done = QMainWindow::event(e);
    // The least size was made for the fonts of the machine the window was designed on; wider
    // fonts must not squeeze the pages below what they need (the live values would lose their
    // units), so the least size then grows.
    if (e->type() == QEvent::LayoutRequest && layout()) {
        // The larger of each side is taken: a layout that needs 1100 by 700 gives a least size of
        // 1100 by 750.
        const QSize least = kLeastWindowSize.expandedTo(layout()->totalMinimumSize());
        // Set only when it changes, not on every layout request.
        if (minimumSize() != least) setMinimumSize(least);
    }
    return done;
}

bool TMainForm::eventFilter(QObject* o, QEvent* e)
{
    // Resize and focus events are handled but still passed on; only the release on the logo is
    // consumed.
    if (o == PageControl1 && e->type() == QEvent::Resize) Guarded([&] { PageControl1Resize(); });
    if (o == RibbonComboBox1 && e->type() == QEvent::FocusIn) Guarded([&] { RibbonComboBox1Enter(); });
    if (o == Image1 && e->type() == QEvent::MouseButtonRelease) {
        Guarded([&] { Image1Click(); });
        return true;
    }
    return QMainWindow::eventFilter(o, e);
}

void TMainForm::MemoAdd(const QString& line)
{
    // At least the last kMemoLines lines stay.
    USBDataMemo->Add(ConsoleLine(line));
}

// ---------------------------------------------------------------- shutdown

void TMainForm::FormClose()
{
    // Settings are written first, so they are saved even when a serial failure after FormClosing
    // is set ends the program.
    WriteSettingsOnClose();
    FormClosing = true; // from here on a serial failure ends the program at once
    if (!ComException && PowerOn) {
        // A device that streams on must not hold the close.
        const QDeadlineTimer deadline(kSwitchOffBudgetMs);
        // Stops recording, then selects each sensor in turn and stops its dose, and finally
        // switches the device off. All six waits share one deadline of kSwitchOffBudgetMs.
        for (const char* line : {"Datarecording\tStop\r\n", "Set\tSensor1\r\n", "Datarecording\tDose\tStop\r\n",
                                 "Set\tSensor2\r\n", "Datarecording\tDose\tStop\r\n", "OFF\r\n"}) {
            USB_Send(QString::fromLatin1(line));
            WaitWhile(WaitForAnswer, deadline);
        }
    }
    DeviceConnected = false;
}

void TMainForm::closeEvent(QCloseEvent* e)
{
    // m_closeHandled makes the shutdown run only once, even when closing is requested again.
    if (!m_closeHandled) {
        m_closeHandled = true;
        Guarded([&] { FormClose(); });
        // Whatever wait is still running below us (a port search) ends now.
        SetAbortWaits(true);
    }
    // The close is always accepted, whatever the shutdown found.
    e->accept();
}

} // namespace kvr
