#pragma once
// What the tests of the Open entry share: the file question answered by the test, the
// hand-made data files, and files written into a folder of the test's own.
#include <QFile>
#include <QTemporaryDir>

#include "files/datafile_open.h"

// The Open entry's file question, answered with `name`; `asked` counts the questions.
class ScriptedOpen : public kvr::OpenDialogs {
public:
    QString name;
    int asked = 0;
    QString AskFileName(QWidget*) override
    {
        ++asked;
        return name;
    }
};

// A data file of tests/files/data; empty when it is missing.
inline QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(KVR_TEST_DATA_FILES "/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes bytes to `name` in dir; the file's path.
inline QString writeInto(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}
