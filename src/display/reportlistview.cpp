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
        if (m_table->RowCount() > 0) scrollToBottom();
    });
}

void ReportListView::SetColumnWidths(int width)
{
    for (int c = 0; c < m_table->ColCount(); ++c) setColumnWidth(c, width);
}

} // namespace kvr
