#pragma once
// Colours as the settings file and the records know them: an integer with red in the low
// byte (0x00BBGGRR) and names without the "cl" prefix ("Red", "Navy").
#include <QColor>
#include <QString>
#include <QStringList>

namespace kvr {

using TColor = int;

QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);
// "clRed" for a named colour, otherwise "$00BBGGRR".
QString ColorToString(TColor c);
// Accepts "clRed", "Red" (case ignored), "$00BBGGRR" and decimal integers.
bool IdentToColor(const QString& s, TColor& out);
// The record's colour name: ColorToString with every "cl" removed, case ignored.
QString ColorName(TColor c);
// The named colours in the order a colour list shows them.
const QList<QPair<QString, TColor>>& NamedColors();

} // namespace kvr
