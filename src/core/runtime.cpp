/*
 * Number, date-time and wait helpers that follow the framework's conventions on top of Qt.
 * Conversions read separators and date formats from one shared settings record returned by
 * FormatSettings(), so changing it changes every later conversion. Parsers come in three forms:
 * Try forms return false, throwing forms raise EConvertError, and Def forms return a default.
 * Date-times are days since the epoch as a double, with the fraction as the time of day. Waits
 * spin the Qt event loop, run the registered hooks on each pass, and stop early once
 * SetAbortWaits(true) is called.
 */
#include "runtime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <locale.h>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kvr {

TFormatSettings& FormatSettings()
{
    // Function-local static, built on first use, so callers in other files' static initialisation
    // still find it constructed.
    static TFormatSettings fs;
    return fs;
}

// ---------------------------------------------------------------- numbers

QString FloatToStr(double v)
{
    return FloatToStr(v, FormatSettings().DecimalSeparator);
}

QString FloatToStr(double v, QChar sep)
{
    // Uses 15 significant digits and no exponent padding: 0.1 gives "0", sep, "1", and 1e20 gives
    // "1E20".
    return FloatToStrGeneral(v, 15, 0, sep);
}

QString FloatToStrGeneral(double v, int precision, int expDigits)
{
    return FloatToStrGeneral(v, precision, expDigits, FormatSettings().DecimalSeparator);
}

QString FloatToStrGeneral(double v, int precision, int expDigits, QChar sep)
{
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (v == 0) return QStringLiteral("0");
    // Clamped so that to_chars gets 0..16 digits after the point; 17 significant digits are enough
    // to round-trip any double.
    precision = std::clamp(precision, 1, 17);
    // Rounded once to `precision` significant digits. to_chars, unlike printf, ignores the
    // C locale, which Qt sets from the environment: under a German locale printf writes a
    // ',' here and the digits after it were lost.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific, precision - 1);
    *res.ptr = 0;
    // buf: [-]d.ddd...e[+-]xx
    const char* p = buf;
    bool neg = false;
    if (*p == '-') {
        neg = true;
        ++p;
    }
    std::string digits;
    // Collects the mantissa digits without the point: 1.2345e+03 becomes digits 12345 with exp10
    // 3.
    digits += *p++;
    if (*p == '.') ++p;
    while (*p >= '0' && *p <= '9') digits += *p++;
    int exp10 = 0;
    if (*p == 'e' || *p == 'E') exp10 = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // Decimal exponent in the framework's sense: value = 0.d1d2... * 10^exponent.
    const int exponent = exp10 + 1;
    QString out;
    if (neg) out += '-';
    const int n = int(digits.size());
    // Scientific when the integer part would need more digits than precision, or the value is
    // below 0.0001. For example, 1e-5 has exponent -4 and gives "1E-5" with expDigits 0, or
    // "1E-05" with 2.
    if (exponent > precision || exponent < -3) {
        out += QChar(digits[0]);
        if (n > 1) {
            out += sep;
            out += QString::fromLatin1(digits.c_str() + 1);
        }
        out += 'E';
        const int e = exponent - 1;
        if (e < 0) out += '-';
        out += QString::fromLatin1(std::to_string(std::abs(e)).c_str()).rightJustified(expDigits, '0');
        return out;
    }
    // Below 1, zeros follow the separator: 0.00012 has exponent -3 and gives "0", sep, "000",
    // "12".
    if (exponent <= 0) {
        out += '0';
        out += sep;
        out += QString(-exponent, '0');
        out += QString::fromLatin1(digits.c_str());
        return out;
    }
    // A whole number gets zeros appended: 1200 has digits 12 and exponent 4, so two zeros follow.
    // Otherwise the separator goes after exponent digits, so 1234.5 gives "1234", sep, "5".
    if (n <= exponent) {
        out += QString::fromLatin1(digits.c_str());
        out += QString(exponent - n, '0');
    } else {
        out += QString::fromLatin1(digits.c_str(), exponent);
        out += sep;
        out += QString::fromLatin1(digits.c_str() + exponent);
    }
    return out;
}

bool TryStrToFloat(const QString& s, double& out, QChar sep)
{
    // Accepts only [sign] digits [sep digits] [e [sign] digits], with ASCII digits, and rewrites
    // sep as '.'. With sep ',', "-1,5e3" gives -1500; "5," and ",5" pass because at least one
    // mantissa digit is present.
    const QString t = s.trimmed();
    if (t.isEmpty()) return false;
    std::string c;
    c.reserve(t.size());
    int i = 0;
    const int n = t.size();
    if (t[i] == '+' || t[i] == '-') c += char(t[i++].unicode());
    int mant = 0;
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
        c += char(t[i++].unicode());
        ++mant;
    }
    if (i < n && t[i] == sep) {
        c += '.';
        ++i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
            c += char(t[i++].unicode());
            ++mant;
        }
    }
    if (mant == 0) return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        c += 'e';
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) c += char(t[i++].unicode());
        int ed = 0;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
            c += char(t[i++].unicode());
            ++ed;
        }
        // An 'e' with no digits after it, as in "1e", rejects the string rather than reading it as
        // 1.
        if (ed == 0) return false;
    }
    // Trailing text of any kind, a second separator included, rejects the whole string.
    if (i != n) return false;
    // The C locale's conversion whatever the environment's locale: the text is already in
    // its form, and Qt sets the process locale from the environment at start-up.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char* end = nullptr;
    const double v = strtod_l(c.c_str(), &end, cLocale);
    if (end == nullptr || *end != 0) return false;
    out = v;
    return true;
}

bool TryStrToFloat(const QString& s, double& out)
{
    return TryStrToFloat(s, out, FormatSettings().DecimalSeparator);
}

double StrToFloat(const QString& s)
{
    double v = 0;
    if (!TryStrToFloat(s, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return v;
}

double StrToFloatDef(const QString& s, double def)
{
    double v = 0;
    return TryStrToFloat(s, v) ? v : def;
}

// Reads hex after a '$' or "0x" prefix, else plain ASCII decimal, with an optional sign before
// either: "-$FF" gives -255. The value is built in 64 bits and must fit in 32, so "2147483648"
// fails while "-2147483648" passes.
bool TryStrToInt(const QString& s, int& out)
{
    QString t = s.trimmed();
    bool neg = false;
    if (t.startsWith('-')) {
        neg = true;
        t.remove(0, 1);
    } else if (t.startsWith('+'))
        t.remove(0, 1);
    bool ok = false;
    long long v = 0;
    if (t.startsWith('$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else {
        for (QChar ch : t)
            if (!(ch >= '0' && ch <= '9')) return false;
        // An empty string passes the digit loop, but toLongLong reports failure for it.
        v = t.toLongLong(&ok, 10);
    }
    if (!ok) return false;
    if (neg) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = int(v);
    return true;
}

int StrToInt(const QString& s)
{
    int v = 0;
    if (!TryStrToInt(s, v)) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

int StrToIntDef(const QString& s, int def)
{
    int v = 0;
    return TryStrToInt(s, v) ? v : def;
}

QString IntToStr(long long v)
{
    return QString::fromLatin1(std::to_string(v).c_str());
}

// ---------------------------------------------------------------- date-time

// Constant-initialised: a date-time computed during another file's static initialisation
// must not meet an epoch that is not constructed yet.
static constexpr QDate kEpoch = QDate::fromJulianDay(2415019); // 30 Dec 1899

TDateTime EncodeDate(int y, int m, int d)
{
    // Whole days from the epoch, so the epoch itself is 0 and earlier dates are negative.
    return double(kEpoch.daysTo(QDate(y, m, d)));
}

TDateTime EncodeTime(int h, int n, int s, int ms)
{
    // Fraction of a day: 12:00 gives 0.5, and 18:00 gives 0.75.
    return (((h * 60.0 + n) * 60.0 + s) * 1000.0 + ms) / 86400000.0;
}

// Milliseconds since the epoch, rounded: the one place where a date-time becomes whole units.
static long long toMs(TDateTime dt)
{
    // Date and time are both decoded from this one rounded count, so they agree. A value 0.4 ms
    // before midnight becomes the next day's 00:00:00.000, not 23:59:59.999 on the old date.
    return std::llround(dt * 86400000.0);
}

void DecodeDate(TDateTime dt, int& y, int& m, int& d)
{
    long long ms = toMs(dt);
    // The day count is rounded down for negative values too: -1.5 days gives day -2, not -1.
    long long days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    const QDate date = kEpoch.addDays(days);
    y = date.year();
    m = date.month();
    d = date.day();
}

void DecodeTime(TDateTime dt, int& h, int& n, int& s, int& ms)
{
    // For example, 0.75 gives 64800000 ms, decoded as 18:00:00.000.
    long long t = toMs(dt) % 86400000;
    if (t < 0) t = -t; // before the epoch the framework counts the fraction backwards
    h = int(t / 3600000);
    t %= 3600000;
    n = int(t / 60000);
    t %= 60000;
    s = int(t / 1000);
    ms = int(t % 1000);
}

QDateTime DateTimeToQDateTime(TDateTime dt)
{
    int y, m, d, h, n, s, ms;
    DecodeDate(dt, y, m, d);
    DecodeTime(dt, h, n, s, ms);
    return QDateTime(QDate(y, m, d), QTime(h, n, s, ms));
}

TDateTime QDateTimeToDateTime(const QDateTime& q)
{
    const QTime t = q.time();
    return EncodeDate(q.date().year(), q.date().month(), q.date().day())
        + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

TDateTime Now()
{
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Date()
{
    // Integer part of the current date-time, which is today at midnight.
    return std::floor(Now());
}

static QString pad(int v, int w)
{
    return QString::number(v).rightJustified(w, '0');
}

QString FormatDateTime(const QString& fmt, TDateTime dt)
{
    int y, m, d, h, n, s, ms;
    DecodeDate(dt, y, m, d);
    DecodeTime(dt, h, n, s, ms);
    const TFormatSettings& fs = FormatSettings();
    QString out;
    const int len = fmt.size();
    int i = 0;
    // Length of the run of c starting at i, compared case-insensitively, so "MM" and "mm" match
    // alike.
    auto run = [&](QChar c) {
        int k = 0;
        while (i + k < len && fmt[i + k].toLower() == c) ++k;
        return k;
    };
    while (i < len) {
        const QChar c = fmt[i];
        const QChar lc = c.toLower();
        // Quoted text is copied without its quotes; an unclosed quote takes the rest of the
        // format.
        if (c == '"' || c == '\'') {
            int j = fmt.indexOf(c, i + 1);
            if (j < 0) j = len;
            out += fmt.mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        if (c == '/') {
            out += fs.DateSeparator;
            ++i;
            continue;
        }
        if (c == ':') {
            out += fs.TimeSeparator;
            ++i;
            continue;
        }
        int k = run(lc);
        // A run of up to two y gives the two-digit year, a longer run the four-digit year, and the
        // whole run is used up.
        if (lc == 'y') {
            out += k <= 2 ? pad(y % 100, 2) : pad(y, 4);
            i += k;
            continue;
        }
        // 'm' is always the month, since minutes are 'n'. At most two letters are used per token,
        // so "mmm" in March gives "03" then "3".
        if (lc == 'm') {
            out += k >= 2 ? pad(m, 2) : QString::number(m);
            i += std::min(k, 2);
            continue;
        }
        if (lc == 'd') {
            out += k >= 2 ? pad(d, 2) : QString::number(d);
            i += std::min(k, 2);
            continue;
        }
        if (lc == 'h') {
            out += k >= 2 ? pad(h, 2) : QString::number(h);
            i += std::min(k, 2);
            continue;
        }
        if (lc == 'n') {
            out += k >= 2 ? pad(n, 2) : QString::number(n);
            i += std::min(k, 2);
            continue;
        }
        if (lc == 's') {
            out += k >= 2 ? pad(s, 2) : QString::number(s);
            i += std::min(k, 2);
            continue;
        }
        // Milliseconds take up to three letters, and "zzz" pads to three digits.
        if (lc == 'z') {
            out += k >= 3 ? pad(ms, 3) : QString::number(ms);
            i += std::min(k, 3);
            continue;
        }
        // Any other character, letters included, is copied as it stands.
        out += c;
        ++i;
    }
    return out;
}

// The stored format record uses '.' and ':' as placeholders for the separators, like the framework.
static QString withSeparators(const QString& f)
{
    // '.' becomes '/', which FormatDateTime replaces with the date separator, so "dd.mm.yyyy"
    // prints with whatever DateSeparator holds.
    QString r = f;
    r.replace('.', '/');
    return r;
}

QString DateToStr(TDateTime dt)
{
    return FormatDateTime(withSeparators(FormatSettings().ShortDateFormat), dt);
}
QString TimeToStr(TDateTime dt)
{
    return FormatDateTime(FormatSettings().LongTimeFormat, dt);
}
QString DateTimeToStr(TDateTime dt)
{
    QString s = DateToStr(dt);
    // The time is appended only when there is a fractional day, so midnight prints as a date
    // alone.
    if (dt - std::floor(dt) != 0) s += ' ' + TimeToStr(dt);
    return s;
}

// Splits on sep and requires every part to be 1 to 4 ASCII digits; an empty part, as in "1..2",
// fails.
static bool numbers(const QString& s, QChar sep, std::vector<int>& out)
{
    out.clear();
    const QStringList parts = s.trimmed().split(sep);
    for (const QString& p : parts) {
        const QString t = p.trimmed();
        if (t.isEmpty() || t.size() > 4) return false;
        for (QChar ch : t)
            if (!(ch >= '0' && ch <= '9')) return false;
        out.push_back(t.toInt());
    }
    return true;
}

bool TryStrToDate(const QString& s, TDateTime& out)
{
    std::vector<int> v;
    const TFormatSettings& fs = FormatSettings();
    if (!numbers(s, fs.DateSeparator, v) || v.size() != 3) return false;
    // Order of the fields follows the short date format.
    const QString f = fs.ShortDateFormat.toLower();
    // Ranking the positions of d, m and y in the format tells where each field stands. For
    // "dd.mm.yyyy" the order is 0,1,2; for "yyyy-mm-dd" it is 2,1,0.
    const int pd = f.indexOf('d'), pm = f.indexOf('m'), py = f.indexOf('y');
    int order[3];
    {
        std::vector<std::pair<int, int>> idx{{pd, 0}, {pm, 1}, {py, 2}};
        std::sort(idx.begin(), idx.end());
        for (int k = 0; k < 3; ++k) order[idx[k].second] = k;
    }
    int d = v[order[0]], m = v[order[1]], y = v[order[2]];
    // For example, 49 becomes 2049 and 50 becomes 1950.
    if (y < 100) y += y < 50 ? 2000 : 1900; // the framework's two-digit century window
    // Impossible dates such as 31 February are rejected rather than rolled over.
    if (!QDate::isValid(y, m, d)) return false;
    out = EncodeDate(y, m, d);
    return true;
}

bool TryStrToTime(const QString& s, TDateTime& out)
{
    std::vector<int> v;
    // Hours and minutes are required and seconds are optional: "7:05" gives 07:05:00. Milliseconds
    // are never read.
    if (!numbers(s, FormatSettings().TimeSeparator, v) || v.size() < 2 || v.size() > 3) return false;
    const int h = v[0], n = v[1], sec = v.size() > 2 ? v[2] : 0;
    if (h > 23 || n > 59 || sec > 59) return false;
    out = EncodeTime(h, n, sec, 0);
    return true;
}

TDateTime StrToDate(const QString& s)
{
    TDateTime d;
    if (!TryStrToDate(s, d)) throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(s));
    return d;
}

TDateTime StrToTime(const QString& s)
{
    TDateTime t;
    if (!TryStrToTime(s, t)) throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(s));
    return t;
}

TDateTime StrToDateTime(const QString& s)
{
    const QString t = s.trimmed();
    const int sp = t.indexOf(' ');
    TDateTime d, tm = 0;
    if (sp < 0) {
        if (TryStrToDate(t, d)) return d;
    } else if (TryStrToDate(t.left(sp), d) && TryStrToTime(t.mid(sp + 1), tm)) {
        return d + tm;
    }
    throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(s));
}

// ---------------------------------------------------------------- waits

static std::vector<std::function<void()>>& hooks()
{
    static std::vector<std::function<void()>> h;
    return h;
}
// Shared by all waits in the process. It stays set until cleared, and while it is set a wait
// returns without blocking.
static bool g_abort = false;

void AddWaitHook(std::function<void()> hook)
{
    // Hooks are only ever added, never removed, and run in the order they were added.
    hooks().push_back(std::move(hook));
}
void RunWaitHooks()
{
    for (auto& h : hooks()) h();
}
void SetAbortWaits(bool on)
{
    g_abort = on;
}
bool WaitsAborted()
{
    return g_abort;
}

void Delay(unsigned ms)
{
    // Zero returns at once, without running hooks or events.
    if (ms == 0) return;
    QElapsedTimer t;
    t.start();
    // A timer for the deadline wakes the blocking event wait; nothing else needs to tick.
    // It is re-armed for the time left whenever it fired early or inside a nested wait.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    for (;;) {
        // Hooks run before the time check, so even an elapsed delay runs them once.
        RunWaitHooks();
        const qint64 left = qint64(ms) - t.elapsed();
        if (g_abort || left <= 0) break;
        // Armed only when idle, for the time still left.
        if (!deadline.isActive()) deadline.start(int(left));
        // Blocks until an event arrives; the deadline timer makes sure one does.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void WaitWhile(const bool& flag, const QDeadlineTimer& deadline)
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    // The flag is read through a reference, so an event handler that clears it ends the wait.
    while (flag && !g_abort && !deadline.hasExpired()) {
        RunWaitHooks();
        // Hooks may clear the flag, and checking again avoids blocking for an event that might not
        // come.
        if (!flag) break;
        if (!wake.isActive() && !deadline.isForever())
            wake.start(int(std::clamp<qint64>(deadline.remainingTime(), 1, 1 << 30)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void WaitWhile(const bool& flag)
{
    // Without a timer, each pass waits for some other event, so the flag must be cleared by an
    // event handler or a hook.
    while (flag && !g_abort) {
        RunWaitHooks();
        if (!flag) break;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace kvr
