#pragma once
// The small string routines the receive handler walks device lines with. "First" is the
// leftmost occurrence; when the character sought is absent the delete routines leave the
// string unchanged and the text-before routines return an empty string.
#include <QString>

namespace kvr {

void DeleteToBlank(QString& s);            // s becomes the text after its first blank
QString TextBeforeBlank(const QString& s); // the text before the first blank
void DeleteToChar(QChar ch, QString& s);   // s becomes the text after its first ch
QString TextBeforeChar(QChar ch, const QString& s);
void DeleteToSemicolon(QString& s); // s becomes the text after its first ';'
int CountChar(const QString& s, QChar ch);

// Cuts s so that it begins at the first occurrence of key (s unchanged when key is absent).
void CutAt(const QString& key, QString& s);
// Every blank removed.
QString BlankFree(const QString& s);

} // namespace kvr
