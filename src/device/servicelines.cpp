/*
 * Prepares identity data for the device. It finds the first character the link or the identity
 * fields refuse and words the message. It builds the five SetHG lines that carry one identity and
 * hides their trailing token on the console. DoseListing separately reports the stretches of a sum
 * table whose dose column is filled.
 */
#include "servicelines.h"

namespace kvr {

QString IdentityTypeValue(int index, const QString& freeText)
{
    static const char* const kValues[] = {"739001", "739000", "739000XC", "739000XM"};
    // An index below kFreeTypeIndex picks a fixed type value, kFreeTypeIndex takes the user's
    // text, and any other index yields an empty string.
    if (index >= 0 && index < kFreeTypeIndex) return QString::fromLatin1(kValues[index]);
    if (index == kFreeTypeIndex) return freeText;
    return QString();
}

QString FirmwareBuild(const QString& firmware)
{
    // Takes characters five to eight of the firmware text; a shorter text gives a shorter or empty
    // result.
    return firmware.mid(4, 4);
}

namespace {

// The code point starting at text[i] (a lone surrogate stands for itself) and its length.
char32_t codePointAt(const QString& text, qsizetype i, qsizetype& length)
{
    const QChar c = text.at(i);
    length = 1;
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        length = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    return c.unicode();
}

QString codePointName(char32_t cp)
{
    // A code point is named in hex whatever the process's number format says.
    static const char kHex[] = "0123456789ABCDEF";
    QString hex;
    // Writes at least four digits, more when needed: 0x41 gives "0041", 0x1F600 gives "1F600".
    for (char32_t v = cp; v != 0 || hex.size() < 4; v >>= 4) hex.prepend(QLatin1Char(kHex[v & 0xF]));
    const QString code = QStringLiteral("U+") + hex;
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    // Surrogates and unprintable code points are shown by their code alone; others are also shown
    // as the quoted character, for example „A“ (U+0041).
    if (surrogate || !QChar::isPrint(cp)) return code;
    return QStringLiteral("„") + QString::fromUcs4(&cp, 1) + QStringLiteral("“ (") + code + QLatin1Char(')');
}

bool splitsFields(char32_t cp)
{
    return cp == U'\t' || cp == U'\r' || cp == U'\n' || cp == U';';
}

bool isControl(char32_t cp)
{
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

template <typename Refused>
TextFault firstFault(const QString& text, Refused refused)
{
    TextFault f;
    qsizetype length = 1;
    // Steps by code point, so a surrogate pair is judged and reported as one character; At is the
    // index of its first unit.
    for (qsizetype i = 0; i < text.size(); i += length) {
        const char32_t cp = codePointAt(text, i, length);
        if (!refused(cp)) continue;
        f.At = i;
        f.Name = codePointName(cp);
        f.SplitsFields = splitsFields(cp);
        return f;
    }
    return f;
}

} // namespace

TextFault LinkTextFault(const QString& line)
{
    // A lone surrogate's code is above 0xFF as well.
    return firstFault(line, [](char32_t cp) { return cp > 0xFF; });
}

QString LinkTextMessage(const TextFault& fault)
{
    return QStringLiteral("Das Zeichen ") + fault.Name
        + QStringLiteral(" kann nicht zum Gerät übertragen werden.");
}

TextFault IdentityTextFault(const QString& text)
{
    // Tab, CR and LF are controls already; the splitter test adds ';', which would split the
    // device's fields.
    return firstFault(text, [](char32_t cp) { return cp > 0xFF || isControl(cp) || splitsFields(cp); });
}

QString IdentityTextMessage(const QString& field, const TextFault& fault)
{
    if (fault.SplitsFields)
        return QStringLiteral(
            "Kunde, Typ und Notiz dürfen keinen Tabulator, keinen Zeilenumbruch und kein Semikolon enthalten.");
    return field + QStringLiteral(": ") + LinkTextMessage(fault);
}

QStringList IdentityLines(const IdentityFields& f, const QString& token)
{
    const QString head = QStringLiteral("SetHG\t") + FirmwareBuild(f.Firmware);
    const QString tail = QLatin1Char('\t') + token + QStringLiteral("\r\n");
    // Serial 7 becomes "0007"; longer numbers are not cut.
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
        // The last tab lies within the prefix, so no token field follows and the line is shown as
        // it is.
        if (tab <= prefix.size() - 1) return consoleLine;
        // Everything after the last tab, the token with its CR LF, becomes "**".
        return consoleLine.left(tab + 1) + QStringLiteral("**");
    }
    return consoleLine;
}

QString ConsoleLine(const QString& line)
{
    QString shown = MaskIdentityToken(line);
    // CR and LF become their visible control-picture symbols, so the console shows the line end as
    // it was sent.
    shown.replace(QLatin1Char('\r'), QChar(0x240D));
    shown.replace(QLatin1Char('\n'), QChar(0x240A));
    return shown;
}

QString DoseListing(const TextTable& RL)
{
    QString out;
    bool inStretch = false;
    for (int r = 1; r <= RL.RowCount(); ++r) {
        // A row counts as dose when column 5 holds text; a stretch that lasts to the last row gets
        // a start line but no end line.
        const bool dose = !RL.Cell(5, r).isEmpty();
        if (!inStretch && dose) {
            out += QStringLiteral("Dose start: ") + RL.Cell(1, r) + QLatin1Char(' ') + RL.Cell(2, r)
                + QLatin1Char(' ') + RL.Cell(5, r) + QStringLiteral("\r\n");
            inStretch = true;
        } else if (inStretch && !dose) {
            // The end line reports the stretch's last dose row, the one before this row.
            out += QStringLiteral("Dose end: ") + RL.Cell(1, r - 1) + QLatin1Char(' ') + RL.Cell(2, r - 1)
                + QLatin1Char(' ') + RL.Cell(5, r - 1) + QStringLiteral("\r\n");
            inStretch = false;
        }
    }
    return out;
}

} // namespace kvr
