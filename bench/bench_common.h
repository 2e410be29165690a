#pragma once
// What several benchmarks share: the process's memory and processor figures and the device's
// lines for two four-channel heads.
#include <QFile>
#include <QString>
#include <sys/resource.h>
#include <unistd.h>

namespace bench {

// Processor time of the whole process, every thread, user and system, in seconds.
inline double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A "Key:" figure of /proc/self/status in KiB (VmHWM: peak resident, VmRSS: resident now);
// -1 where it cannot be read.
inline long StatusKiB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray k(key);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(k)) return line.mid(k.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

inline long PeakKiB()
{
    return StatusKiB("VmHWM:");
}
inline long ResidentKiB()
{
    return StatusKiB("VmRSS:");
}

// Lowers the peak-resident mark (VmHWM) to what is resident now, so that a later PeakKiB()
// counts only what came after; false where the kernel does not offer it.
inline bool ResetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// Resident bytes now, from /proc/self/statm; 0 where it cannot be read.
inline long ResidentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> v = f.readAll().split(' ');
    return v.size() > 1 ? v[1].toLong() * sysconf(_SC_PAGESIZE) : 0;
}

// The recording header as the device sends it for two four-channel heads, without its CR LF.
inline QString TwoHeadHeaderLine()
{
    QString h;
    for (int s = 1; s <= 2; ++s) {
        h += QStringLiteral("Sensor %1;").arg(s);
        for (int i = 1; i <= 4; ++i)
            h += QStringLiteral("Messwert C%1%2 [W/m2];Offset;Dosis [J/m2];Min;Max;").arg(s).arg(i);
        h += QStringLiteral("Summe [W/m2];Offset;Dosis [J/m2];Min;Max;Temp [\u00B0C];");
    }
    return h;
}

// Data line n of such a recording, with its CR LF.
inline QString TwoHeadDataLine(int n)
{
    QString line;
    auto num = [](double v) { return QString::asprintf("%.1f;", v); };
    for (int s = 1; s <= 2; ++s) {
        line += QStringLiteral("Sens%1;").arg(s);
        double head = 0;
        for (int i = 1; i <= 4; ++i) {
            const double v = s * 100 + i * 10 + n * 0.5;
            head += v;
            line += num(v) + num(0) + num((n + 1) * (s + 0.1 * i)) + num(s * 100 + i * 10) + num(v);
        }
        line += num(head) + num(0) + num(n + 1) + num(0) + num(head) + num(20 + s + (n % 10) * 0.1);
    }
    return line + QStringLiteral("\r\n");
}

} // namespace bench
