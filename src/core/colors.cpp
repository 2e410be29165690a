/*
 * Converts colours between the settings file's integer form, QColor and text. Names come from one
 * shared list, with a name preferred over the hex form when a value has one. Parsing tries names
 * first, then an integer.
 */
#include "colors.h"
#include "runtime.h"

#include <QRegularExpression>

namespace kvr {

const QList<QPair<QString, TColor>>& NamedColors()
{
    static const QList<QPair<QString, TColor>> list = {
        {"clBlack", 0x000000},      {"clMaroon", 0x000080},  {"clGreen", 0x008000}, {"clOlive", 0x008080},
        {"clNavy", 0x800000},       {"clPurple", 0x800080},  {"clTeal", 0x808000},  {"clGray", 0x808080},
        {"clSilver", 0xC0C0C0},     {"clRed", 0x0000FF},     {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
        {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    };
    return list;
}

QColor ToQColor(TColor c)
{
    // Red is taken from the low byte: 0x123456 gives red 0x56, green 0x34, blue 0x12.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TColor FromQColor(const QColor& c)
{
    // The alpha of the QColor is dropped.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

QString ColorToString(TColor c)
{
    for (const auto& p : NamedColors())
        if (p.second == c) return p.first;
    // A value with no name prints as eight upper-case hex digits: 0x123456 becomes "$00123456".
    return QStringLiteral("$%1").arg(uint(c), 8, 16, QChar('0')).toUpper().replace("$", "$");
}

bool IdentToColor(const QString& s, TColor& out)
{
    const QString t = s.trimmed();
    for (const auto& p : NamedColors()) {
        // Every listed name starts with "cl", so mid(2) lets "red" match "clRed" as well.
        if (p.first.compare(t, Qt::CaseInsensitive) == 0 || p.first.mid(2).compare(t, Qt::CaseInsensitive) == 0) {
            out = p.second;
            return true;
        }
    }
    int v = 0;
    // Only after no name matched is the trimmed text handed to TryStrToInt.
    if (TryStrToInt(t, v)) {
        out = v;
        return true;
    }
    return false;
}

QString ColorName(TColor c)
{
    QString n = ColorToString(c);
    // Hex digits contain no "l", so only named results change: "clMoneyGreen" becomes
    // "MoneyGreen".
    n.remove(QRegularExpression(QStringLiteral("cl"), QRegularExpression::CaseInsensitiveOption));
    return n;
}

} // namespace kvr
