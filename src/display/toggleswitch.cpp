#include "toggleswitch.h"

#include <QPainter>
#include "core/messages.h"

namespace kvr {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
}

void ToggleSwitch::SetState(bool on)
{
    if (on == m_on) return;
    m_on = on;
    setChecked(on);
    update();
    if (OnClick) {
        auto handler = OnClick;   // the handler may detach or replace itself
        handler();
    }
}

void ToggleSwitch::SetStateSilently(bool on)
{
    auto saved = std::move(OnClick);
    OnClick = nullptr;
    SetState(on);
    OnClick = std::move(saved);
}

void ToggleSwitch::nextCheckState()
{
    Guarded([&] { SetState(!m_on); });
}

QSize ToggleSwitch::sizeHint() const
{
    return {ShowStateCaption ? 80 : 48, 22};
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(1, 3, 42, 16);
    const QColor accent(0x14, 0x64, 0xBE);
    p.setPen(QPen(isEnabled() ? accent : Qt::gray, 1.5));
    p.setBrush(m_on ? (isEnabled() ? accent : Qt::gray) : Qt::white);
    p.drawRoundedRect(track, 8, 8);
    const double x = m_on ? track.right() - 14 : track.left() + 2;
    p.setPen(Qt::NoPen);
    p.setBrush(m_on ? Qt::white : (isEnabled() ? accent : Qt::gray));
    p.drawEllipse(QRectF(x, track.top() + 2, 12, 12));
    if (ShowStateCaption) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRectF(track.right() + 6, 0, width() - track.right() - 6, height()), Qt::AlignVCenter,
                   m_on ? QStringLiteral("On") : QStringLiteral("Off"));
    }
}

} // namespace kvr
