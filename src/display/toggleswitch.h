#pragma once
// An on/off switch whose handler runs on every change of its state, whether the user
// clicked it or code set it. Much of the program relies on that: switching a sending
// switch from code makes the device receive its lines, and reading the settings file
// flips display switches, which clears their charts.
//
// Code that only wants to show a state detaches the handler around the change; the
// helper setStateSilently() does exactly that.
//
// Connect the handler to switched(bool). Setting the state to the value it already has
// emits nothing.
#include <QAbstractButton>

namespace kvr {

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    bool isOn() const { return isChecked(); }
    // Runs the handler when the state changes (and the handler is attached).
    void setOn(bool on) { setChecked(on); }
    // Changes the state without running the handler; the attachment is left as it was.
    void setStateSilently(bool on);

    // Detaching keeps switched() from being emitted until the handler is attached again.
    void setHandlerAttached(bool attached) { m_attached = attached; }
    bool handlerAttached() const { return m_attached; }

    // The state captions "On"/"Off" drawn beside the switch; some switches hide them.
    void setStateCaptionVisible(bool visible);
    bool stateCaptionVisible() const { return m_captionVisible; }
    QString stateCaption() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The click handler: every change of state, by the user or by code, while attached.
    void switched(bool on);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool m_attached = true;
    bool m_captionVisible = true;
};

} // namespace kvr
