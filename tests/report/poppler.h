#pragma once
// Reads a PDF back with poppler's command-line tools, as a person checking it would.
#include <QImage>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

namespace poppler {

inline QString run(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000)) return QStringLiteral("<%1 did not finish>").arg(tool);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString info(const QString& pdf)
{
    return run("pdfinfo", {pdf});
}

// The page text with every run of white space made one blank, so the tests do not depend on
// where pdftotext puts its columns.
inline QString text(const QString& pdf)
{
    return run("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"}).simplified();
}

inline QString pageText(const QString& pdf, int page)
{
    const QString p = QString::number(page);
    return run("pdftotext", {"-layout", "-enc", "UTF-8", "-f", p, "-l", p, pdf, "-"}).simplified();
}

struct Word {
    int Page = 0;
    QRectF Box; // points from the top left corner of the page
    QString Text;
};

// Every word with the box poppler gives it: as wide as its glyphs' advances, as tall as the
// face's ascent and descent.
inline std::vector<Word> words(const QString& pdf)
{
    std::vector<Word> out;
    const QString xml = run("pdftotext", {"-bbox", "-enc", "UTF-8", pdf, "-"});
    static const QRegularExpression tag(
        R"re(<page |<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
    int page = 0;
    for (auto it = tag.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0) == QLatin1String("<page ")) {
            ++page;
            continue;
        }
        const QPointF from(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF to(m.captured(3).toDouble(), m.captured(4).toDouble());
        out.push_back({page, QRectF(from, to), m.captured(5)});
    }
    return out;
}

// "width x height" of every image, in the order of the file.
inline QStringList imageSizes(const QString& pdf)
{
    QStringList out;
    const QStringList lines = run("pdfimages", {"-list", pdf}).split('\n');
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].simplified().split(' ');
        if (f.size() > 4) out << f[3] + 'x' + f[4] + ' ' + f[2];
    }
    return out;
}

// One page as a picture, by default at 40 dots per inch.
inline QImage page(const QString& pdf, int number, int dpi = 40)
{
    QTemporaryDir dir;
    const QString n = QString::number(number);
    run("pdftoppm",
        {"-r", QString::number(dpi), "-png", "-f", n, "-l", n, "-singlefile", pdf, dir.filePath("page")});
    return QImage(dir.filePath("page.png"));
}

// Share of pixels in the area (millimetres on the A4 page) that are not near white.
inline double inkIn(const QImage& page, double xMm, double yMm, double wMm, double hMm)
{
    if (page.isNull()) return 0;
    const double k = page.width() / 210.0;
    const QRect r = QRectF(xMm * k, yMm * k, wMm * k, hMm * k).toRect() & page.rect();
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(page.pixel(x, y)) < 235) ++ink;
    return r.isEmpty() ? 0 : double(ink) / (r.width() * r.height());
}

} // namespace poppler
