#pragma once
#include <QWidget>
#include <QTimer>
#include <functional>

class QPropertyAnimation;

namespace kvr {

// The split view on the left: opens to its full width and closes to a compact width, with
// the three events the main window relies on (opening, opened, closed). The events fire
// after the animation, whoever asked for the change (the menu button, the Port entry or the
// settings file).
class SideMenu : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int menuWidth READ menuWidth WRITE setMenuWidth)
public:
    explicit SideMenu(QWidget* parent = nullptr);
    int OpenedWidth = 200;
    int CompactWidth = 50;
    int AnimationMs = 150;
    bool Opened() const { return m_opened; }
    void Open();
    void Close();
    std::function<void()> OnOpening, OnOpened, OnClosing, OnClosed;
    int menuWidth() const { return m_width; }
    void setMenuWidth(int w);

private:
    void animateTo(int w, bool opening);
    bool m_opened = true;
    int m_width = 200;
    QPropertyAnimation* m_anim = nullptr;
};

// A busy indicator: a ring of white sectors turning while it runs.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    enum Size { Medium = 32, ExtraLarge = 64 };
    explicit ActivityIndicator(QWidget* parent = nullptr);
    void Start();
    void Stop();
    bool Animate() const { return m_timer.isActive(); }
    void SetIndicatorSize(Size s);
    Size IndicatorSize() const { return m_size; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QTimer m_timer;
    int m_frame = 0;
    Size m_size = ExtraLarge;
};

} // namespace kvr
