/*
 * SideMenu animates its width between OpenedWidth and CompactWidth through a property animation on
 * menuWidth, which calls setMenuWidth on each step. OnOpening and OnClosing fire as soon as Open
 * or Close is called, while OnOpened and OnClosed fire when the animation finishes. m_opened at
 * that moment decides which of the two runs. ActivityIndicator advances a frame counter on a 100
 * ms timer and repaints eight dots whose opacity turns with the frame.
 */
#include "sidemenu.h"

#include <QPainter>
#include <QPropertyAnimation>
#include <cmath>

namespace kvr {

SideMenu::SideMenu(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    m_anim = new QPropertyAnimation(this, "menuWidth", this);
    // stop() does not emit finished, so when Open and Close alternate mid-animation only the
    // direction that last ran to its end gets its callback.
    connect(m_anim, &QPropertyAnimation::finished, this, [this] {
        if (m_opened) {
            if (OnOpened) OnOpened();
        } else if (OnClosed)
            OnClosed();
    });
    // The start width is set directly, without animation or callbacks, to match m_opened starting
    // true.
    setMenuWidth(OpenedWidth);
}

void SideMenu::setMenuWidth(int w)
{
    m_width = w;
    setFixedWidth(w);
}

void SideMenu::animateTo(int w, bool opening)
{
    m_anim->stop();
    m_anim->setDuration(AnimationMs);
    // Starting from the current width lets a reversal continue from where the menu stands instead
    // of jumping.
    m_anim->setStartValue(m_width);
    m_anim->setEndValue(w);
    m_anim->start();
    (void)opening;
}

void SideMenu::Open()
{
    // Returns early only when the menu is already fully open and idle; during a running close it
    // flips m_opened and animates back.
    if (m_opened && m_anim->state() != QAbstractAnimation::Running && m_width == OpenedWidth) return;
    m_opened = true;
    if (OnOpening) OnOpening();
    animateTo(OpenedWidth, true);
}

void SideMenu::Close()
{
    if (!m_opened && m_anim->state() != QAbstractAnimation::Running && m_width == CompactWidth) return;
    m_opened = false;
    if (OnClosing) OnClosing();
    animateTo(CompactWidth, false);
}

ActivityIndicator::ActivityIndicator(QWidget* parent) : QWidget(parent)
{
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % 8;
        update();
    });
    SetIndicatorSize(ExtraLarge);
    hide();
}

void ActivityIndicator::Start()
{
    m_timer.start();
    show();
}
void ActivityIndicator::Stop()
{
    m_timer.stop();
    hide();
}

void ActivityIndicator::SetIndicatorSize(Size s)
{
    m_size = s;
    setFixedSize(int(s), int(s));
}

void ActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = width() / 2.0;
    p.translate(r, r);
    for (int i = 0; i < 8; ++i) {
        QColor c(Qt::white);
        // Alpha runs 1/8 to 8/8 around the ring; with m_frame 0, dot 0 gets 1/8 and dot 7 gets
        // 8/8, so the brightest dot is always the one just before m_frame.
        c.setAlphaF(((i - m_frame + 8) % 8 + 1) / 8.0);
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        // Dots sit every 45 degrees on a circle at 0.7 of the radius, each 0.14 of the radius
        // across its own radius.
        const double a = i * M_PI / 4;
        p.drawEllipse(QPointF(std::cos(a) * r * 0.7, std::sin(a) * r * 0.7), r * 0.14, r * 0.14);
    }
}

} // namespace kvr
