// The pictures of the side menu and the logo, drawn by the program itself so that it needs
// no image files and looks the same with or without an icon theme.
#include "mainform.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kvr {

// Every menu picture starts on this 32 by 32 transparent pixmap, so only the strokes drawn onto it
// show against the side menu's colour.
static QPixmap canvas()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    return pm;
}

// Draws picture number index in white, 2.5-pixel round-capped strokes with no fill; a number
// without a case (7 to 12, or above 18) returns a null icon, so that entry shows no picture.
static QIcon drawIcon(int index)
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Kept as a local so the power case can recolour it and set it again, since the painter holds
    // its own copy once setPen is called.
    QPen pen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (index) {
    case 0: { // open: a folder
        QPainterPath f;
        f.moveTo(4, 9);
        f.lineTo(12, 9);
        f.lineTo(15, 12);
        f.lineTo(28, 12);
        f.lineTo(28, 26);
        f.lineTo(4, 26);
        f.closeSubpath();
        p.drawPath(f);
        break;
    }
    case 1: // save: a disk
        p.drawRoundedRect(QRectF(5, 5, 22, 22), 2, 2);
        p.drawRect(QRectF(10, 5, 12, 7));
        p.drawRect(QRectF(9, 17, 14, 10));
        break;
    case 2: // print: a printer
        p.drawRect(QRectF(9, 4, 14, 8));
        p.drawRoundedRect(QRectF(4, 12, 24, 11), 2, 2);
        p.drawRect(QRectF(9, 19, 14, 9));
        break;
    case 3: // report: a page with lines
        p.drawRect(QRectF(7, 4, 18, 24));
        p.drawLine(11, 11, 21, 11);
        p.drawLine(11, 16, 21, 16);
        p.drawLine(11, 21, 18, 21);
        break;
    case 4:
    case 5: { // languages
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(14);
        p.setFont(font);
        // Pictures 4 and 5 share this text case: 4 gives "DE" and 5 gives "EN", matching the
        // German and English menu actions built with those numbers.
        p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, index == 4 ? "DE" : "EN");
        break;
    }
    case 6: // port: a plug
        p.drawRect(QRectF(9, 12, 14, 10));
        p.drawLine(13, 12, 13, 6);
        p.drawLine(19, 12, 19, 6);
        p.drawLine(16, 22, 16, 28);
        break;
    case 13:
    case 14: // recording off / on
        p.drawEllipse(QRectF(5, 5, 22, 22));
        // Picture 14 (on) fills the inner dot red with no outline; picture 13 (off) fills it white
        // and keeps the white pen.
        if (index == 14) {
            p.setBrush(QColor(230, 40, 40));
            p.setPen(Qt::NoPen);
        } else
            p.setBrush(Qt::white);
        p.drawEllipse(QRectF(11, 11, 10, 10));
        break;
    case 15:
    case 16: { // power on / off
        // Only picture 16 turns the pen green; setPen is called again because the painter took a
        // copy of the white pen earlier.
        if (index == 16) pen.setColor(QColor(120, 255, 120));
        p.setPen(pen);
        // Qt angles are in sixteenths of a degree: the arc starts at 120 degrees and runs 300
        // degrees, leaving a 60-degree gap around the top where the vertical stroke stands.
        p.drawArc(QRectF(6, 7, 20, 20), 120 * 16, 300 * 16);
        p.drawLine(16, 4, 16, 15);
        break;
    }
    case 17: { // setup: a gear
        p.drawEllipse(QRectF(11, 11, 10, 10));
        // Eight teeth, 45 degrees apart, each from radius 8 to 12 around the centre 16,16; restore
        // undoes each translate and rotate, so the rotations do not add up.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(16, 16);
            p.rotate(i * 45);
            p.drawLine(0, -8, 0, -12);
            p.restore();
        }
        break;
    }
    case 18: // reset zoom: a magnifier
        p.drawEllipse(QRectF(5, 5, 16, 16));
        p.drawLine(19, 19, 27, 27);
        p.drawLine(9, 13, 17, 13);
        break;
    default: return {};
    }
    return QIcon(pm);
}

// A negative index, as set on a blanked entry, returns a null icon without touching the cache. Any
// other index is drawn once and kept in the static table, so arming and blanking entries again and
// again never redraws; unknown numbers cache their null icon as well.
QIcon MenuIcon(int imageIndex)
{
    if (imageIndex < 0) return {};
    static QHash<int, QIcon> cache;
    auto it = cache.find(imageIndex);
    if (it == cache.end()) it = cache.insert(imageIndex, drawIcon(imageIndex));
    return *it;
}

// Draws one design at seven sizes in a 64-unit space scaled to each pixmap: at 16 pixels the scale
// is 0.25, so the 60-unit face becomes 15 pixels. QIcon then picks the nearest size for each use.
QIcon AppIcon()
{
    QIcon icon;
    const QColor accent(0x14, 0x64, 0xBE);
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 64.0, size / 64.0);
        // A round accent face with the logo's rays falling on a sensor head.
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
        p.setPen(QPen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 3; ++i)
            p.drawArc(QRectF(12 + i * 8, 12 + i * 8, 40 - i * 16, 40 - i * 16), 30 * 16, 120 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(32, 40), 6, 6);
        p.drawRect(QRectF(22, 48, 20, 6));
        icon.addPixmap(pm);
    }
    return icon;
}

QPixmap Logo()
{
    // The same three-arc mark as the application icon, at a smaller scale (32, 18 and 4 units
    // around 24,24), drawn on a white strip with the dot below the arcs.
    QPixmap pm(240, 48);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent(0x14, 0x64, 0xBE);
    p.setPen(QPen(accent, 3));
    for (int i = 0; i < 3; ++i)
        p.drawArc(QRectF(8 + i * 7, 8 + i * 7, 32 - i * 14, 32 - i * 14), 30 * 16, 120 * 16);
    p.setBrush(accent);
    p.drawEllipse(QPointF(24, 30), 4, 4);
    QFont f;
    f.setBold(true);
    f.setPixelSize(28);
    p.setFont(f);
    p.setPen(accent);
    // The bold name starts at x 52 and the grey word at x 125, so the two sit side by side only
    // while the bold text ends before x 125.
    p.drawText(QRect(52, 0, 188, 48), Qt::AlignVCenter | Qt::AlignLeft, "KVR");
    QFont g;
    g.setPixelSize(12);
    p.setFont(g);
    p.setPen(QColor(90, 90, 90));
    p.drawText(QRect(125, 0, 115, 48), Qt::AlignVCenter | Qt::AlignLeft, "Radiometer");
    return pm;
}

} // namespace kvr
