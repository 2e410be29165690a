#include "reportlistview.h"
#include "core/texttable.h"

#include <QHeaderView>
#include <QTimer>

namespace kvr {

ReportListView::ReportListView(TextTable* model, QWidget* parent) : QTableView(parent), m_table(model)
{
    setModel(model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setWordWrap(false);
}

void ReportListView::ScrollToLastRow()
{
    if (m_scrollPending) return;
    m_scrollPending = true;
    QTimer::singleShot(0, this, [this] {
        m_scrollPending = false;
        clearSelection();
        // A view on a tab in the background is brought to its last row when it is shown:
        // scrolling a view that is not shown costs time in proportion to its rows.
        if (!isVisible()) {
            m_scrollOnShow = true;
            return;
        }
        if (m_table->RowCount() > 0) scrollToBottom();
    });
}

void ReportListView::showEvent(QShowEvent* e)
{
    QTableView::showEvent(e);
    if (m_scrollOnShow) {
        m_scrollOnShow = false;
        if (m_table->RowCount() > 0) scrollToBottom();
    }
}

void ReportListView::SetColumnWidths(int width)
{
    for (int c = 0; c < m_table->ColCount(); ++c) setColumnWidth(c, width);
}

} // namespace kvr
