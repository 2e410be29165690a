#pragma once
// How large a chart's texts come out in a picture for print: the height of the lowest line
// of text (the time labels under the X axis) against a time label set at a given point size.
#include <QFont>
#include <QImage>
#include <QPainter>

namespace printed {

// Text and axis lines, not the light grey grid or the white ground.
inline bool IsInk(QRgb p)
{
    return qGray(p) < 160;
}

// Height in pixels of the lowest band of rows with ink.
inline int LowestInkBand(const QImage& img)
{
    auto inkRow = [&img](int y) {
        for (int x = 0; x < img.width(); ++x)
            if (IsInk(img.pixel(x, y))) return true;
        return false;
    };
    int y = img.height() - 1;
    while (y >= 0 && !inkRow(y)) --y;
    const int bottom = y;
    while (y >= 0 && inkRow(y)) --y;
    return bottom - y;
}

// The same for a time label set in `font` at `points`, printed at pixelsPerMm.
inline int TimeLabelHeight(QFont font, double points, double pixelsPerMm)
{
    QImage img(1000, 300, QImage::Format_RGB32);
    img.setDotsPerMeterX(qRound(pixelsPerMm * 1000));
    img.setDotsPerMeterY(qRound(pixelsPerMm * 1000));
    img.fill(Qt::white);
    font.setPointSizeF(points);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(10, 10, 980, 280), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("10:00:00"));
    p.end();
    return LowestInkBand(img);
}

} // namespace printed
