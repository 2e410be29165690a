/*
 * Three dialog controls that swap Qt's locale-driven text handling for the program's own number
 * formats. The two spin boxes turn text into values and back through the program's converters.
 * While the user is still typing, they treat unfinished input as Intermediate rather than Invalid.
 * The colour box keeps each colour as integer item data, and lookups by value go through that
 * data.
 */
#include "setupwidgets.h"
#include "core/runtime.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <cmath>

namespace kvr {

// ------------------------------------------------------------------ NumIO

NumIO::NumIO(QWidget* parent) : QDoubleSpinBox(parent)
{
    // Two decimals are what the field shows; the value itself keeps its precision, so a
    // range read from the settings file is used and written back as it stands.
    setDecimals(15);
    setRange(-1e38, 1e38);
    setSingleStep(1.0);
    setKeyboardTracking(false);
}

void NumIO::setLeftText(const QString& text, int width)
{
    // The label is created on first use as a sibling of the field, so it is placed in the parent's
    // coordinates.
    if (!m_label) m_label = new QLabel(parentWidget());
    m_label->setText(text);
    m_labelWidth = width;
    m_label->setVisible(!isHidden());
    placeLabel();
}

void NumIO::placeLabel()
{
    // The caption sits 4 px left of the field at the field's height: a field at x=100 with width
    // 55 gets a label spanning 41..96.
    if (m_label) m_label->setGeometry(x() - m_labelWidth - 4, y(), m_labelWidth, height());
}

void NumIO::setVisible(bool visible)
{
    QDoubleSpinBox::setVisible(visible);
    if (m_label) m_label->setVisible(visible);
}

void NumIO::moveEvent(QMoveEvent* e)
{
    QDoubleSpinBox::moveEvent(e);
    // Every move of the field also moves its caption.
    placeLabel();
}

bool NumIO::parse(const QString& text, double& out)
{
    QString t = text.trimmed();
    // "12,5" becomes "12.5" and parses as 12.5, whatever separator the process uses.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    double v = 0;
    // Infinite or NaN results are rejected.
    if (!TryStrToFloat(t, v, QLatin1Char('.')) || !std::isfinite(v)) return false;
    out = v;
    return true;
}

QString NumIO::textFromValue(double value) const
{
    // Two decimals in the process-wide format; very large values keep the exponent form.
    const double rounded = std::round(value * 100.0) / 100.0;
    // If value*100 overflows, the unrounded value is formatted instead.
    const double shown = std::isfinite(rounded) ? rounded : value;
    QString s = FloatToStr(shown);
    if (s.contains(QLatin1Char('E'))) return s;
    const QChar sep = FormatSettings().DecimalSeparator;
    const int at = s.indexOf(sep);
    // "12" becomes "12,00" when the separator is ','.
    if (at < 0) return s + sep + QStringLiteral("00");
    const int decimals = s.size() - at - 1;
    // "12,5" is padded to "12,50".
    if (decimals < 2) s += QString(2 - decimals, QLatin1Char('0'));
    return s;
}

double NumIO::valueFromText(const QString& text) const
{
    double v = 0;
    // Text that does not parse keeps the current value.
    return parse(text, v) ? v : value();
}

QValidator::State NumIO::validate(QString& input, int&) const
{
    const QString t = input.trimmed();
    if (t.isEmpty()) return QValidator::Intermediate;
    double v = 0;
    // A number outside the range is Intermediate, so the user can keep editing it.
    if (parse(t, v)) return (v >= minimum() && v <= maximum()) ? QValidator::Acceptable : QValidator::Intermediate;
    // Unfinished input such as "-", "12," or "1e" stays Intermediate.
    static const QRegularExpression partial(QStringLiteral("^[+-]?\\d*([.,]\\d*)?([eE][+-]?\\d*)?$"));
    return partial.match(t).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}

// ------------------------------------------------------------------ TimeSpinEdit

TimeSpinEdit::TimeSpinEdit(QWidget* parent) : QSpinBox(parent)
{
    setRange(30, 3600);
    setSingleStep(10);
    setKeyboardTracking(false);
}

QString TimeSpinEdit::textFromValue(int value) const
{
    return IntToStr(value);
}

int TimeSpinEdit::valueFromText(const QString& text) const
{
    int v = 0;
    if (!TryStrToInt(text.trimmed(), v)) return value();
    // A parsed value is clamped, so typing "20" yields 30.
    return qBound(minimum(), v, maximum());
}

QValidator::State TimeSpinEdit::validate(QString& input, int&) const
{
    const QString t = input.trimmed();
    if (t.isEmpty()) return QValidator::Intermediate;
    // Only digits are allowed, so any sign makes the input Invalid.
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return QValidator::Invalid;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok) return QValidator::Invalid;
    // "5" is Intermediate because it may become "50".
    return (v >= minimum() && v <= maximum()) ? QValidator::Acceptable : QValidator::Intermediate;
}

// ------------------------------------------------------------------ ColorComboBox

ColorComboBox::ColorComboBox(QWidget* parent) : QComboBox(parent)
{
    setIconSize(QSize(22, 12));
    // The first sixteen named colours are the standard list.
    const auto& named = NamedColors();
    for (int i = 0; i < 16 && i < named.size(); ++i) addColor(named[i].second);
    connect(this, &QComboBox::currentIndexChanged, this, [this] { setToolTip(ColorName(colorValue())); });
}

void ColorComboBox::addColor(TColor c)
{
    QPixmap swatch(iconSize());
    swatch.fill(ToQColor(c));
    {
        QPainter p(&swatch);
        p.setPen(Qt::black);
        // The rectangle is shrunk by one pixel because drawRect draws one pixel past its
        // bottom-right edge.
        p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    }
    addItem(QIcon(swatch), QString(), QVariant(int(c)));
    // The item has no text, so its tool tip carries the colour name.
    setItemData(count() - 1, ColorName(c), Qt::ToolTipRole);
}

TColor ColorComboBox::colorValue() const
{
    return TColor(currentData().toInt());
}

void ColorComboBox::setColorValue(TColor c)
{
    int at = findData(QVariant(int(c)));
    if (at < 0) {
        // An unknown colour is appended and then selected, so colorValue returns it unchanged.
        addColor(c);
        at = count() - 1;
    }
    setCurrentIndex(at);
}

} // namespace kvr
