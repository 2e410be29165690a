/*
 * Small text routines that locate a character or key by its first occurrence and cut the string
 * there. DeleteToChar removes the character itself as well: with ';', "a;b;c" becomes "b;c".
 */
#include "textroutines.h"

namespace kvr {

void DeleteToChar(QChar ch, QString& s)
{
    const int p = s.indexOf(ch);
    if (p >= 0) s.remove(0, p + 1);
}

QString TextBeforeChar(QChar ch, const QString& s)
{
    const int p = s.indexOf(ch);
    return p >= 0 ? s.left(p) : QString();
}

void DeleteToBlank(QString& s)
{
    DeleteToChar(QLatin1Char(' '), s);
}
QString TextBeforeBlank(const QString& s)
{
    return TextBeforeChar(QLatin1Char(' '), s);
}
void DeleteToSemicolon(QString& s)
{
    DeleteToChar(QLatin1Char(';'), s);
}

int CountChar(const QString& s, QChar ch)
{
    return int(s.count(ch));
}

void CutAt(const QString& key, QString& s)
{
    const int p = s.indexOf(key);
    // p > 0 also skips a key already at the start, where there is nothing to cut.
    if (p > 0) s.remove(0, p);
}

QString BlankFree(const QString& s)
{
    QString r = s;
    r.remove(QLatin1Char(' '));
    return r;
}

} // namespace kvr
