#include "entries.h"

#include "core/records.h"
#include "core/texttable.h"
#include "device/answerparser.h"
#include "device/recording.h"

#include <QString>
#include <cstdlib>

namespace kvr::fuzz {

namespace {

// The main window's side of the receive chain with every wait and every send doing
// nothing, so no pause of the link slows the fuzzer down; the recording branches go to
// the real header and data-line handling with real tables.
class QuietSink : public ReceiveSink {
public:
    QuietSink(Device& kvr, ReceiveFlags& flags) : m_kvr(kvr), m_f(flags) {}

    AnswerParser* parser = nullptr;
    // Chunks still to come; a refusal's pause delivers the next one nested, as a receive
    // event does when it arrives during the pause.
    const std::uint8_t* rest = nullptr;
    std::size_t restSize = 0;
    std::uint32_t seed = 0;

    // Cuts the next receive event off the remaining input.
    bool NextChunk(QString& chunk)
    {
        if (restSize == 0) return false;
        seed = seed * 1103515245u + 12345u;
        // Mostly small events, now and then everything at once.
        const std::size_t want = (seed >> 16) % 8 == 0 ? restSize : 1 + (seed >> 16) % 97;
        const std::size_t n = want < restSize ? want : restSize;
        chunk = QString::fromLatin1(reinterpret_cast<const char*>(rest), qsizetype(n));
        rest += n;
        restSize -= n;
        return true;
    }

    void Log(const QString&) override {}
    void ShowError(const QString&) override {}
    bool USB_Send(const QString&) override { return true; }
    void WritePort(const QString&) override {}
    void Delay(unsigned) override
    {
        QString chunk;
        if (m_nested < 4 && NextChunk(chunk)) {
            ++m_nested;
            parser->Receive(chunk);
            --m_nested;
        }
    }
    void StopTransferWatchdog() override {}
    void StartTimer2() override {}
    void StopTimer2() override {}
    void HandleRecordingHeader(const QString& line) override
    {
        RecordingFlags rf = Flags();
        kvr::HandleRecordingHeader(line, m_kvr, rf, Tables(), HeaderOptions{});
        Store(rf);
    }
    void HandleDataLine(const QString& line) override
    {
        if (!m_f.ReadData) return;
        DataLineInput in;
        in.CH1DoseOn = (seed & 1) != 0;
        in.CH2DoseOn = (seed & 2) != 0;
        in.Arrival = 46000.5 + m_rows / 86400.0;
        in.StartTime = m_startTime;
        RecordingFlags rf = Flags();
        const DataLineResult r = kvr::HandleDataLine(line, m_kvr, rf, Tables(), in);
        Store(rf);
        if (r.Accepted) {
            ++m_rows;
            if (r.FirstSample) m_startTime = r.Zeit;
            // Every table got its row, and the sum table's row is the one reported.
            if (r.Row != RL.RowCount()) std::abort();
        }
    }
    void RefreshInspectors() override {}
    void UpdateInspector() override {}
    void ShowAveraging(int) override {}
    void ShowDeviceControls() override {}
    void ShowSensorControls(int, bool) override {}
    void ShowChannelTabs(int, bool) override {}
    void ShowSetupChannels(int, int count) override
    {
        // The settings dialog has controls for four channels per head and no more.
        if (count > 4) std::abort();
    }
    void ShowRecordingControls(bool) override {}
    void SetUnitButton(int, int) override {}
    void SetUnitCaption(int, int, const QString&) override {}
    void ShowSerialNumber(const QString&) override {}
    void ShowType(const QString&) override {}
    void ShowBuildDate(TDateTime) override {}
    void ShowClient(const QString&) override {}
    void ShowNotes(const QString&) override {}
    void SetSumAxisVisible(int, bool) override {}
    void SetSumAxisCaption(int, const QString&) override {}
    void SetSumAxis2Pos(int) override {}
    void ShowChannelChartAxis(int, const QString&) override {}

    TextTable RL, MultiRL1, MultiRL2;

private:
    RecordingFlags Flags() const
    {
        RecordingFlags rf;
        rf.ReadData = m_f.ReadData;
        rf.ReadDevice = m_f.ReadDevice;
        rf.ReadSensor1 = m_f.ReadSensor1;
        rf.ReadSensor2 = m_f.ReadSensor2;
        rf.HasHeader1 = m_hasHeader1;
        rf.HasHeader2 = m_hasHeader2;
        return rf;
    }
    void Store(const RecordingFlags& rf)
    {
        m_f.ReadData = rf.ReadData;
        m_f.ReadDevice = rf.ReadDevice;
        m_f.ReadSensor1 = rf.ReadSensor1;
        m_f.ReadSensor2 = rf.ReadSensor2;
        m_hasHeader1 = rf.HasHeader1;
        m_hasHeader2 = rf.HasHeader2;
    }
    RecordingTables Tables() { return RecordingTables{RL, MultiRL1, MultiRL2}; }

    Device& m_kvr;
    ReceiveFlags& m_f;
    bool m_hasHeader1 = false;
    bool m_hasHeader2 = false;
    int m_nested = 0;
    int m_rows = 0;
    TDateTime m_startTime = 0;
};

} // namespace

void ReceiveChain(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return;
    Device kvr;
    ResetSensorRecords(kvr);
    ReceiveFlags flags;
    const std::uint8_t mode = data[0];
    flags.TestComPort = mode & 1;
    flags.RepeatStr = (mode & 2) ? QStringLiteral("Set\tUnit\t1\r\n") : QString();
    // Heads already known from an earlier answer, as when a recording starts after start-up.
    if (mode & 4) {
        for (Sensor* s : {&kvr.Sensor1, &kvr.Sensor2}) {
            s->connected = s->ShowSum = true;
            s->NumberOfChannels = 1 + ((mode >> 3) & 3);
        }
    }
    QuietSink sink(kvr, flags);
    AnswerParser parser(kvr, flags, sink);
    sink.parser = &parser;
    sink.seed = data[1];
    sink.rest = data + 2;
    sink.restSize = size - 2;

    QString chunk;
    while (sink.NextChunk(chunk)) {
        parser.Receive(chunk);
        // The receive buffer is bounded whatever arrives.
        if (parser.AnswerUSB().Buffer().size() > 2 * LineFramer::kCap + 2) std::abort();
    }
    // Timer2 may fire at any moment; afterwards the chain must still take a header.
    parser.Timer2Timer();
    parser.ResetLink();
}

} // namespace kvr::fuzz
