#include "servicelines.h"

namespace kvr {

QString IdentityTypeValue(int index, const QString& freeText)
{
    static const char* const kValues[] = {"739001", "739000", "739000XC", "739000XM"};
    if (index >= 0 && index < kFreeTypeIndex) return QString::fromLatin1(kValues[index]);
    if (index == kFreeTypeIndex) return freeText;
    return QString();
}

QString FirmwareBuild(const QString& firmware)
{
    return firmware.mid(4, 4);
}

bool IsIdentityTextSendable(const QString& text)
{
    for (QChar c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) return false;
    return true;
}

QStringList IdentityLines(const IdentityFields& f, const QString& token)
{
    const QString head = QStringLiteral("SetHG\t") + FirmwareBuild(f.Firmware);
    const QString tail = QLatin1Char('\t') + token + QStringLiteral("\r\n");
    const QString serial = IntToStr(f.Serial).rightJustified(4, QLatin1Char('0'));
    return {
        head + QStringLiteral("\tBuildDate:\t") + FormatDateTime(QStringLiteral("dd.mm.yyyy"), f.BuildDate) + tail,
        head + QStringLiteral("\tSerial:\t") + serial + tail,
        head + QStringLiteral("\tCustomer:\t") + f.Client + tail,
        head + QStringLiteral("\tTyp:\t") + f.TypeValue + tail,
        head + QStringLiteral("\tNotes:\t") + f.Notes + tail,
    };
}

QString MaskIdentityToken(const QString& consoleLine)
{
    for (const QLatin1String prefix : {QLatin1String("Txd: SetHG\t"), QLatin1String("Txd Repeat: SetHG\t")}) {
        if (!consoleLine.startsWith(prefix)) continue;
        const qsizetype tab = consoleLine.lastIndexOf(QLatin1Char('\t'));
        if (tab <= prefix.size() - 1) return consoleLine;
        return consoleLine.left(tab + 1) + QStringLiteral("**");
    }
    return consoleLine;
}

QString ConsoleLine(const QString& line)
{
    QString shown = MaskIdentityToken(line);
    shown.replace(QLatin1Char('\r'), QChar(0x240D));
    shown.replace(QLatin1Char('\n'), QChar(0x240A));
    return shown;
}

QString DoseListing(const TextTable& RL)
{
    QString out;
    bool inStretch = false;
    for (int r = 1; r <= RL.RowCount(); ++r) {
        const bool dose = !RL.Cell(5, r).isEmpty();
        if (!inStretch && dose) {
            out += QStringLiteral("Dose start: ") + RL.Cell(1, r) + QLatin1Char(' ') + RL.Cell(2, r)
                + QLatin1Char(' ') + RL.Cell(5, r) + QStringLiteral("\r\n");
            inStretch = true;
        } else if (inStretch && !dose) {
            out += QStringLiteral("Dose end: ") + RL.Cell(1, r - 1) + QLatin1Char(' ') + RL.Cell(2, r - 1)
                + QLatin1Char(' ') + RL.Cell(5, r - 1) + QStringLiteral("\r\n");
            inStretch = false;
        }
    }
    return out;
}

} // namespace kvr
