// Service mode against a simulated device: the console's buttons and what it shows, and the
// programming of a device's identity with its record in the serial-number registry.
#include <QtTest>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include "e2e_fixture.h"
#include "app/mainform.h"
#include "core/messages.h"
#include "device/comport.h"
#include "device/portlist.h"
#include "files/serialregistry.h"

using namespace kvr;

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The received lines that program the device's identity, once the simulator has read them all.
QStringList identityLines(Simulator& sim)
{
    QStringList out;
    for (const QString& l : sim.receivedSoFar())
        if (l.startsWith("SetHG")) out << l;
    return out;
}

} // namespace

class TestServiceE2E : public E2eTest {
    Q_OBJECT
    QTemporaryDir m_data;
    QStringList m_captions; // the captions of the boxes that offer OK and Cancel, in order

    QString registry() const { return RegistryFileName(m_data.path() + '/'); }
    QString token() const { return TMainForm::IdentityToken(); }

    // Start-up in service mode against the simulator.
    void startUp(TMainForm& f, Simulator& sim)
    {
        QDir().mkpath(m_cfg.filePath("KVR"));
        QFile ini(m_cfg.filePath("KVR/KVR.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QStringLiteral("[Setup]\r\nPortName=%1\r\nPfad=%2/\r\n[SYSTEM]\r\nVersion=%3\r\n")
                      .arg(sim.path(), m_data.path(), QStringLiteral(KVR_SERVICE_CODE))
                      .toUtf8());
        ini.close();
        PortName = sim.path();
        const QString p = sim.path();
        SetPortListSource([p] { return QStringList{p}; });
        f.PostCreate();
        QVERIFY(f.PageControl1->isTabVisible(f.PageControl1->indexOf(f.QPN)));
        QCOMPARE(Pfad, m_data.path() + '/');
        awaitDevice(f, sim, &m_messages);
        QVERIFY(f.DeviceConnected);
        sim.clearLog();
    }
    // Fills the factory tab as a technician would.
    static void fill(TMainForm& f, int serial, const QString& type, const QString& client, const QString& notes,
                     const QString& freeType = QString())
    {
        f.SerialNumber->setValue(serial);
        f.BuildDate->setDate(QDate(2025, 1, 20));
        f.ClientEdit1->setText(client);
        f.NotizEdit->setText(notes);
        f.TypeComboBox->setCurrentText(type);
        if (!freeType.isNull()) f.TypeEdit->setText(freeType);
    }

private slots:
    void initTestCase()
    {
        setUpCase();
        SetOkCancelHandler([this](MsgKind kind, const QString& t, const QString& caption) {
            m_messages << t;
            m_captions << caption + (kind == MsgKind::Question ? "/question" : "/notice");
            return m_answer;
        });
        SetRegistryClock([] { return EncodeDate(2026, 12, 14); });
    }
    void init()
    {
        setUpTest();
        m_captions.clear();
        QFile::remove(registry());
    }

    // The whole round: registry first, then the five lines with the token, then the device's
    // new identity read back into the tab; the console shows the traffic without the token.
    void programmingAnIdentityRecordsItAndTheDeviceTakesIt()
    {
        Simulator sim(QJsonObject{{"sethg_token", TMainForm::IdentityToken()}});
        TMainForm f;
        startUp(f, sim);
        const QString t = token();
        fill(f, 7, "KVR Pro (739 000)", "Labor Süd", "erste");
        f.TransferButton->click();
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('|')));
        QCOMPARE(f.PageControl1->currentWidget(), f.Transfer);
        QCOMPARE(identityLines(sim),
                 QStringList({
                     "SetHG\\t0815\\tBuildDate:\\t20.01.2025\\t" + t,
                     "SetHG\\t0815\\tSerial:\\t0007\\t" + t,
                     QStringLiteral("SetHG\\t0815\\tCustomer:\\tLabor Süd\\t") + t,
                     "SetHG\\t0815\\tTyp:\\t739000\\t" + t,
                     "SetHG\\t0815\\tNotes:\\terste\\t" + t,
                 }));
        QCOMPARE(sim.receivedSoFar().last(), QString("Info\\tDevice\\t"));
        // The device answered the closing request with what it now holds.
        BUSY_TRY_COMPARE(f.KVR.Serialnumber, QString("0007"));
        QCOMPARE(f.KVR.Typ, QString("739000"));
        QCOMPARE(f.ClientEdit1->text(), QStringLiteral("Labor Süd"));
        QCOMPARE(f.SerialNumber->value(), 7);
        QCOMPARE(f.NotizEdit->text(), QString("erste"));
        // The firm line follows the type the device reported before (the simulator's "RM-22").
        QCOMPARE(contents(registry()),
                 QByteArray("KVR Seriennummern\r\nKelvaro Dr. Tessand GmbH\r\nwww.example.com\r\n \r\n \r\n"
                            "Seriennummer;Herstellungsdatum;Programmierdatum;Kunde;Firmware\r\n"
                            "73 90 00 0007;20.01.2025;14.12.2026;Labor S\xFC"
                            "d;1.3.0815\r\n"));
        const QStringList memo = memoLines(f);
        QVERIFY(memo.contains("Txd: SetHG\t0815\tSerial:\t0007\t**"));
        for (const QString& l : memo) QVERIFY2(!(l.startsWith("Txd") && l.endsWith("\t" + t)), qPrintable(l));

        // The same serial again, as a free type, confirmed: one record, in its old place.
        sim.clearLog();
        const QByteArray before = contents(registry());
        fill(f, 7, "frei", "Labor Nord", "zweite", "Sonder 1");
        QVERIFY(f.TypeEdit->isEnabled());
        f.TransferButton->click();
        QCOMPARE(m_messages, QStringList{"Seriennummer existiert schon. Überschreiben?"});
        QCOMPARE(m_captions, QStringList{"Frage/question"});
        QCOMPARE(identityLines(sim).value(3), "SetHG\\t0815\\tTyp:\\tSonder 1\\t" + t);
        BUSY_TRY_COMPARE(f.KVR.Typ, QString("Sonder 1"));
        QCOMPARE(contents(registry()),
                 before.left(before.indexOf("73 90 00 0007"))
                     + "73 90 00 0007;20.01.2025;14.12.2026;Labor Nord;1.3.0815\r\n");
    }

    // Every way the programming stops before the device: nothing is sent, the registry is as it was.
    void refusedProgrammingSendsNothing_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("client");
        QTest::addColumn<bool>("registered"); // serial 2 is in the registry already
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("dataDirGone");
        QTest::addColumn<QString>("message");
        QTest::newRow("no type chosen") << ""
                                        << "Labor" << false << true << false << "Gerätetype auswählen";
        QTest::newRow("typed text that names no type")
            << "KVR Spezial"
            << "Labor" << false << true << false << "Gerätetype auswählen";
        const QString splits =
            "Kunde, Typ und Notiz dürfen keinen Tabulator, keinen Zeilenumbruch und kein Semikolon enthalten.";
        QTest::newRow("a TAB in the customer") << "KVR (739 001)"
                                               << "La\tbor" << false << true << false << splits;
        QTest::newRow("a line break in the customer") << "KVR (739 001)"
                                                      << "La\nbor" << true << true << false << splits;
        QTest::newRow("a ';' in the customer would split the registry record")
            << "KVR (739 001)"
            << "Labor; Halle" << false << true << false << splits;
        QTest::newRow("overwrite cancelled")
            << "KVR (739 001)"
            << "Labor" << true << false << false << "Seriennummer existiert schon. Überschreiben?";
        QTest::newRow("registry cannot be written") << "KVR (739 001)"
                                                    << "Labor" << false << true << true << "";
    }
    void refusedProgrammingSendsNothing()
    {
        QFETCH(QString, type);
        QFETCH(QString, client);
        QFETCH(bool, registered);
        QFETCH(bool, answer);
        QFETCH(bool, dataDirGone);
        QFETCH(QString, message);
        Simulator sim(QJsonObject{{"sethg_token", TMainForm::IdentityToken()}});
        TMainForm f;
        startUp(f, sim);
        const QByteArray before = "KVR Seriennummern\r\n73 90 00 0002;01.01.2020;01.01.2020;Alt;1.0\r\n";
        if (registered) {
            QFile r(registry());
            QVERIFY(r.open(QIODevice::WriteOnly));
            r.write(before);
        }
        if (dataDirGone) Pfad = m_data.path() + "/gone/";
        fill(f, 2, type, client, "keine");
        m_answer = answer;
        const int items = f.TypeComboBox->count();
        f.TransferButton->click();
        QCOMPARE(m_messages.size(), 1);
        if (message.isEmpty())
            QVERIFY2(m_messages[0].contains("KVR Serial.csv"), qPrintable(m_messages[0]));
        else
            QCOMPARE(m_messages[0], message);
        if (message == "Gerätetype auswählen") QCOMPARE(m_captions, QStringList{"Hinweis/notice"});
        if (!answer) QCOMPARE(m_captions, QStringList{"Frage/question"});
        QTest::qWait(300);
        QVERIFY(sim.received().isEmpty());
        QCOMPARE(contents(registry()), registered ? before : QByteArray("<missing>"));
        QCOMPARE(f.TypeComboBox->count(), items);
        QVERIFY(!QFileInfo::exists(m_data.path() + "/gone"));
    }

    // Each identity value reaches the device byte for byte, or is refused with its character
    // named before anything is recorded or sent: the link carries each character's low byte,
    // so "č" would arrive as CR and split the line.
    void identityTextsReachTheDeviceOnlyAsTyped_data()
    {
        QTest::addColumn<QString>("field"); // client, notes or type (the free type text)
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        QTest::newRow("Latin-1 accents in the customer") << "client" << QStringLiteral("Façade Müller ÿ") << "";
        QTest::newRow("Latin-1 signs in the notes") << "notes" << QStringLiteral("µW/cm² ± 5 °C") << "";
        QTest::newRow("č in the customer would go out as CR")
            << "client" << QStringLiteral("Kučera") << QStringLiteral("Kunde: Das Zeichen „č“ (U+010D)");
        QTest::newRow("Ċ in the customer would go out as LF")
            << "client" << QStringLiteral("Ċ") << QStringLiteral("Kunde: Das Zeichen „Ċ“ (U+010A)");
        QTest::newRow("ĉ in the free type would go out as TAB")
            << "type" << QStringLiteral("Typ ĉ") << QStringLiteral("Typ: Das Zeichen „ĉ“ (U+0109)");
        QTest::newRow("the euro sign in the notes")
            << "notes" << QStringLiteral("5 €") << QStringLiteral("Notiz: Das Zeichen „€“ (U+20AC)");
        QTest::newRow("an emoji in the notes would go out with a NUL")
            << "notes" << QStringLiteral("gut \U0001F600")
            << QStringLiteral("Notiz: Das Zeichen „\U0001F600“ (U+1F600)");
        QTest::newRow("a lone surrogate in the customer")
            << "client" << QString("a") + QChar(0xD83D) << QStringLiteral("Kunde: Das Zeichen U+D83D");
    }
    void identityTextsReachTheDeviceOnlyAsTyped()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        Simulator sim(QJsonObject{{"sethg_token", TMainForm::IdentityToken()}});
        TMainForm f;
        startUp(f, sim);
        fill(f, 11, field == "type" ? "frei" : "KVR (739 001)", field == "client" ? text : "Labor",
             field == "notes" ? text : "keine", field == "type" ? text : QString());
        f.TransferButton->click();
        if (!refusal.isEmpty()) {
            QCOMPARE(m_messages, QStringList{refusal + " kann nicht zum Gerät übertragen werden."});
            QTest::qWait(300);
            QVERIFY(sim.received().isEmpty());
            QCOMPARE(contents(registry()), QByteArray("<missing>"));
            return;
        }
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('|')));
        const QString key = field == "client" ? "Customer" : "Notes";
        BUSY_TRY_COMPARE(identityLines(sim).size(), 5);
        QCOMPARE(identityLines(sim).filter("\\t" + key + ":\\t"),
                 QStringList{"SetHG\\t0815\\t" + key + ":\\t" + text + "\\t" + token()});
        BUSY_TRY_COMPARE(field == "client" ? f.ClientEdit1->text() : f.NotizEdit->text(), text);
    }

    // Any line the program would put on the wire is held to the same rule, not only identity
    // values.
    void lineWithACharacterTheLinkCannotCarryIsNotSent()
    {
        Simulator sim;
        TMainForm f;
        startUp(f, sim);
        const int memo = memoLines(f).size();
        QVERIFY(!f.USB_Send(QStringLiteral("Help\tč\r\n")));
        QCOMPARE(m_messages, QStringList{"Das Zeichen „č“ (U+010D) kann nicht zum Gerät übertragen werden."});
        QVERIFY(f.USB_Send(QStringLiteral("Help\t\r\n")));
        BUSY_TRY_COMPARE(sim.received(), QStringList{"Help\\t"});
        QCOMPARE(memoLines(f).mid(memo).filter("Txd:"), QStringList{"Txd: Help\t"});
    }

    // Without a device nothing is recorded: a serial number in the registry stands for a device
    // that was programmed.
    void withoutADeviceNothingIsRecorded_data()
    {
        QTest::addColumn<bool>("everConnected");
        QTest::newRow("no device since the start") << false;
        QTest::newRow("the device is gone") << true;
    }
    void withoutADeviceNothingIsRecorded()
    {
        QFETCH(bool, everConnected);
        Simulator sim(QJsonObject{{"sethg_token", TMainForm::IdentityToken()}});
        TMainForm f;
        if (everConnected) {
            startUp(f, sim);
            sim.control("hangup");
            BUSY_TRY_VERIFY(!f.comPort->Connected());
        } else {
            Pfad = m_data.path() + '/';
            SetPortListSource([] { return QStringList(); });
        }
        QVERIFY(!f.DeviceConnected);
        m_messages.clear();
        fill(f, 3, "KVR (739 001)", "Labor", "keine");
        f.TransferButton->click();
        QCOMPARE(m_messages, QStringList{"Kein Gerät verbunden: die Seriennummer wurde nicht eingetragen."});
        QCOMPARE(contents(registry()), QByteArray("<missing>"));
    }

    // The data folder as the settings may hold it, without its trailing '/': the registry goes
    // into it, not beside it.
    void registryLandsInTheDataFolderWithoutATrailingSlash()
    {
        Simulator sim(QJsonObject{{"sethg_token", TMainForm::IdentityToken()}});
        TMainForm f;
        startUp(f, sim);
        Pfad = m_data.path();
        fill(f, 12, "KVR (739 001)", "Labor", "keine");
        f.TransferButton->click();
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('|')));
        QVERIFY(contents(registry()).contains("73 90 00 0012;"));
        QVERIFY(!QFileInfo::exists(m_data.path() + "KVR Serial.csv"));
    }

    void freeTypeEditFollowsTheTypeList()
    {
        TMainForm f;
        f.TypeComboBox->setCurrentIndex(4);
        QVERIFY(f.TypeEdit->isEnabled());
        f.TypeEdit->setText("Sonder");
        f.TypeComboBox->setCurrentIndex(2);
        QVERIFY(!f.TypeEdit->isEnabled());
        QVERIFY(f.TypeEdit->text().isEmpty());
        f.TypeComboBox->setCurrentText("frei");
        QVERIFY(f.TypeEdit->isEnabled());
        f.TypeComboBox->setCurrentText("frei!");
        QVERIFY(!f.TypeEdit->isEnabled());
        QCOMPARE(f.SelectedTypeIndex(), -1);
        // Typed text confirmed with Enter does not become an item of the list.
        f.TypeComboBox->lineEdit()->clear();
        QTest::keyClicks(f.TypeComboBox->lineEdit(), "KVR Spezial");
        QTest::keyClick(f.TypeComboBox->lineEdit(), Qt::Key_Return);
        QCOMPARE(f.TypeComboBox->count(), 5);
        QCOMPARE(f.SelectedTypeIndex(), -1);
    }

    // Each console button's line, sent without waiting for the answer, and the refusal of a
    // line the device does not know repeated once after its pause. One device for all buttons.
    void consoleButtonsSendTheirLines()
    {
        Simulator sim;
        TMainForm f;
        startUp(f, sim);
        const struct {
            QPushButton* button;
            QString line; // as the simulator logs it
            bool refused;
        } cases[] = {
            {f.TestButton, "DIES IST KEIN BEFEHL", true},
            {f.Button1, "kein Befehl", true},
            {f.HelpButton, "Help\\t", false},
            {f.InfoDeviceButton, "Info\\tDevice\\t", false},
            {f.InfoSens1, "Info\\tSensor1\\t", false},
            {f.InfoSens2, "Info\\tSensor2\\t", false},
            {f.JvBitBtn1, "Info\\tSettings\\t", false},
        };
        for (const auto& c : cases) {
            f.ClearBtn->click();
            QVERIFY(f.USBDataMemo->Lines().isEmpty());
            sim.clearLog();
            c.button->click();
            // No answer wait: the click returns with the answer still awaited.
            QVERIFY2(f.WaitForAnswer, qPrintable(c.line));
            const QStringList expected = c.refused ? QStringList{c.line, c.line} : QStringList{c.line};
            BUSY_TRY_COMPARE(sim.received(), expected);
            const QString sent = QString(c.line).replace("\\t", "\t");
            if (c.refused) BUSY_TRY_VERIFY(memoLines(f).contains("Txd Repeat: " + sent));
            QTest::qWait(c.refused ? 300 : 700);
            QCOMPARE(sim.received(), expected);
            QCOMPARE(memoLines(f).count("Txd: " + sent), 1);
        }
    }

    // A refused identity line goes out again with its token; the console masks it both times.
    void repeatedIdentityLineKeepsItsTokenOnTheWireOnly()
    {
        Simulator sim(QJsonObject{{"sethg_token", TMainForm::IdentityToken()}});
        TMainForm f;
        startUp(f, sim);
        const QString t = token();
        sim.control("refuse SetHG\\t0815\\tNotes:\\tkeine\\t" + t);
        fill(f, 9, "KVR (739 001)", "Labor", "keine");
        f.TransferButton->click();
        BUSY_TRY_COMPARE(identityLines(sim).count("SetHG\\t0815\\tNotes:\\tkeine\\t" + t), 2);
        const QStringList memo = memoLines(f);
        QCOMPARE(memo.count("Txd: SetHG\t0815\tNotes:\tkeine\t**"), 1);
        QCOMPARE(memo.count("Txd Repeat: SetHG\t0815\tNotes:\tkeine\t**"), 1);
        QVERIFY(!f.USBDataMemo->Lines().join("\n").contains("\t" + t));
    }

    // A lone CR or LF inside a received line does not break it into two console lines.
    void receivedLineIsOneConsoleLine()
    {
        Simulator sim;
        TMainForm f;
        startUp(f, sim);
        f.ClearBtn->click();
        sim.control("send first\\rsecond\\nthird\\r\\n");
        BUSY_TRY_COMPARE(memoLines(f), QStringList{QStringLiteral("first\u240Dsecond\u240Athird")});
    }

    void doseListingGoesToTheConsole()
    {
        TMainForm f;
        f.Button2->click();
        QVERIFY(f.USBDataMemo->Lines().isEmpty());
        f.RL->AddRow({"14.12.2026", "10:00:00", "1", "2", "", "", "", ""});
        f.RL->AddRow({"14.12.2026", "10:00:01", "1", "2", "0,5", "", "", ""});
        f.RL->AddRow({"14.12.2026", "10:00:02", "1", "2", "1,0", "", "", ""});
        f.Button2->click();
        QCOMPARE(memoLines(f), QStringList{"Dose start: 14.12.2026 10:00:01 0,5"});
    }
};

QTEST_MAIN(TestServiceE2E)
#include "test_service_e2e.moc"
