/*
 * Builds the inspector's category-and-row layouts from a device's fields and shows them in a
 * two-column tree. A row keeps the address of the field it shows rather than its value, so Value
 * reads the field anew each time and the Device must outlive the layout. Rebuild keeps the tree's
 * items when the new layout has the same shape and rewrites only the texts that differ; otherwise
 * it recreates them. Each paint then refreshes the values through the stored addresses.
 */
#include "inspector.h"
#include "core/runtime.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

namespace kvr {

QString InspectorRow::Value() const
{
    // A text field comes first. A number shows only when it is finite and, for a row tied to a
    // sensor slot, only when its check passes for that slot, so a slot without samples or dose
    // shows nothing.
    if (text) return *text;
    if (!number || !std::isfinite(*number)) return QString();
    if (sensor && has && !has(*sensor, slot)) return QString();
    return FloatToStr(*number);
}

namespace {

InspectorRow Str(const QString& caption, const QString& field)
{
    return {caption, &field, nullptr};
}
InspectorRow Dbl(const QString& caption, const double& field)
{
    return {caption, nullptr, &field};
}
// The minimum or maximum of slot k of s.
InspectorRow Extreme(const QString& caption, const Sensor& s, int k, const DblArr& field)
{
    // Tied to the sensor and slot, so Value asks HasSamples before showing the figure.
    return {caption, nullptr, &field[std::size_t(k)], &s, k, HasSamples};
}
InspectorRow Dose(const Sensor& s, int k)
{
    // Shown only while HasDose holds for slot k.
    return {QStringLiteral("Dose:"), nullptr, &s.Dosis[std::size_t(k)], &s, k, HasDose};
}
InspectorRow Blank(const Device& kvr)
{
    return {QString(), &kvr.leerzeile, nullptr};
}

QString ChannelCaption(int n)
{
    return QStringLiteral("Channel ") + IntToStr(n) + QLatin1Char(':');
}

// A text that is neither empty nor a single blank.
bool Filled(const QString& s)
{
    return !s.isEmpty() && s != QLatin1String(" ");
}

// Channel counts come from devices and files; the arrays hold four channels.
int Channels(const Sensor& s)
{
    // A count of 7 becomes 4 and -1 becomes 0, which bounds every channel loop below.
    return std::clamp(s.NumberOfChannels, 0, 4);
}

const Sensor& SensorOf(const Device& kvr, int sensor)
{
    // Any number other than 2 picks sensor 1.
    return sensor == 2 ? kvr.Sensor2 : kvr.Sensor1;
}

void AddChannelGroup(const Device& kvr, const Sensor& s, int slot, int number, std::vector<InspectorRow>& rows)
{
    // Seven rows per channel, the last a spacer. The slot picks the arrays' entry; the number is
    // used only in the caption.
    rows.push_back(Str(ChannelCaption(number), s.SensorTyp[slot]));
    rows.push_back(Str(QStringLiteral("Color:"), s.Color[slot]));
    rows.push_back(Dbl(QStringLiteral("Irradiance:"), s.Wert[slot]));
    rows.push_back(Dose(s, slot));
    rows.push_back(Extreme(QStringLiteral("min:"), s, slot, s.Min));
    rows.push_back(Extreme(QStringLiteral("max:"), s, slot, s.Max));
    rows.push_back(Blank(kvr));
}

} // namespace

InspectorLayout KVRInspectorLayout(const Device& kvr)
{
    InspectorLayout out;
    InspectorCategory dev{kvr.TextZeile, {}};
    // Customer and its spacer appear only for a filled value, so the row count, and with it the
    // shape Rebuild compares, changes with the device's data.
    if (Filled(kvr.Client)) {
        dev.rows.push_back(Str(QStringLiteral("Customer:"), kvr.Client));
        dev.rows.push_back(Blank(kvr));
    }
    dev.rows.push_back(Str(QStringLiteral("Typ:"), kvr.Typ));
    dev.rows.push_back(Str(QStringLiteral("Firmware Version:"), kvr.Firmware));
    dev.rows.push_back(Str(QStringLiteral("Manufacturing date:"), kvr.BuildDate));
    dev.rows.push_back(Str(QStringLiteral("Serial Number:"), kvr.Serialnumber));
    if (Filled(kvr.Notiz)) dev.rows.push_back(Str(QStringLiteral("Notes:"), kvr.Notiz));
    dev.rows.push_back(Blank(kvr));
    out.push_back(std::move(dev));

    for (int sn = 1; sn <= 2; ++sn) {
        const Sensor& s = SensorOf(kvr, sn);
        // A disconnected sensor gets no category at all.
        if (!s.connected) continue;
        InspectorCategory c{(sn == 1 ? QStringLiteral("CH1 - ") : QStringLiteral("CH2 - ")) + s.SensorTyp[0], {}};
        c.rows.push_back(Str(QStringLiteral("Serialnumber:"), s.Serialnumber));
        c.rows.push_back(Str(QStringLiteral("Typ Number:"), s.TypNumber[0]));
        c.rows.push_back(Str(QStringLiteral("Wavelength:"), s.Wavelenght[0]));
        // Range, and the min and max of slot 0, appear only with ShowSum.
        if (s.ShowSum) c.rows.push_back(Str(QStringLiteral("Range:"), s.Messbereich[0]));
        c.rows.push_back(Str(QStringLiteral("Calibration date:"), s.CalibDate));
        if (s.ShowSum) {
            c.rows.push_back(Extreme(QStringLiteral("min:"), s, 0, s.Min));
            c.rows.push_back(Extreme(QStringLiteral("max:"), s, 0, s.Max));
        }
        const int n = Channels(s);
        // Per-channel rows come only for more than one channel and use slots 1 to n; slot 0 filled
        // the rows above.
        if (n > 1) {
            for (int i = 1; i <= n; ++i) {
                c.rows.push_back(Str(ChannelCaption(i), s.Kanalnummer[i]));
                c.rows.push_back(Str(QStringLiteral("Typ:"), s.TypNumber[i]));
                c.rows.push_back(Str(QStringLiteral("Wavelength:"), s.Wavelenght[i]));
                c.rows.push_back(Str(QStringLiteral("Range:"), s.Messbereich[i]));
            }
        }
        out.push_back(std::move(c));
    }
    return out;
}

InspectorLayout MultiInspectorLayout(const Device& kvr, int sensor)
{
    const Sensor& s = SensorOf(kvr, sensor);
    InspectorCategory c{s.SensorTyp[0], {}};
    c.rows.push_back(Str(sensor == 2 ? QStringLiteral("Time:") : QStringLiteral("Time"), kvr.Zeit));
    // Colour, irradiance and dose of slot 0 come only with ShowSum. The channel groups follow for
    // more than one channel, with slot and caption number both running from 1 to n.
    if (s.ShowSum) {
        c.rows.push_back(Str(QStringLiteral("Color:"), s.Color[0]));
        c.rows.push_back(Dbl(QStringLiteral("Irradiance:"), s.Wert[0]));
        c.rows.push_back(Dose(s, 0));
    }
    c.rows.push_back(Blank(kvr));
    const int n = Channels(s);
    if (n > 1) {
        for (int i = 1; i <= n; ++i) AddChannelGroup(kvr, s, i, i, c.rows);
    }
    return {std::move(c)};
}

InspectorLayout AllChannelInspectorLayout(const Device& kvr)
{
    // Two categories, one per sensor, whether or not either is connected.
    const Sensor& s1 = kvr.Sensor1;
    const Sensor& s2 = kvr.Sensor2;
    const int n1 = Channels(s1);
    const int n2 = Channels(s2);

    InspectorCategory c1{s1.SensorTyp[0], {}};
    c1.rows.push_back(Str(QStringLiteral("Time"), kvr.Zeit));
    c1.rows.push_back(Blank(kvr));
    // With at most one channel, the sensor shows slot 0 as Channel 0; otherwise it shows slots 1
    // to n1 as Channels 1 to n1.
    if (n1 <= 1) {
        AddChannelGroup(kvr, s1, 0, 0, c1.rows);
    } else {
        for (int i = 1; i <= n1; ++i) AddChannelGroup(kvr, s1, i, i, c1.rows);
    }

    InspectorCategory c2{s2.SensorTyp[0], {}};
    c2.rows.push_back(Blank(kvr));
    // For example, n1 = 3 and n2 = 1 give sensor 2 one group from slot 0 captioned Channel 4; n1 =
    // 3 and n2 = 2 give Channels 4 and 5 from slots 1 and 2.
    if (n2 <= 1) {
        // Numbered on from sensor 1's channels, like a channel of its own.
        AddChannelGroup(kvr, s2, 0, n1 + 1, c2.rows);
    } else {
        for (int i = 1; i <= n2; ++i) AddChannelGroup(kvr, s2, i, n1 + i, c2.rows);
    }
    return {std::move(c1), std::move(c2)};
}

QStringList LayoutText(const InspectorLayout& layout)
{
    // One "[name]" line per category, then one "caption|value" line per row: the format ShownText
    // reads back from the widget.
    QStringList out;
    for (const InspectorCategory& c : layout) {
        out << QLatin1Char('[') + c.name + QLatin1Char(']');
        for (const InspectorRow& r : c.rows) out << r.caption + QLatin1Char('|') + r.Value();
    }
    return out;
}

// ---------------------------------------------------------------- widget

namespace {

constexpr int kRowHeight = 16;

// Rows 16 pixels high, unless the font needs more.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The taller of 16 pixels and the font's line height plus 2; a font 19 pixels high gives
        // rows of 21.
        s.setHeight(std::max(kRowHeight, QFontMetrics(option.font).height() + 2));
        return s;
    }
};

// Texts come from devices and files; one of megabytes would be measured and laid out on
// every paint and freeze the window, so only its start is shown.
QString Shown(const QString& text)
{
    // Longer texts keep their first kMaxShownChars characters, followed by an ellipsis.
    return text.size() <= Inspector::kMaxShownChars ? text : text.left(Inspector::kMaxShownChars) + QChar(0x2026);
}

void SetIfChanged(QTreeWidgetItem* item, int col, const QString& text)
{
    const QString shown = Shown(text);
    // Only a differing text is written, so an unchanged value costs a comparison and no item
    // update.
    if (item->text(col) != shown) item->setText(col, shown);
}

} // namespace

Inspector::Inspector(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(2);
    setHeaderHidden(true);
    // Uniform heights let the view take every row's height from one row instead of asking each
    // row.
    setUniformRowHeights(true);
    setRootIsDecorated(true);
    setIndentation(12);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new RowDelegate(this));
    header()->setStretchLastSection(true);
    setColumnWidth(0, 140);
}

bool Inspector::SameShape(const InspectorLayout& other) const
{
    // Both the stored layout and the tree's items must match other, category by category and row
    // by row. A tree emptied by clear therefore forces a recreation.
    if (other.size() != m_layout.size() || topLevelItemCount() != int(other.size())) return false;
    for (size_t i = 0; i < other.size(); ++i) {
        if (other[i].rows.size() != m_layout[i].rows.size()
            || topLevelItem(int(i))->childCount() != int(other[i].rows.size()))
            return false;
    }
    return true;
}

void Inspector::Rebuild(InspectorLayout layout)
{
    setVisible(true);
    // Compared before the move, while m_layout still describes the items on screen.
    const bool inPlace = SameShape(layout);
    m_layout = std::move(layout);
    if (inPlace)
        UpdateInPlace();
    else
        Recreate();
}

void Inspector::Recreate()
{
    // Painting is held back until every item is in.
    setUpdatesEnabled(false);
    clear();
    QFont bold = font();
    bold.setBold(true);
    const QBrush catBrush(palette().color(QPalette::Window));
    for (const InspectorCategory& c : m_layout) {
        auto* cat = new QTreeWidgetItem(this);
        cat->setText(0, Shown(c.name));
        cat->setFont(0, bold);
        cat->setBackground(0, catBrush);
        // Category lines span both columns, stand out in bold on the window colour and cannot be
        // selected; only the rows can.
        cat->setFirstColumnSpanned(true);
        cat->setFlags(Qt::ItemIsEnabled);
        for (const InspectorRow& r : c.rows) {
            auto* item = new QTreeWidgetItem(cat);
            item->setText(0, Shown(r.caption));
            item->setText(1, Shown(r.Value()));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
        cat->setExpanded(true);
    }
    resizeColumnToContents(0);
    setUpdatesEnabled(true);
}

void Inspector::UpdateInPlace()
{
    bool captionChanged = false;
    for (size_t i = 0; i < m_layout.size(); ++i) {
        const InspectorCategory& c = m_layout[i];
        QTreeWidgetItem* cat = topLevelItem(int(i));
        SetIfChanged(cat, 0, c.name);
        for (size_t j = 0; j < c.rows.size(); ++j) {
            QTreeWidgetItem* item = cat->child(int(j));
            const QString caption = Shown(c.rows[j].caption);
            if (item->text(0) != caption) {
                item->setText(0, caption);
                captionChanged = true;
            }
            SetIfChanged(item, 1, c.rows[j].Value());
        }
        // A rebuild shows every category expanded, whatever the user collapsed.
        if (!cat->isExpanded()) cat->setExpanded(true);
    }
    // Measuring column 0 again is needed only when a caption changed.
    if (captionChanged) resizeColumnToContents(0);
}

void Inspector::RefreshValues()
{
    // Rows hold field addresses, so values change without a Rebuild. When the tree's items no
    // longer match the layout, nothing is written.
    if (!SameShape(m_layout)) return;
    for (size_t i = 0; i < m_layout.size(); ++i) {
        QTreeWidgetItem* cat = topLevelItem(int(i));
        for (size_t j = 0; j < m_layout[i].rows.size(); ++j)
            SetIfChanged(cat->child(int(j)), 1, m_layout[i].rows[j].Value());
    }
}

void Inspector::paintEvent(QPaintEvent* e)
{
    // Values are read just before drawing, so what is painted reflects the device's current
    // fields.
    RefreshValues();
    QTreeWidget::paintEvent(e);
}

void Inspector::ClearRows()
{
    // Emptying both keeps the shapes equal, so later paints refresh nothing.
    m_layout.clear();
    clear();
}

QStringList Inspector::ShownText() const
{
    // Reads back what the items show, with captions and values as Shown shortened them, in
    // LayoutText's format.
    QStringList out;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* cat = topLevelItem(i);
        out << QLatin1Char('[') + cat->text(0) + QLatin1Char(']');
        for (int j = 0; j < cat->childCount(); ++j)
            out << cat->child(j)->text(0) + QLatin1Char('|') + cat->child(j)->text(1);
    }
    return out;
}

} // namespace kvr
