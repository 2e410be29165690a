#pragma once
// What the service tabs send and show: the identity lines that program a device's serial
// number, type and customer, the console's view of them, and the dose listing of the sum table.
#include "core/runtime.h"
#include "core/texttable.h"

#include <QString>
#include <QStringList>

namespace kvr {

// The items of the type list, index from 0; the last one takes a free text.
constexpr int kFreeTypeIndex = 4;

// The type value the device stores for an item of the type list; the free text for the last
// item; empty for no selection or an index outside the list.
QString IdentityTypeValue(int index, const QString& freeText);

// The firmware build number the device expects on every identity line: characters 5 to 8 of
// its firmware text, as many of them as there are.
QString FirmwareBuild(const QString& firmware);

struct IdentityFields {
    QString Firmware; // as the device last reported it
    TDateTime BuildDate = 0;
    int Serial = 0;
    QString Client;
    QString TypeValue;
    QString Notes;
};

// The first character of a text that may not go out, and how a message names it.
struct TextFault {
    qsizetype At = -1;         // index of the character in the text; -1: the text may go out
    QString Name;              // "„č“ (U+010D)", or "U+0009" for a character without a glyph
    bool SplitsFields = false; // TAB, CR, LF or ';': it would cut the line or the record apart
    bool ok() const { return At < 0; }
};

// The link carries one byte per character, the character's low byte, so a character above
// 0xFF (a surrogate included) would arrive as some other character or a control byte.
TextFault LinkTextFault(const QString& line);
// "Das Zeichen ... kann nicht zum Gerät übertragen werden."
QString LinkTextMessage(const TextFault& fault);

// A value of an identity line must arrive as the very characters typed: nothing the link
// cannot carry, no control character (C0, DEL, C1), and neither TAB, CR nor LF, which end
// the value's field or its line on the device, nor ';', which would split the registry
// record's columns.
TextFault IdentityTextFault(const QString& text);
// The message for a refused value of the field named field ("Kunde", "Typ", "Notiz").
QString IdentityTextMessage(const QString& field, const TextFault& fault);

// The five identity lines, each ending in CR LF, in the order the device takes them.
QStringList IdentityLines(const IdentityFields& f, const QString& token);

// A console line as it may be shown: the closing token of an identity line ("Txd: " or
// "Txd Repeat: ") becomes "**"; every other line is returned as it is.
QString MaskIdentityToken(const QString& consoleLine);

// A line as the console shows it: one line whatever it holds (a CR or LF inside a received
// line is shown as the symbol for it, not as a line break), with identity tokens masked.
QString ConsoleLine(const QString& line);

// The stretches of the sum table in which sensor 1's dose column holds a value, as
// "Dose start: ..." and "Dose end: ..." lines each ending in CR LF; empty for none.
QString DoseListing(const TextTable& RL);

} // namespace kvr
