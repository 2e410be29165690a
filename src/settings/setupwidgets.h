#pragma once
// The small controls of the settings dialog: range field, display-time spin edit and
// colour box. Their texts go through the program's own number formats, never the locale's.
#include "core/colors.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPointer>
#include <QSpinBox>

#include <QLabel>

namespace kvr {

// A floating-point field for a Y range: -1e38..1e38, shown with two decimals (the value keeps
// its full precision), steps of 1.
// Typed input accepts '.' and ',' as the decimal separator (and an exponent), so a value
// can be entered the same way whichever separator the process uses at the moment.
class NumIO : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit NumIO(QWidget* parent = nullptr);

    // The caption left of the field ("Minimum"), a sibling label that is shown, hidden and
    // moved together with the field.
    void setLeftText(const QString& text, int width = 55);
    QLabel* leftLabel() const { return m_label; }

    void setVisible(bool visible) override;

    // Parses "12.5", "12,5", "-1E38"; false for anything else.
    static bool parse(const QString& text, double& out);

    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    // No locale repairs: the base class would drop the locale's group separator and so
    // read "1.000,5" as 1.0005.
    void fixup(QString&) const override {}

protected:
    void moveEvent(QMoveEvent* e) override;

private:
    void placeLabel();
    QPointer<QLabel> m_label;
    int m_labelWidth = 55;
};

// Whole seconds 30..3600 in steps of 10; a value set from code is clamped into the range.
class TimeSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TimeSpinEdit(QWidget* parent = nullptr);
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString&) const override {}
};

// A colour list of the sixteen standard colours, shown as swatches without names.
// A colour outside that list (a hand-edited settings file) is added as an extra entry so
// that it survives the next write unchanged.
class ColorComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ColorComboBox(QWidget* parent = nullptr);
    TColor colorValue() const;
    void setColorValue(TColor c);

private:
    void addColor(TColor c);
};

} // namespace kvr
