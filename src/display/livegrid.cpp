/*
 * Sizes and paints the three-by-three live grid. UpdateColumnWidths recomputes the column widths
 * from the two label texts and a value width measured from the font. It runs when a label changes
 * through SetCell, on resize and on a font change, and it then gives each label a tool tip only
 * while that label is shown cut. The delegate paints every cell from ShownText, so painting elides
 * against widths already set and never changes them. The sum table's columns get an equal split of
 * the view width.
 */
#include "livegrid.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>

namespace kvr {

namespace {

// The label column is never narrower than kLabelLeast before kLabelPadding is added, so its least
// width is 100 pixels.
constexpr int kLabelLeast = 80;
constexpr int kLabelPadding = 20;
// Where the cell's text starts, right of and below the cell's top-left corner.
constexpr int kTextIndent = 2;

} // namespace

std::array<int, 3> LiveGridColumnWidths(int gridWidth, int labelWidth1, int labelWidth2, int valueWidth)
{
    // Example: grid 380, labels 120 and 60, valueWidth 130: col0 = 140, but (380 - 140) / 2 = 120
    // is below 130, so col0 becomes max(100, 380 - 260) = 120 and each other column gets 130.
    int col0 = std::max({kLabelLeast, labelWidth1, labelWidth2}) + kLabelPadding;
    // A value cut short misleads; a label cut short still names its sensor, and its tool tip
    // holds it whole.
    if ((gridWidth - col0) / 2 < valueWidth)
        col0 = std::max(kLabelLeast + kLabelPadding, gridWidth - 2 * valueWidth);
    // Integer halving drops an odd pixel; a grid narrower than col0 gives 0 rather than negative
    // widths.
    const int rest = std::max(0, (gridWidth - col0) / 2);
    return {col0, rest, rest};
}

int LiveGridValueColumnWidth(const QFontMetrics& fm)
{
    // The units as the device names them, spelt with "2" or with "²"; the doses of illuminance
    // in lux hours.
    static const char16_t* const units[] = {u"W/m2",        u"\u00B5W/cm2", u"mW/cm2", u"W/cm2", u"J/m2",
                                            u"\u00B5J/cm2", u"mJ/cm2",      u"J/cm2",  u"lx",    u"klx",
                                            u"Mlx",         u"lxh",         u"klxh",   u"Mlxh"};
    // Digits can differ in width in a proportional font; on a tie the lower digit is kept.
    QChar widest = u'0';
    for (char16_t d = u'1'; d <= u'9'; ++d)
        if (fm.horizontalAdvance(QChar(d)) > fm.horizontalAdvance(widest)) widest = QChar(d);
    const QString number = QString(4, widest) + QLatin1Char(',') + QString(3, widest) + QLatin1Char(' ');
    int text = 0;
    for (const char16_t* u : units) {
        const QString unit = QString::fromUtf16(u);
        // Both spellings are measured; for a unit without a 2 the replace leaves the text as it is
        // and the two widths match.
        text = std::max({text, fm.horizontalAdvance(number + unit),
                         fm.horizontalAdvance(number + QString(unit).replace(u'2', u'\u00B2'))});
    }
    // The indent and the grid line's pixel match what the delegate and ShownText subtract, so the
    // measured text fits exactly.
    return kTextIndent + text + 1;
}

TColor LiveGridFontColor(int row)
{
    switch (row) {
    case 1: return 0xFF0000; // blue
    case 2: return 0x800000; // navy
    default: return 0x000000;
    }
}

std::vector<int> SumTableColumnWidths(int tableWidth, int columnCount)
{
    // A zero or negative count returns no widths instead of dividing by zero. Example: width 510
    // and 5 columns give 100 each.
    if (columnCount <= 0) return {};
    return std::vector<int>(size_t(columnCount), std::max(0, (tableWidth - 10) / columnCount));
}

void FitSumTableColumns(QTableView& view)
{
    // A view with no model has no columns to size.
    if (!view.model()) return;
    const std::vector<int> w = SumTableColumnWidths(view.width(), view.model()->columnCount());
    for (size_t c = 0; c < w.size(); ++c) view.setColumnWidth(int(c), w[c]);
}

namespace {

// Fills the cell with its brush and draws the text the grid shows in the cell 2 pixels in from
// the top-left corner, clipped to the cell, in the row's colour.
class LiveGridDelegate : public QStyledItemDelegate {
public:
    explicit LiveGridDelegate(LiveGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    // The base painting is not used: the brush is the fixed selection colour or the palette's base
    // colour, and the pen follows the row. save and restore keep the clip and pen from reaching
    // the next cell.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        const QColor brush = (option.state & QStyle::State_Selected) ? ToQColor(kLiveGridSelectedColor)
                                                                     : option.palette.color(QPalette::Base);
        p->save();
        p->setClipRect(r);
        p->fillRect(r, brush);
        p->setFont(option.font);
        p->setPen(ToQColor(LiveGridFontColor(index.row())));
        p->drawText(r.adjusted(kTextIndent, kTextIndent, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    m_grid->ShownText(index.column(), index.row()));
        p->restore();
    }

private:
    LiveGrid* m_grid;
};

} // namespace

// All nine items are created up front, so Cell, SetCell and ClearCells find an item at every
// position; minimum section sizes of 0 let UpdateColumnWidths set the small or zero widths
// LiveGridColumnWidths can return.
LiveGrid::LiveGrid(QWidget* parent) : QTableWidget(3, 3, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setShowGrid(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new LiveGridDelegate(this));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(19);
    setFont(f);
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    for (int r = 0; r < 3; ++r) {
        setRowHeight(r, kRowHeight);
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            setItem(r, c, item);
        }
    }
    setRowHidden(0, true);
    UpdateColumnWidths();
}

QString LiveGrid::Cell(int col, int row) const
{
    const QTableWidgetItem* it = item(row, col);
    return it ? it->text() : QString();
}

void LiveGrid::SetCell(int col, int row, const QString& text)
{
    QTableWidgetItem* it = item(row, col);
    // An unchanged text returns before any relayout; only a label in column 0 changes the widths.
    if (!it || it->text() == text) return;
    it->setText(text);
    if (col == 0) {
        UpdateColumnWidths();
        updateGeometry();
    }
}

QString LiveGrid::ShownText(int col, int row) const
{
    const QString text = Cell(col, row);
    if (col != 0) return text;
    // The grid line takes the cell's last pixel.
    const int room = columnWidth(col) - kTextIndent - (showGrid() ? 1 : 0);
    return QFontMetrics(font()).elidedText(text, Qt::ElideRight, room);
}

void LiveGrid::ShowRow(int row, int height)
{
    // Out-of-range rows are ignored as well.
    if (row <= 0 || row >= rowCount()) return; // row 0 stays hidden
    setRowHeight(row, height);
    setRowHidden(row, false);
}

void LiveGrid::HideRow(int row)
{
    if (row >= 0 && row < rowCount()) setRowHidden(row, true);
}

void LiveGrid::ClearCells()
{
    // Texts are set directly rather than through SetCell, so the widths are recomputed once at the
    // end instead of once per label.
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem* it = item(r, c)) it->setText(QString());
    UpdateColumnWidths();
}

QSize LiveGrid::minimumSizeHint() const
{
    const int value = LiveGridValueColumnWidth(QFontMetrics(font()));
    // The width holds the least label column plus two value columns and both frame edges, so at
    // this size LiveGridColumnWidths gives each value column at least the measured value width.
    return QSize(kLabelLeast + kLabelPadding + 2 * value + 2 * frameWidth(),
                 QTableWidget::minimumSizeHint().height());
}

QSize LiveGrid::sizeHint() const
{
    return QSize(minimumSizeHint().width(), QTableWidget::sizeHint().height());
}

void LiveGrid::resizeEvent(QResizeEvent* e)
{
    // The base handler runs first so width() already holds the new size.
    QTableWidget::resizeEvent(e);
    UpdateColumnWidths();
}

void LiveGrid::changeEvent(QEvent* e)
{
    QTableWidget::changeEvent(e);
    // A new font changes every measured width.
    if (e->type() == QEvent::FontChange) UpdateColumnWidths();
}

void LiveGrid::UpdateColumnWidths()
{
    const QFontMetrics fm(font());
    const auto w = LiveGridColumnWidths(width(), fm.horizontalAdvance(Cell(0, 1)),
                                        fm.horizontalAdvance(Cell(0, 2)), LiveGridValueColumnWidth(fm));
    // Only changed widths are set, avoiding needless relayouts.
    for (int c = 0; c < 3; ++c)
        if (columnWidth(c) != w[size_t(c)]) setColumnWidth(c, w[size_t(c)]);
    for (int r = 0; r < rowCount(); ++r) {
        QTableWidgetItem* it = item(r, 0);
        if (!it) continue;
        // The tip is cleared again once the label fits.
        const QString tip = ShownText(0, r) == it->text() ? QString() : it->text();
        if (it->toolTip() != tip) it->setToolTip(tip);
    }
}

} // namespace kvr
