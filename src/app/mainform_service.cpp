// The service tabs: the console's raw request buttons, the identity programming of a device
// with its serial-number registry, and the dose listing.
#include "mainform.h"

#include "core/messages.h"
#include "device/comport.h"
#include "device/servicelines.h"
#include "files/serialregistry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#ifndef KVR_IDENTITY_TOKEN
#error "KVR_IDENTITY_TOKEN must come from the build configuration"
#endif

namespace kvr {

// The value is fixed at build time; the identity lines sent by TransferButtonClick carry it.
QString TMainForm::IdentityToken()
{
    return QStringLiteral(KVR_IDENTITY_TOKEN);
}

void TMainForm::buildServiceControls()
{
    // Connects a button to a member handler, run through Guarded like the other handlers.
    auto button = [this](QWidget* parent, const QString& caption, auto handler) {
        auto* b = new QPushButton(caption, parent);
        connect(b, &QPushButton::clicked, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
        return b;
    };
    // The line is fixed when the button is made and goes out through ConsoleButtonClick to
    // USB_Send on each click.
    auto lineButton = [this](QWidget* parent, const QString& caption, const char* line) {
        auto* b = new QPushButton(caption, parent);
        const QString text = QString::fromLatin1(line);
        connect(b, &QPushButton::clicked, this, [this, text] { Guarded([&] { ConsoleButtonClick(text); }); });
        return b;
    };

    auto* row = new QHBoxLayout;
    ClearBtn = button(Transfer, QStringLiteral("Clear"), &TMainForm::ClearBtnClick);
    TestButton = lineButton(Transfer, QStringLiteral("Testbefehl"), "DIES IST KEIN BEFEHL\r\n");
    HelpButton = lineButton(Transfer, QStringLiteral("HelpButton"), "Help\t\r\n");
    Button1 = lineButton(Transfer, QStringLiteral("Testbefehl"), "kein Befehl\r\n");
    InfoDeviceButton = lineButton(Transfer, QStringLiteral("Info Device"), "Info\tDevice\t\r\n");
    InfoSens1 = lineButton(Transfer, QStringLiteral("Info Sens1"), "Info\tSensor1\t\r\n");
    InfoSens2 = lineButton(Transfer, QStringLiteral("Info Sens 2"), "Info\tSensor2\t\r\n");
    JvBitBtn1 = lineButton(Transfer, QStringLiteral("Info Settings"), "Info\tSettings\t\r\n");
    for (QPushButton* b :
         {ClearBtn, TestButton, HelpButton, Button1, InfoDeviceButton, InfoSens1, InfoSens2, JvBitBtn1})
        row->addWidget(b);
    row->addStretch();
    // The row is added beneath what the Transfer page already holds; its layout is taken to be a
    // vertical box.
    static_cast<QVBoxLayout*>(Transfer->layout())->addLayout(row);

    // Typed text that names no item is no selection; it must not become an item of its own.
    TypeComboBox->setInsertPolicy(QComboBox::NoInsert);
    // Every text change, typed or picked, sets whether TypeEdit can be used.
    connect(TypeComboBox, &QComboBox::currentTextChanged, this,
            [this] { Guarded([&] { TypeComboBoxChange(); }); });

    // The new buttons sit in a row under the last row of the identity group's grid, across two
    // columns.
    auto* group = qobject_cast<QGroupBox*>(ClientEdit1->parentWidget());
    auto* grid = static_cast<QGridLayout*>(group->layout());
    auto* buttons = new QHBoxLayout;
    TransferButton = button(group, QStringLiteral("Transfer all"), &TMainForm::TransferButtonClick);
    Free = button(group, QStringLiteral("FREE"), &TMainForm::FreeClick);
    Button2 = button(group, QStringLiteral("Testbutton"), &TMainForm::Button2Click);
    buttons->addWidget(TransferButton);
    buttons->addWidget(Free);
    buttons->addWidget(Button2);
    buttons->addStretch();
    grid->addLayout(buttons, grid->rowCount(), 0, 1, 2);
}

void TMainForm::ClearBtnClick()
{
    USBDataMemo->Clear();
}

void TMainForm::ConsoleButtonClick(const QString& line)
{
    USB_Send(line);
}

int TMainForm::SelectedTypeIndex() const
{
    // Exact and case-sensitive, so text that names no item gives -1.
    return TypeComboBox->findText(TypeComboBox->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void TMainForm::TypeComboBoxChange()
{
    // Only the free type enables the type text; any other type empties it.
    if (SelectedTypeIndex() == kFreeTypeIndex) {
        TypeEdit->setEnabled(true);
    } else {
        TypeEdit->setEnabled(false);
        TypeEdit->clear();
    }
}

// Unlocks the identity fields so that they can be edited.
void TMainForm::FreeClick()
{
    ClientEdit1->setEnabled(true);
    BuildDate->setEnabled(true);
    SerialNumber->setEnabled(true);
}

bool TMainForm::SaveSeriennummer()
{
    RegistryEntry e;
    e.Serial = SerialNumber->value();
    e.BuildDate = QDateTimeToDateTime(BuildDate->date().startOfDay());
    e.Client = ClientEdit1->text();
    e.Firmware = KVR.Firmware;
    // The callback asks the user before an existing serial number is overwritten.
    const RegistryResult r = SaveSerialNumber(RegistryFileName(Pfad), e, KVR.Typ, [] {
        return AskOkCancel(QStringLiteral("Seriennummer existiert schon. Überschreiben?"), QStringLiteral("Frage"),
                           MsgKind::Question);
    });
    if (r.Status == RegistryStatus::Failed) ShowMessage(r.Error, MsgKind::Error);
    // True only when the entry was written; any other status returns false, and only a failure is
    // shown.
    return r.Status == RegistryStatus::Written;
}

void TMainForm::TransferButtonClick()
{
    const int type = SelectedTypeIndex();
    // The dialog serves as a notice here; its answer is not used.
    if (type < 0) {
        AskOkCancel(QStringLiteral("Gerätetype auswählen"), QStringLiteral("Hinweis"), MsgKind::Information);
        return;
    }
    IdentityFields f;
    f.Firmware = KVR.Firmware;
    f.BuildDate = QDateTimeToDateTime(BuildDate->date().startOfDay());
    f.Serial = SerialNumber->value();
    f.Client = ClientEdit1->text();
    f.TypeValue = IdentityTypeValue(type, TypeEdit->text());
    f.Notes = NotizEdit->text();
    // Checked before the registry: a serial number must not be recorded for an identity that
    // is never sent, or that the device would store as something else.
    const std::pair<QString, QString> values[] = {{QStringLiteral("Kunde"), f.Client},
                                                  {QStringLiteral("Typ"), f.TypeValue},
                                                  {QStringLiteral("Notiz"), f.Notes}};
    for (const auto& [field, text] : values) {
        if (const TextFault fault = IdentityTextFault(text); !fault.ok()) {
            ShowMessage(IdentityTextMessage(field, fault), MsgKind::Warning);
            return;
        }
    }
    // Both the port and an answering device are needed.
    if (!comPort->Connected() || !DeviceConnected) {
        ShowMessage(QStringLiteral("Kein Gerät verbunden: die Seriennummer wurde nicht eingetragen."),
                    MsgKind::Warning);
        return;
    }
    if (!SaveSeriennummer()) // nothing is sent for a serial number the registry refused
        return;
    PageControl1->setCurrentWidget(Transfer); // the console shows the device's answers to the identity lines
    // Half a second between lines.
    for (const QString& line : IdentityLines(f, IdentityToken())) {
        USB_Send(line);
        Delay(500);
    }
    KVR.Client.clear(); // the identity shown is read back from the device below
    KVR.Serialnumber.clear();
    KVR.Typ.clear();
    KVR.Notiz.clear();
    UpdateInspector();
    // Asks the device for its identity, so the fields cleared above are filled again from its
    // answer.
    USB_Send(QStringLiteral("Info\tDevice\t\r\n"));
    Delay(200);
}

void TMainForm::Button2Click()
{
    const QString listing = DoseListing(*RL);
    // An empty listing adds nothing to the console.
    if (listing.isEmpty()) return;
    // The listing's line ends become the console's own lines; MemoAdd would show them as
    // characters of one line.
    QString text = listing;
    // Drops the final line end so the split gives no empty last line: "a\r\nb\r\n" becomes
    // "a\r\nb", split into "a" and "b".
    text.chop(2);
    for (const QString& line : text.split(QStringLiteral("\r\n"))) MemoAdd(line);
}

} // namespace kvr
