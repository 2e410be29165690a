#include "reportlistview.h"
#include "core/messages.h"
#include "core/texttable.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTimer>

namespace kvr {

QString TableClipboardText(const TextTable& t)
{
    const int cols = t.ColCount(), rows = t.RowCount();
    const QChar tab('\t'), lf('\n');
    QString out;
    // A guess at the size saves regrowing a string of many megabytes row by row.
    out.reserve(qsizetype(rows + 3) * (cols * 8 + 2));
    for (int c = 1; c <= cols; ++c) out += tab + t.ColumnName(c);
    out += lf;
    out += lf;
    out += QString(cols, tab);
    out += lf;
    for (int r = 1; r <= rows; ++r) {
        const QStringList cells = t.Row(r);
        for (int c = 0; c < cols; ++c) {
            out += tab;
            if (c < cells.size()) out += cells[c];
        }
        out += lf;
    }
    return out;
}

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

    m_copy = new QAction(QStringLiteral("Copy"), this);
    m_copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    m_copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_copy);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(m_copy, &QAction::triggered, this, [this] { Guarded([this] { CopyToClipBoard(); }); });
}

void ReportListView::CopyToClipBoard()
{
    QGuiApplication::clipboard()->setText(TableClipboardText(*m_table));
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
