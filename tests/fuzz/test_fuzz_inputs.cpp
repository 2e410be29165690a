// Every input kept beside the fuzzers goes through the same entry the fuzzer used. A fault
// shows as a sanitizer report, an abort of the entry's own checks, or a crash.
#include <QtTest>

#include "fuzz/entries.h"

namespace {

using Entry = void (*)(const std::uint8_t*, std::size_t);

struct Target {
    const char* name;
    Entry entry;
};

const Target kTargets[] = {
    {"receive", kvr::fuzz::ReceiveChain},
    {"ini", kvr::fuzz::IniReader},
    {"csv", kvr::fuzz::DelimitedText},
    {"datafile", kvr::fuzz::DataFileParse},
};

} // namespace

class TestFuzzInputs : public QObject {
    Q_OBJECT
private slots:
    void keptInputRunsClean_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("file");
        for (int t = 0; t < int(std::size(kTargets)); ++t)
            for (const char* kind : {"seeds", "regressions"}) {
                const QDir dir(QStringLiteral(KVR_FUZZ_DIR "/%1/%2").arg(kind, kTargets[t].name));
                for (const QString& f : dir.entryList(QDir::Files, QDir::Name))
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(kTargets[t].name, kind, f)))
                        << t << dir.filePath(f);
            }
    }
    void keptInputRunsClean()
    {
        QFETCH(int, target);
        QFETCH(QString, file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        kTargets[target].entry(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               std::size_t(bytes.size()));
    }

    // Lines far past the receive buffer's cap, in one event and in small ones: the fuzzers
    // rarely build inputs this long.
    void overlongStreamsRunClean_data()
    {
        QTest::addColumn<QByteArray>("input");
        const QByteArray big(300 * 1024, 'x');
        QTest::newRow("one event, no CR LF") << (QByteArray("\x00\x07", 2) + big);
        QTest::newRow("small events, then a line") << (QByteArray("\x00\x01", 2) + big + "\r\nKVR\r\n");
        QTest::newRow("NUL and 0xFF bytes") << (QByteArray("\x04\x02", 2) + QByteArray(200 * 1024, '\0')
                                                + QByteArray(70 * 1024, '\xff') + "\r\n;;;;;;;;;;;;;;;;\r\n");
    }
    void overlongStreamsRunClean()
    {
        QFETCH(QByteArray, input);
        kvr::fuzz::ReceiveChain(reinterpret_cast<const std::uint8_t*>(input.constData()),
                                std::size_t(input.size()));
    }
};

QTEST_GUILESS_MAIN(TestFuzzInputs)
#include "test_fuzz_inputs.moc"
