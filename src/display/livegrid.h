#pragma once
// The live grid on the Sum tab: three columns (label, value, dose) by three rows (row 0
// hidden, row 1 sensor 1, row 2 sensor 2), text only. And the column rule of the sum
// table when the window is resized.
#include "core/colors.h"
#include <QTableWidget>
#include <array>
#include <vector>

class QFontMetrics;
class QTableView;

namespace kvr {

// Column widths of the live grid: the label column fits the wider of the two sensor labels,
// at least 80 pixels, plus 20; the value and dose columns share the rest equally. Where that
// would leave the value and dose columns less than valueWidth each, the label column gives up
// room, down to its least width, and its label is cut.
std::array<int, 3> LiveGridColumnWidths(int gridWidth, int labelWidth1, int labelWidth2, int valueWidth = 0);
// The narrowest value or dose column that shows the longest value the device sends whole: four
// digits before the decimal separator and three after, a blank and the widest unit of
// irradiance, illuminance or dose, the text starting 2 pixels into its cell and the grid line
// taking the cell's last pixel.
int LiveGridValueColumnWidth(const QFontMetrics& fm);
// Text colour of a row: blue for sensor 1, navy for sensor 2, black otherwise.
TColor LiveGridFontColor(int row);
// Brush of a selected cell (a light blue).
constexpr TColor kLiveGridSelectedColor = 0xFFE1E1;

// Every column of the sum table gets (table width - 10) / column count, the fraction dropped.
std::vector<int> SumTableColumnWidths(int tableWidth, int columnCount);
// Applies SumTableColumnWidths to a table view (PageControl1Resize).
void FitSumTableColumns(QTableView& view);

class LiveGrid : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 40;

    explicit LiveGrid(QWidget* parent = nullptr);

    // Cells are addressed column first, as the grid's writers name them.
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);
    void ShowRow(int row, int height = kRowHeight);
    void HideRow(int row);
    // Empties every cell.
    void ClearCells();
    // The text as the cell paints it: a label too long for its column ends in "…" (its tool tip
    // then holds it whole); values and doses are never cut.
    QString ShownText(int col, int row) const;
    // The label column at its least and, in each of the value and dose columns, the longest value
    // with its unit, so the layout never cuts a value off; a long label is cut instead.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // Recomputed when a label or the font changes or the grid is resized, never while painting;
    // the labels' tool tips follow.
    void UpdateColumnWidths();
};

} // namespace kvr
