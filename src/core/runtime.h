#pragma once
// The program's run-time layer: one process-wide number and date format record, the
// conversions whose texts the program shows and writes, date-times as days since
// 30 Dec 1899, and the waits that keep the event loop running.
#include <QString>
#include <QChar>
#include <QDateTime>
#include <QDeadlineTimer>
#include <stdexcept>
#include <functional>

namespace kvr {

struct TFormatSettings {
    QChar DecimalSeparator = ',';
    QChar ThousandSeparator = '.';
    QChar ListSeparator = ';';
    QChar DateSeparator = '.';
    QChar TimeSeparator = ':';
    QString ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
};

// The one process-wide format record. Parts of the program switch its decimal separator
// on purpose (data lines, files, the settings file); everything formats through it.
TFormatSettings& FormatSettings();

// Thrown by the conversions; its message is what the user sees in the message box.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& msg) : std::runtime_error(msg.toStdString()), m_msg(msg) {}
    const QString& message() const { return m_msg; }

private:
    QString m_msg;
};

// General format, at most 15 significant digits, current decimal separator
// ("1,5", "1E15", "1,23456789012346E-5", "INF", "-INF", "NAN").
QString FloatToStr(double v);
QString FloatToStr(double v, QChar decimalSeparator);
// General format with `precision` significant digits and at least `expDigits` exponent
// digits, current decimal separator: (9.25, 8, 2) "9,25", (123456789, 8, 2) "1,2345679E08",
// (0.00001234, 8, 2) "1,234E-05". FloatToStr is (v, 15, 0).
QString FloatToStrGeneral(double v, int precision, int expDigits);
QString FloatToStrGeneral(double v, int precision, int expDigits, QChar decimalSeparator);
// Parses with the current decimal separator only; blanks around the number are allowed.
// Throws EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(const QString& s);
double StrToFloatDef(const QString& s, double def);
bool TryStrToFloat(const QString& s, double& out);
bool TryStrToFloat(const QString& s, double& out, QChar decimalSeparator);
// Decimal integer, also "$"/"0x" hex like the framework. Throws "'<text>' is not a valid integer value".
int StrToInt(const QString& s);
int StrToIntDef(const QString& s, int def);
bool TryStrToInt(const QString& s, int& out);
QString IntToStr(long long v);

// ---- date-time: days since 30 Dec 1899, fraction = time of day ----
using TDateTime = double;
TDateTime Now();
TDateTime Date(); // today, no time part
TDateTime EncodeDate(int y, int m, int d);
TDateTime EncodeTime(int h, int n, int s, int ms);
// Exact decoding: the time is rounded to whole milliseconds before it is split, so
// a value that stands for 12:00:05 never decodes as 12:00:04.999.
void DecodeDate(TDateTime dt, int& y, int& m, int& d);
void DecodeTime(TDateTime dt, int& h, int& n, int& s, int& ms);
// Format patterns of the framework: d dd m mm yy yyyy h hh n nn s ss z zzz, '/' and ':' are
// the current date and time separators; text in quotes is copied.
QString FormatDateTime(const QString& fmt, TDateTime dt);
QString DateToStr(TDateTime dt); // ShortDateFormat
QString TimeToStr(TDateTime dt); // LongTimeFormat
QString DateTimeToStr(TDateTime dt);
// Parses with the short date format's order and the current date separator.
// Throws "'<text>' is not a valid date" / "... time" / "... date and time".
TDateTime StrToDate(const QString& s);
TDateTime StrToTime(const QString& s);
TDateTime StrToDateTime(const QString& s);
bool TryStrToDate(const QString& s, TDateTime& out);
bool TryStrToTime(const QString& s, TDateTime& out);
QDateTime DateTimeToQDateTime(TDateTime dt);
TDateTime QDateTimeToDateTime(const QDateTime& dt);

// ---- waits ----
// Waits ms milliseconds while the event loop keeps running: receive events, timers and clicks
// are handled inside. Blocks for the next event or the deadline; no spinning.
void Delay(unsigned ms);
// Keeps the event loop running while flag is set (the answer wait). The flag is cleared
// by a handler run inside the wait (a received answer or the time-out timer).
void WaitWhile(const bool& flag);
// The same, but returns at the deadline at the latest.
void WaitWhile(const bool& flag, const QDeadlineTimer& deadline);
// Called after every pass of the waits; the serial component uses it to hand over bytes that
// arrived while its own receive handler was running.
void AddWaitHook(std::function<void()> hook);
void RunWaitHooks();
// Set when the program is ending: waits return at once so that a search cannot hold the process.
void SetAbortWaits(bool on);
bool WaitsAborted();

} // namespace kvr
