// The settings dialog and the settings file on the main window: the dialog's creation, the
// start-up read, the shutdown write, the "Setup" entry, the data-directory edit and what a
// display-mode switch of the dialog does to the charts' bookkeeping.
#include "mainform.h"
#include "sidemenu.h"

#include "core/messages.h"
#include "settings/datadir.h"
#include "settings/setupform.h"
#include "settings/setupini.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>

namespace kvr {

namespace {

// What the settings file reads and writes on the main window. It holds nothing of its own, so
// each caller makes one for the length of its call.
class SettingsHost final : public SetupIniHost {
public:
    explicit SettingsHost(TMainForm& form) : m_f(form) {}

    QChar& decimal() override { return m_f.Decimal; }
    Device& device() override { return m_f.KVR; }

    bool sideMenuOpen() const override { return m_f.SV->Opened(); }
    // Through the split view, so that its opening and closing events run as for a click.
    void setSideMenuOpen(bool open) override
    {
        if (open)
            m_f.SV->Open();
        else
            m_f.SV->Close();
    }

    // Position of the frame, size of the client area: what move() and resize() take back.
    QRect windowNormalBounds() const override
    {
        QRect normal = m_f.normalGeometry();
        if (!normal.isValid()) normal = m_f.geometry();
        const QPoint frameOffset = m_f.geometry().topLeft() - m_f.pos();
        return QRect(normal.topLeft() - frameOffset, normal.size());
    }
    bool windowMaximized() const override { return m_f.isMaximized(); }
    void setWindowNormal() override { m_f.setWindowState(m_f.windowState() & ~Qt::WindowMaximized); }

    void setWindowBounds(const QRect& bounds, bool maximized) override
    {
        if (m_f.isMaximized()) m_f.setWindowState(m_f.windowState() & ~Qt::WindowMaximized);
        QList<QRect> screens;
        if (const QScreen* primary = QGuiApplication::primaryScreen()) screens << primary->availableGeometry();
        for (const QScreen* s : QGuiApplication::screens())
            if (s != QGuiApplication::primaryScreen()) screens << s->availableGeometry();
        const QSize frame = m_f.frameGeometry().size() - m_f.geometry().size();
        const QRect placed = PlaceRestoredWindow(bounds, m_f.minimumSize(), frame, screens);
        // resize() keeps the window's minimum size, so the small stored default comes up at it.
        m_f.resize(placed.size());
        m_f.move(placed.topLeft());
        if (maximized) m_f.setWindowState(m_f.windowState() | Qt::WindowMaximized);
    }

    DirectoryEdit* dataDirectoryEdit() override { return m_f.JvDirectoryEdit1; }
    void redrawFromTables() override { m_f.ShowFile(); }
    void refreshInspectors() override { m_f.RefreshInspectors(); }
    void showMessage(const QString& text) override { ShowMessage(text); }

private:
    TMainForm& m_f;
};

} // namespace

void TMainForm::CreateSetupForm()
{
    SetupForm = new TSetupForm(this);
    connect(SetupForm, &TSetupForm::displayModeChanged, this,
            [this](int chart) { Guarded([&] { SetupDisplayModeChanged(chart); }); });
    connect(JvDirectoryEdit1, &DirectoryEdit::afterDialog, this, [this](const QString& name, bool accepted) {
        Guarded([&] { JvDirectoryEdit1AfterDialog(name, accepted); });
    });
    connect(JvDirectoryEdit1, &DirectoryEdit::editingFinished, this,
            [this] { Guarded([&] { JvDirectoryEdit1Exit(); }); });
}

// ---------------------------------------------------------------- start-up and shutdown

void TMainForm::ReadSettingsOnStart()
{
    SettingsHost host(*this);
    const SettingsResult r = ReadSetupIni(host, *SetupForm, true);
    // Until a device answers in this run, the port to keep is the one stored.
    AnsweredPortName = PortName;
    SettingsUnusableAtStart = r.unusablePath;
    // An unreadable file or folder is worth telling; values replaced by their defaults are
    // only logged (the next write stores the defaults anyway).
    if (!r.ok) ShowMessage(r.message, MsgKind::Warning);
}

void TMainForm::WriteSettingsOnClose()
{
    // A search without an answer leaves PortName on the last port it tried; the file keeps
    // the port that last answered, so the next start tries the device's port first again.
    const QString current = PortName;
    if (!AnsweredPortName.isEmpty()) PortName = AnsweredPortName;
    SettingsResult r;
    // Whatever happens here, the shutdown goes on: the device still gets its switch-off lines.
    Guarded([&] {
        SettingsHost host(*this);
        r = WriteSetupIni(host, *SetupForm, true);
    });
    PortName = current;
    // The user heard at start-up that the settings path cannot be used; that it was left
    // alone again at the close is no news.
    if (!r.ok && !(r.unusablePath && SettingsUnusableAtStart)) ShowMessage(r.message, MsgKind::Warning);
}

bool TMainForm::SetTimeOption() const
{
    return SetupForm && SetupForm->SetTimeCheckBox->isChecked();
}

// ---------------------------------------------------------------- the "Setup" entry

void TMainForm::SetupActionExecute()
{
    SettingsHost host(*this);
    RunSetupDialog(*SetupForm, host);
}

void TMainForm::SetupDisplayModeChanged(int chart)
{
    // The chart is cleared, and its counter, start time and previous values start afresh;
    // a sum-chart start time of 0 makes the next data line start a new time base for all.
    switch (chart) {
    case TSetupForm::SumChart: ResetSumChartMode(Charts.RChart1, *this); break;
    case TSetupForm::ChannelChart: ResetChannelChartMode(Charts.ChannelRChart, *this); break;
    case TSetupForm::Multi1Chart: ResetMultiChart1Mode(Charts.MultiChart1, *this); break;
    case TSetupForm::Multi2Chart: ResetMultiChart2Mode(Charts.MultiChart2, *this); break;
    default: break;
    }
}

// ---------------------------------------------------------------- data directory

void TMainForm::JvDirectoryEdit1AfterDialog(const QString& name, bool accepted)
{
    SettingsHost host(*this);
    DataDirectoryAfterDialog(*JvDirectoryEdit1, *SetupForm, host, name, accepted);
}

void TMainForm::JvDirectoryEdit1Exit()
{
    SettingsHost host(*this);
    DataDirectoryExit(*JvDirectoryEdit1, *SetupForm, host);
}

} // namespace kvr
