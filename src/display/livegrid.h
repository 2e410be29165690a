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
// at least 80 pixels, plus 20; the value and dose columns share the rest equally.
std::array<int, 3> LiveGridColumnWidths(int gridWidth, int labelWidth1, int labelWidth2);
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
    // Wide enough for both labels and, in each of the value and dose columns, the longest value
    // with its unit, so the layout never cuts them off.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // Recomputed when a label changes or the grid is resized, never while painting.
    void UpdateColumnWidths();
};

} // namespace kvr
