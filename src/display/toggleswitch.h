#pragma once
#include <QAbstractButton>
#include <functional>

namespace kvr {

// An on/off switch. Changing its state, by a click or from code, runs its click handler;
// code that only shows a state detaches the handler around the change (SetStateSilently).
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    bool IsOn() const { return m_on; }
    // Sets the state; runs OnClick when the state changed and a handler is attached.
    void SetState(bool on);
    // Sets the state with the handler detached for the change.
    void SetStateSilently(bool on);
    std::function<void()> OnClick;
    // "On"/"Off" beside the switch; reset switches show none.
    bool ShowStateCaption = true;
    QSize sizeHint() const override;
protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override;
private:
    bool m_on = false;
};

} // namespace kvr
