/*
 * Implements the switch as a checkable, focusable button that forwards each toggled() to
 * switched() only while m_attached is set. setStateSilently() clears that flag around
 * setChecked(). sizeHint() and paintEvent() share the track constants, so a change to them moves
 * both the layout and the drawing.
 */
#include "toggleswitch.h"

#include <QPainter>
#include <QStyleOption>

namespace kvr {

namespace {
constexpr int kTrackWidth = 36;
constexpr int kTrackHeight = 18;
constexpr int kGap = 6;
} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // toggled() fires only on a real change, from a click or from setChecked().
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        if (m_attached) emit switched(on);
    });
}

void ToggleSwitch::setStateSilently(bool on)
{
    // Restoring the previous flag, not forcing true, keeps a detached switch detached after a
    // silent change.
    const bool was = m_attached;
    m_attached = false;
    setChecked(on);
    m_attached = was;
}

void ToggleSwitch::setStateCaptionVisible(bool visible)
{
    m_captionVisible = visible;
    // The size hint depends on the caption, so the layout must ask again.
    updateGeometry();
    update();
}

QString ToggleSwitch::stateCaption() const
{
    return isOn() ? QStringLiteral("On") : QStringLiteral("Off");
}

QSize ToggleSwitch::sizeHint() const
{
    int w = kTrackWidth + 4;
    if (m_captionVisible) {
        const QFontMetrics fm(font());
        // The width uses the wider caption, so the switch does not resize when its state flips.
        w += kGap + qMax(fm.horizontalAdvance(QStringLiteral("On")), fm.horizontalAdvance(QStringLiteral("Off")));
    }
    return QSize(w, qMax(kTrackHeight + 4, fontMetrics().height() + 4));
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const bool enabled = isEnabled();
    // The track starts 2 px in, leaving room for the focus frame drawn 2 px outside it.
    const QRectF track(2, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
    const qreal r = kTrackHeight / 2.0;

    QColor fill = isOn() ? pal.color(QPalette::Highlight) : pal.color(QPalette::Window);
    QColor edge = isOn() ? fill : pal.color(QPalette::WindowText);
    if (!enabled) {
        fill = isOn() ? pal.color(QPalette::Disabled, QPalette::WindowText) : pal.color(QPalette::Window);
        edge = pal.color(QPalette::Disabled, QPalette::WindowText);
    }
    p.setPen(QPen(edge, 1.5));
    p.setBrush(fill);
    p.drawRoundedRect(track, r, r);

    const qreal d = kTrackHeight - 8;
    // The knob is 18 - 8 = 10 px across and sits 4 px inside the track. When on, x = 2 + 36 - 4 -
    // 10 = 24.
    const qreal x = isOn() ? track.right() - 4 - d : track.left() + 4;
    p.setPen(Qt::NoPen);
    p.setBrush(isOn() ? pal.color(QPalette::HighlightedText) : edge);
    p.drawEllipse(QRectF(x, track.top() + 4, d, d));

    if (hasFocus()) {
        QStyleOptionFocusRect opt;
        opt.initFrom(this);
        opt.rect = track.toAlignedRect().adjusted(-2, -2, 2, 2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
    }

    if (m_captionVisible) {
        p.setPen(pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        // The caption fills whatever width is left right of the track, after kGap.
        const QRect text(int(track.right()) + kGap, 0, width() - int(track.right()) - kGap, height());
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, stateCaption());
    }
}

} // namespace kvr
