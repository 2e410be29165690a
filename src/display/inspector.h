#pragma once
// The read-only property inspectors: categories of rows, each row a caption and a bound
// field of the Device record. The rows are computed by plain functions (testable without
// a display); the Inspector widget shows them and re-reads the bound fields on refresh.
#include "core/records.h"
#include <QStringList>
#include <QTreeWidget>
#include <vector>

namespace kvr {

// One data row: a caption bound to a string or a double field. A blank row has an empty
// caption and is bound to Device::leerzeile.
struct InspectorRow {
    QString caption;
    const QString* text = nullptr;
    const double* number = nullptr;
    // Set for a statistic of a slot (dose, minimum, maximum): the slot's sensor and index, and
    // whether the slot has that statistic (HasSamples, HasDose); the row shows nothing while
    // it has none.
    const Sensor* sensor = nullptr;
    int slot = 0;
    bool (*has)(const Sensor&, int) = nullptr;
    // The bound field's current value as shown; doubles in the general number format, a
    // value that is no number (infinite) or a statistic without a sample as an empty text.
    QString Value() const;
};

struct InspectorCategory {
    QString name;
    std::vector<InspectorRow> rows;
};

using InspectorLayout = std::vector<InspectorCategory>;

// The rows of KVRInspector: device identity, then each connected sensor.
InspectorLayout KVRInspectorLayout(const Device& kvr);
// The rows of Multi_1_Insp (sensor 1) or Multi_2_Insp (sensor 2).
InspectorLayout MultiInspectorLayout(const Device& kvr, int sensor);
// The rows of AllChannelInsp: the channels of both sensors, numbered through.
InspectorLayout AllChannelInspectorLayout(const Device& kvr);

// The layout as text, one entry per category ("[name]") and per row ("caption|value").
QStringList LayoutText(const InspectorLayout& layout);

class Inspector : public QTreeWidget {
    Q_OBJECT
public:
    // Longer texts show this many characters and an ellipsis.
    static constexpr qsizetype kMaxShownChars = 256;

    explicit Inspector(QWidget* parent = nullptr);

    // The rebuild: the inspector is shown with exactly these categories and rows, every
    // category expanded. When the categories and their row counts are those already
    // shown, the captions and values are updated in place (no flicker, the scroll
    // position stays); otherwise all rows are recreated.
    void Rebuild(InspectorLayout layout);
    // Re-reads the bound fields without rebuilding.
    void RefreshValues();
    // Removes all rows.
    void ClearRows();

    const InspectorLayout& Layout() const { return m_layout; }
    // What the inspector shows, in the form of LayoutText (categories and rows in order).
    QStringList ShownText() const;

protected:
    // The rows are bound to fields, not to texts: whatever changed a field since the last
    // rebuild, the next paint shows its current value.
    void paintEvent(QPaintEvent* e) override;

private:
    bool SameShape(const InspectorLayout& other) const;
    void Recreate();
    void UpdateInPlace();

    InspectorLayout m_layout;
};

} // namespace kvr
