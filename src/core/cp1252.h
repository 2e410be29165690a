#pragma once
// Windows-1252, the code page of our data files. Qt only promises Latin-1, which puts C1
// control characters where Windows-1252 has the euro sign, typographic quotes and dashes
// (0x80-0x9F), so a type name such as "Sensor – A" needs a table of its own.
#include <QByteArray>
#include <QString>

namespace kvr {

// Characters outside the code page become '?', as the system's ANSI conversion does.
QByteArray ToCp1252(QStringView text);
// The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the
// control characters of the same number, so decoding and encoding again gives the same bytes.
QString FromCp1252(QByteArrayView bytes);

} // namespace kvr
