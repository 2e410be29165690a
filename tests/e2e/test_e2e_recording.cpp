// A recording from the simulated device through the real main window into a data file: the
// header and data lines reach the tables and the displays, and Save writes a file whose every
// line can be worked out from the simulator's value formulas.
#include <QtTest>
#include <QComboBox>
#include <QJsonArray>
#include <QLCDNumber>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>

#include "e2e_fixture.h"
#include "../files/filesizelimit.h"
#include "display/livegrid.h"
#include "display/toggleswitch.h"

#include <cerrno>

using namespace kvr;

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// One head of a scenario, with the simulator's defaults filled in.
struct Head {
    int s = 1;
    bool present = true;
    QString name, serial, calib, typeNumber, wave, range, unit, doseUnit;
    double base = 0, step = 0.5;
    int decimals = 1;
    struct Channel {
        QString type, wave, range;
    };
    QList<Channel> channels;
    int count() const { return int(channels.size()); }
};

Head headOf(const QJsonObject& scenario, int s)
{
    const QJsonObject o = scenario["sensors"].toArray().at(s - 1).toObject();
    Head h;
    h.s = s;
    h.present = o["present"].toBool(true);
    h.name = o["name"].toString(s == 1 ? "UVAB" : "UVC");
    h.serial = o["serial"].toString(QString("S%1-10%2").arg(s).arg(40 + s));
    h.calib = o["calibration_date"].toString("01.02.2024");
    h.typeNumber = o["type_number"].toString(QString("UV-%1").arg(s));
    h.wave = o["wavelength_range"].toString("280 - 400 nm");
    h.range = o["measuring_range"].toString("0 - 2000 W/m2");
    const int unit = o["unit"].toInt(0);
    const QJsonArray units =
        o.contains("units") ? o["units"].toArray() : QJsonArray{"W/m2", QStringLiteral("\u00B5W/cm2"), "mW/cm2"};
    const QJsonArray doses = o.contains("dose_units")
        ? o["dose_units"].toArray()
        : QJsonArray{"J/m2", QStringLiteral("\u00B5J/cm2"), "mJ/cm2"};
    h.unit = units.at(unit).toString();
    h.doseUnit = doses.at(unit).toString();
    h.base = o.contains("base") ? o["base"].toDouble() : 100.0 * s;
    h.step = o["step"].toDouble(0.5);
    h.decimals = o["decimals"].toInt(1);
    const QStringList defaultTypes{"UVA", "UVB", "UVC", "VIS"};
    const QJsonValue ch = o["channels"];
    const int n = ch.isArray() ? int(ch.toArray().size()) : ch.toInt(1);
    for (int k = 1; k <= n; ++k) {
        const QJsonObject c = ch.isArray() ? ch.toArray().at(k - 1).toObject() : QJsonObject();
        h.channels.append({c["type"].toString(defaultTypes[k - 1]), c["wavelength_range"].toString(h.wave),
                           c["measuring_range"].toString(h.range)});
    }
    return h;
}

// The device's number text as the tables hold it: its decimals, ',' for '.'.
QString cell(double v, int decimals)
{
    return QString::asprintf("%.*f", decimals, v).replace('.', ',');
}

// Values of head h at sample n (0 = the first sample after Start), the simulator's formulas.
double channelValue(const Head& h, int k, int n)
{
    return h.base + 10 * k + h.step * n;
}
double headValue(const Head& h, int n)
{
    if (h.count() == 1) return h.base + h.step * n;
    double sum = 0;
    for (int k = 1; k <= h.count(); ++k) sum += channelValue(h, k, n);
    return sum;
}
// Dose recording on since before Start: the dose counter is n + 1 at sample n.
double dose(const Head& h, int k, int n, bool doseOn)
{
    return doseOn ? (n + 1) * (h.s + 0.1 * k) : 0.0;
}
// The temperature cell is the number formatted anew: no trailing zero decimals.
QString temperature(const Head& h, int n)
{
    QString t = cell(20 + h.s + 0.1 * (n % 10), h.decimals);
    if (t.contains(',')) {
        while (t.endsWith('0')) t.chop(1);
        if (t.endsWith(',')) t.chop(1);
    }
    return t;
}

QStringList sensorBlock(const Head& h)
{
    QStringList l{"", QString("[CH%1 Info]").arg(h.s),
                  QString("Sensor type;%1fach, %2, KVR-Digital Sensor").arg(h.count()).arg(h.name),
                  "Type;" + h.typeNumber, "Serial number;" + h.serial, "Calibration date;" + h.calib,
                  // The ranges are kept as the device sent them, blank after the key included.
                  "Wavelength range; " + h.wave, "Measuring range; " + h.range};
    if (h.count() > 1) {
        l << QString("Number of Channels; %1").arg(h.count());
        for (int k = 1; k <= h.count(); ++k)
            l << QString("-Channel %1-;%2").arg(k).arg(h.channels[k - 1].type)
              << "Wavelength range; " + h.channels[k - 1].wave << "Measuring range; " + h.channels[k - 1].range;
    }
    return l;
}

QString titles(const Head& h, const QString& prefix, const QString& unit)
{
    QString t;
    if (h.count() > 1)
        for (const Head::Channel& c : h.channels)
            t += prefix + QString("CH%1: ").arg(h.s) + c.type + " [" + unit + "];";
    return t + prefix + QString("CH%1: ").arg(h.s) + h.name + " [" + unit + "];";
}

QString values(const Head& h, int n, bool doses, bool doseOn)
{
    QString t;
    if (h.count() > 1)
        for (int k = 1; k <= h.count(); ++k)
            t += cell(doses ? dose(h, k, n, doseOn) : channelValue(h, k, n), h.decimals) + ';';
    // The head's dose cell is filled only while the window's dose switch is on.
    if (doses) return t + (doseOn ? cell(dose(h, 0, n, true), h.decimals) : QString()) + ';';
    return t + cell(headValue(h, n), h.decimals) + ';';
}

} // namespace

class TestE2eRecording : public E2eTest {
    Q_OBJECT
    QTemporaryDir m_out;

    QJsonObject scenarioFile(const QString& file)
    {
        QFile f(QStringLiteral(KVR_SIM).section('/', 0, -2) + "/scenarios/" + file);
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    // Saves into `path` and checks that the file tells of every head of the scenario that gave
    // rows: its info block and its column titles, as a save with no head lost writes them.
    void expectHeadsDescribed(TMainForm& f, const QString& scenario, const QString& path)
    {
        expectHeadsDescribed(f, scenarioFile(scenario), path);
    }
    void expectHeadsDescribed(TMainForm& f, const QJsonObject& sc, const QString& path)
    {
        QCOMPARE(saveThroughMenu(f, path).size(), f.RL->RowCount());
        const QStringList lines = QString::fromLatin1(contents(path)).split("\r\n");
        const Head h1 = headOf(sc, 1), h2 = headOf(sc, 2);
        for (const Head& h : {h1, h2}) {
            const QStringList block = sensorBlock(h);
            const int at = int(lines.indexOf(block[1]));
            QVERIFY2((at >= 0) == h.present, qPrintable(block[1]));
            if (h.present) QCOMPARE(lines.mid(at - 1, block.size()), block);
        }
        // A head absent from the start has the device's "nC" for a name and no units.
        const auto group = [](const Head& h, const QString& prefix, const QString& unit) {
            return h.present ? titles(h, prefix, unit) : prefix + QString("CH%1: nC [];").arg(h.s);
        };
        const int header = int(lines.indexOf(QRegularExpression(";Date .*")));
        QVERIFY(header > 0);
        QCOMPARE(lines[header],
                 ";Date [DD.MM.YYYY]; Time [HH:MM:SS];" + group(h1, "", h1.unit) + group(h2, "", h2.unit)
                     + group(h1, "Dose ", h1.doseUnit) + group(h2, "Dose ", h2.doseUnit)
                     + QStringLiteral("Temp. CH1 [\u00B0C];Temp. CH2 [\u00B0C]"));
    }

    // Powers the device on, switches sensor 1's dose recording on, records `rows` samples
    // and stops, the way a person does it from the window.
    void record(TMainForm& f, Simulator& sim, int rows)
    {
        powerOn(f, sim);
        if (QTest::currentTestFailed()) return;
        QVERIFY(f.KVR.Sensor1.connected);
        f.CH1_Dose->setOn(true);
        f.TransferActionExecute();
        BUSY_TRY_VERIFY(f.RL->RowCount() >= rows);
        f.TransferActionExecute();
        QVERIFY(!f.ReadData);
    }

private slots:
    void initTestCase() { setUpCase(); }
    void init() { setUpTest(); }

    void recordAndSave_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("two plus one") << "default.json";
        QTest::newRow("four plus four") << "four-four.json";
        QTest::newRow("four plus one") << "four-one.json";
    }
    void recordAndSave()
    {
        QFETCH(QString, scenario);
        const QJsonObject sc = scenarioFile(scenario);
        const Head h1 = headOf(sc, 1), h2 = headOf(sc, 2);
        Simulator sim(QJsonObject{{"rate_ms", 100}}, scenario);
        TMainForm f;
        // Left over from an earlier series: the new header must start every chart line afresh.
        f.Save1 = f.Save2 = f.TempSave1 = f.TempSave2 = 7;
        f.SaveMulti1[1] = f.SaveMulti2[2] = f.SaveChannel[3] = 7;
        f.ZeitDisplay->hide();
        record(f, sim, 4);
        if (QTest::currentTestFailed()) return;

        QVERIFY(!f.ZeitDisplay->isHidden());
        // The charts drew the samples from the new series' values, not from the leftovers.
        for (double v :
             {f.Save1, f.Save2, f.TempSave1, f.TempSave2, f.SaveMulti1[1], f.SaveMulti2[2], f.SaveChannel[3]})
            QVERIFY(v != 7);
        QVERIFY(f.StartTime > 0);
        QCOMPARE(f.StartTime1, f.StartTime);
        QVERIFY(f.OldDateTime >= f.StartTime);
        const int rows = f.RL->RowCount();
        QCOMPARE(f.MultiRL1->RowCount(), rows);
        QCOMPARE(f.MultiRL2->RowCount(), rows);
        QCOMPARE(f.PageControl1->isTabVisible(f.PageControl1->indexOf(f.Multi1)), h1.count() > 1);
        QCOMPARE(f.PageControl1->isTabVisible(f.PageControl1->indexOf(f.MultiTable2)), h2.count() > 1);
        const int last = rows - 1;
        QCOMPARE(f.LiveGrid->Cell(0, 1), h1.name);
        QCOMPARE(f.LiveGrid->Cell(1, 1), cell(headValue(h1, last), h1.decimals) + ' ' + h1.unit);
        QCOMPARE(f.LiveGrid->Cell(2, 1), cell(dose(h1, 0, last, true), h1.decimals) + ' ' + h1.doseUnit);
        QCOMPARE(f.KVR.Sensor1.Wert[0], headValue(h1, last));

        ScriptedDialogs dialogs;
        const QString path = m_out.filePath(QFileInfo(scenario).baseName() + ".csv");
        dialogs.names = {path};
        f.SaveQuestions = &dialogs;
        f.Save_KVRClick();
        QCOMPARE(dialogs.asked, 1);
        QVERIFY(dialogs.errors.isEmpty());
        QCOMPARE(CurrentFileName, path);
        QCOMPARE(f.windowTitle(), "Software KVR - " + QFileInfo(path).fileName());

        const QByteArray bytes = contents(path);
        QVERIFY(bytes.endsWith("\r\n"));
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        QVERIFY(bytes.contains("Temp. CH1 [\xB0"
                               "C]"));
        QStringList lines = QString::fromLatin1(bytes).split("\r\n");
        lines.removeLast();

        QStringList want{"KVR data file",
                         DataFileHost(f.KVR.Typ),
                         "",
                         "[KVR Info]",
                         sc["ident"].toString().section(' ', 1),
                         "Firmware;" + sc["device"]["firmware"].toString(),
                         "Serial N.;" + sc["device"]["serial"].toString(),
                         "Type;" + sc["device"]["type"].toString(),
                         "Manu.Date;" + sc["device"]["manu_date"].toString(),
                         "",
                         "[Measurement information]",
                         "Measurement mode;Timing;",
                         "time interval;1 s",
                         "Averaging;1s",
                         "File name;" + path,
                         "Decimal separator;, [comma]"};
        want << sensorBlock(h1) << sensorBlock(h2);
        const QRegularExpression date(R"(^\d\d\.\d\d\.\d{4}$)"), time(R"(^\d\d:\d\d:\d\d$)");
        for (int r = 1; r <= rows; ++r) {
            QVERIFY2(date.match(f.RL->Cell(1, r)).hasMatch(), qPrintable(f.RL->Cell(1, r)));
            QVERIFY2(time.match(f.RL->Cell(2, r)).hasMatch(), qPrintable(f.RL->Cell(2, r)));
        }
        want << ""
             << ""
             << "***File open***;" + f.RL->Cell(1, 1) + ';' + f.RL->Cell(2, 1)
             << QString(33, '*') + "Measurements " + QString(33, '*')
             << ";Date [DD.MM.YYYY]; Time [HH:MM:SS];" + titles(h1, "", h1.unit) + titles(h2, "", h2.unit)
                + titles(h1, "Dose ", h1.doseUnit) + titles(h2, "Dose ", h2.doseUnit)
                + QStringLiteral("Temp. CH1 [\u00B0C];Temp. CH2 [\u00B0C]");
        for (int r = 1; r <= rows; ++r) {
            const int n = r - 1;
            want << ';' + f.RL->Cell(1, r) + ';' + f.RL->Cell(2, r) + ';' + values(h1, n, false, true)
                    + values(h2, n, false, false) + values(h1, n, true, true) + values(h2, n, true, false)
                    + temperature(h1, n) + ';' + temperature(h2, n);
        }
        want << ""
             << "***File closed***;" + f.RL->Cell(1, rows) + ';' + f.RL->Cell(2, rows);

        for (int i = 0; i < std::min(lines.size(), want.size()); ++i) QCOMPARE(lines[i], want[i]);
        QCOMPARE(lines.size(), want.size());
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
    }

    // A save that fails leaves the file that was there, the current file name and the caption.
    void failedSaveKeepsFileNameAndCaption()
    {
        Simulator sim(QJsonObject{{"rate_ms", 100}});
        TMainForm f;
        record(f, sim, 3);
        if (QTest::currentTestFailed()) return;

        QTemporaryDir out;
        ScriptedDialogs dialogs;
        const QString saved = out.filePath("kept.csv"), other = out.filePath("other.csv");
        dialogs.names = {saved, other};
        f.SaveQuestions = &dialogs;
        f.KVR_CSV_SaveClick();
        QCOMPARE(CurrentFileName, saved);
        const QString caption = f.windowTitle();
        QCOMPARE(caption, QString("Software KVR - kept.csv"));
        const QByteArray before = contents(saved);
        QVERIFY(before.size() > 1000);
        // One more sample, so an overwrite that went through would change the file.
        f.RL->AddRow({"01.01.2027", "00:00:00"});

        {
            FileSizeLimit limit(256);
            f.Save_KVRClick();     // Save: over the current file, no question
            f.KVR_CSV_SaveClick(); // Save As: to a new name
        }
        QCOMPARE(dialogs.errors, QStringList(2, qt_error_string(EFBIG)));
        QCOMPARE(contents(saved), before);
        QVERIFY(!QFile::exists(other));
        QCOMPARE(CurrentFileName, saved);
        QCOMPARE(f.windowTitle(), caption);
        // No half-written temporary file is left beside them.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.csv"});
    }

    // A sensor head unplugged during a recording says "not connected". While another head is
    // there the recording goes on; when the last one goes, the recording ends as a stop ends
    // it: the device hears the stop, the rows stay and can be saved, the entry and the switch
    // no longer claim a recording. Either way the saved file still tells of every head that
    // gave rows, the lost ones included.
    void lastSensorGoneEndsTheRecording_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QList<int>>("unplugged");
        QTest::addColumn<bool>("ends");
        QTest::newRow("the only head gone") << "one-sensor.json" << QList<int>{1} << true;
        QTest::newRow("one of two heads gone: the recording goes on") << "default.json" << QList<int>{1} << false;
        QTest::newRow("the other of two heads gone: the recording goes on")
            << "default.json" << QList<int>{2} << false;
        QTest::newRow("both heads gone, one after the other") << "default.json" << QList<int>{1, 2} << true;
    }
    void lastSensorGoneEndsTheRecording()
    {
        QFETCH(QString, scenario);
        QFETCH(QList<int>, unplugged);
        QFETCH(bool, ends);
        Simulator sim(QJsonObject{{"rate_ms", 100}}, scenario);
        TMainForm f;
        powerOn(f, sim);
        if (QTest::currentTestFailed()) return;
        f.TransferActionExecute();
        BUSY_TRY_VERIFY(f.RL->RowCount() >= 2);
        sim.clearLog();
        for (int s : unplugged) {
            sim.control(QStringLiteral("sensor %1 off").arg(s));
            sim.control(QStringLiteral("send Sensor %1: not connected\\r\\n").arg(s));
        }
        const QString last = QStringLiteral("Sensor %1: not connected").arg(unplugged.last());
        BUSY_TRY_VERIFY(memoLines(f).contains(last));
        if (!ends) {
            // The device streams on, and nothing stops it.
            const int memo = memoLines(f).size();
            BUSY_TRY_VERIFY(memoLines(f).size() > memo + 2);
            QVERIFY(f.ReadData);
            QCOMPARE(MeasurementOpen, 1);
            QVERIFY(f.ToggleSwitch2->isOn());
            QVERIFY(f.TransferAction.handler);
            QVERIFY(!sim.received().contains("Datarecording\\tStop"));
            f.TransferActionExecute();
            BUSY_TRY_VERIFY(sim.received().contains("Datarecording\\tStop"));
            expectHeadsDescribed(f, scenario, m_out.filePath("one-unplugged.csv"));
            return;
        }
        BUSY_TRY_COMPARE(sim.received().count("Datarecording\\tStop"), 1);
        QVERIFY(!f.ReadData);
        QCOMPARE(MeasurementOpen, 0);
        QVERIFY(!f.ToggleSwitch2->isOn());
        QVERIFY(f.ToggleSwitch2->isHidden());
        QVERIFY(!f.TransferAction.handler);
        for (QRadioButton* b : f.UnitButtons()) QVERIFY(b->isEnabled());
        QVERIFY(f.PrintAction1.handler);
        // The device is quiet now; whatever was on its way when it stopped is not taken.
        const int rows = f.RL->RowCount();
        QVERIFY(rows >= 2);
        QTest::qWait(400);
        QCOMPARE(f.RL->RowCount(), rows);
        QVERIFY(f.SaveAction1.handler);
        expectHeadsDescribed(f, scenario, m_out.filePath("unplugged.csv"));
    }

    // Sensor 1 unplugged while sensor 2 measures on: the device names it "nC" in its lines and
    // says it is gone, and the rows go on with sensor 2's values. Plugged in again, it answers
    // with its identity and its own values come back. The saved file tells of both heads, with
    // the names and units the recording's header gave them.
    void rowsGoOnWhileSensor1IsLostAndAfterItIsBack_data()
    {
        QTest::addColumn<QJsonObject>("overrides"); // over default.json
        const auto head = [](const QString& name, int unit) {
            return QJsonObject{{"name", name}, {"sensor_type", name}, {"unit", unit}, {"channels", 1}};
        };
        QTest::newRow("two one-channel heads")
            << QJsonObject{{"sensors", QJsonArray{head("UVA", 0), head("UVC", 1)}}};
        QTest::newRow("a two-channel sensor 1") << QJsonObject{};
    }
    void rowsGoOnWhileSensor1IsLostAndAfterItIsBack()
    {
        QFETCH(QJsonObject, overrides);
        QJsonObject sc = scenarioFile("default.json");
        for (auto it = overrides.begin(); it != overrides.end(); ++it) sc.insert(it.key(), it.value());
        const Head h1 = headOf(sc, 1), h2 = headOf(sc, 2);
        QJsonObject fast = overrides;
        fast.insert("rate_ms", 100);
        Simulator sim(fast);
        TMainForm f;
        powerOn(f, sim);
        if (QTest::currentTestFailed()) return;
        f.CH1_Dose->setOn(true);
        f.TransferActionExecute();
        BUSY_TRY_VERIFY(f.RL->RowCount() >= 2);

        sim.control("sensor 1 off");
        sim.control("announce 1");
        BUSY_TRY_VERIFY(memoLines(f).contains("Sensor 1: not connected"));
        const int rowsAtLoss = f.RL->RowCount();
        BUSY_TRY_VERIFY(f.RL->RowCount() >= rowsAtLoss + 3);
        QVERIFY(f.ReadData);

        sim.control("sensor 1 on");
        sim.control("announce 1");
        BUSY_TRY_COMPARE(memoLines(f).count("Sensor 1 END"), 2);
        const int rowsAtReturn = f.RL->RowCount();
        BUSY_TRY_VERIFY(f.RL->RowCount() >= rowsAtReturn + 2);
        f.TransferActionExecute();
        BUSY_TRY_VERIFY(sim.received().contains("Datarecording\\tStop"));

        // Each row is one sample n of the simulator, told by sensor 2's value: sensor 2's cells
        // are exactly the device's, and sensor 1's are its own or, while it is gone, "nC"'s.
        enum Phase { Before, Lost, Back };
        Phase phase = Before;
        int lostRows = 0, backRows = 0, lastN = -1;
        const int rows = f.RL->RowCount();
        for (int r = 1; r <= rows; ++r) {
            const QByteArray where = QString("row %1").arg(r).toUtf8();
            const double v2 = QString(f.RL->Cell(4, r)).replace(',', '.').toDouble();
            const int n = qRound((v2 - h2.base) / h2.step);
            QVERIFY2(n > lastN, where);
            lastN = n;
            QVERIFY2(f.RL->Cell(4, r) == cell(headValue(h2, n), h2.decimals), where);
            QVERIFY2(f.RL->Cell(8, r) == temperature(h2, n), where);
            const bool lost = f.RL->Cell(3, r) == "0,0";
            if (lost && phase == Before) phase = Lost;
            if (!lost && phase == Lost) phase = Back;
            QVERIFY2(lost == (phase == Lost), where);
            if (lost) {
                ++lostRows;
                QVERIFY2(f.RL->Cell(5, r) == "0,0" && f.RL->Cell(7, r) == "0", where);
                if (h1.count() > 1)
                    for (int k = 1; k <= h1.count(); ++k) QVERIFY2(f.MultiRL1->Cell(3 * k, r).isEmpty(), where);
                continue;
            }
            backRows += phase == Back;
            QVERIFY2(f.RL->Cell(3, r) == cell(headValue(h1, n), h1.decimals), where);
            QVERIFY2(f.RL->Cell(7, r) == temperature(h1, n), where);
            if (h1.count() > 1)
                for (int k = 1; k <= h1.count(); ++k)
                    QVERIFY2(f.MultiRL1->Cell(3 * k, r) == cell(channelValue(h1, k, n), h1.decimals), where);
        }
        QVERIFY(lostRows >= 3);
        QVERIFY(backRows >= 2);
        // The live grid names the head's units again.
        QCOMPARE(f.LiveGrid->Cell(1, 1), f.RL->Cell(3, rows) + ' ' + h1.unit);
        QCOMPARE(f.LiveGrid->Cell(2, 1), f.RL->Cell(5, rows) + ' ' + h1.doseUnit);

        expectHeadsDescribed(f, sc, m_out.filePath(QString("lost-and-back-%1.csv").arg(h1.count())));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
    }

    // The only head says "not connected" inside the recording start's pause: the line waits
    // at the port when the entry is pressed, and the window reads the port only in its event
    // loop, which first runs in that pause. The head's loss takes the entry and the switch
    // away, so the start must not leave the device recording: it ends as a stop.
    void lastSensorGoneInTheStartsPauseLeavesTheDeviceStopped()
    {
        Simulator sim(QJsonObject{{"rate_ms", 100}}, "one-sensor.json");
        TMainForm f;
        powerOn(f, sim);
        if (QTest::currentTestFailed()) return;
        QVERIFY(f.TransferAction.handler);
        const QString gone = QStringLiteral("Sensor 1: not connected");
        sim.control(QStringLiteral("sensor 1 off"));
        sim.control(QStringLiteral("send %1\\r\\n").arg(gone));
        // The simulator has written the line once it has answered a later command.
        sim.receivedSoFar();
        QVERIFY(!memoLines(f).contains(gone));

        f.TransferActionExecute();
        QVERIFY(memoLines(f).contains(gone));
        const auto lastRecordingCommand = [&sim] {
            const QStringList rx =
                sim.receivedSoFar().filter(QRegularExpression("^Datarecording\\\\t(Start|Stop)$"));
            return rx.isEmpty() ? QString() : rx.last();
        };
        QCOMPARE(lastRecordingCommand(), QString("Datarecording\\tStop"));
        QCOMPARE(MeasurementOpen, 0);
        QVERIFY(!f.ReadData);
        QVERIFY(!f.ToggleSwitch2->isOn());
        QVERIFY(!f.TransferAction.handler);
        for (QRadioButton* b : f.UnitButtons()) QVERIFY(b->isEnabled());
        QVERIFY(f.PrintAction1.handler);
    }

    // No averaging item selected (the device never told it) still saves, with an empty value.
    void saveWithoutAveraging()
    {
        Simulator sim(QJsonObject{{"rate_ms", 100}});
        TMainForm f;
        record(f, sim, 2);
        if (QTest::currentTestFailed()) return;
        f.MittelungComboBox->setCurrentIndex(-1);
        ScriptedDialogs dialogs;
        const QString path = m_out.filePath("noavg.csv");
        dialogs.names = {path};
        f.SaveQuestions = &dialogs;
        f.Save_KVRClick();
        QVERIFY(dialogs.errors.isEmpty());
        const QList<QByteArray> lines = contents(path).split('\n');
        QVERIFY(lines.contains("Averaging;\r"));
        QCOMPARE(CurrentFileName, path);
    }
};

QTEST_MAIN(TestE2eRecording)
#include "test_e2e_recording.moc"
