#include "reportlistview.h"
#include "core/messages.h"
#include "core/texttable.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QAccessible>
#include <QElapsedTimer>
#include <QHeaderView>
#include <algorithm>
#include <functional>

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

// The table as the view sees it: every row of the table, except appended rows it has not
// been told about yet. Everything but an append reaches the view at once.
class AnnouncedRows : public QAbstractTableModel {
public:
    AnnouncedRows(TextTable* table, QObject* parent) : QAbstractTableModel(parent), m_table(table)
    {
        m_rows = table->rowCount();
        connect(table, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
            if (first < m_rows || last != m_table->rowCount() - 1) {
                // Rows only ever come at the end; anything else is shown whole, at once.
                beginResetModel();
                m_rows = m_table->rowCount();
                endResetModel();
                return;
            }
            waiting();
        });
        connect(table, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { beginResetModel(); });
        connect(table, &QAbstractItemModel::rowsRemoved, this, [this] {
            m_rows = m_table->rowCount();
            endResetModel();
        });
        connect(table, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(table, &QAbstractItemModel::modelReset, this, [this] {
            m_rows = m_table->rowCount();
            endResetModel();
        });
        connect(table, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { beginResetModel(); });
        connect(table, &QAbstractItemModel::layoutChanged, this, [this] {
            m_rows = m_table->rowCount();
            endResetModel();
        });
        connect(table, &QAbstractItemModel::columnsAboutToBeInserted, this,
                [this](const QModelIndex&, int first, int last) { beginInsertColumns({}, first, last); });
        connect(table, &QAbstractItemModel::columnsInserted, this, [this] { endInsertColumns(); });
        connect(table, &QAbstractItemModel::columnsAboutToBeRemoved, this,
                [this](const QModelIndex&, int first, int last) { beginRemoveColumns({}, first, last); });
        connect(table, &QAbstractItemModel::columnsRemoved, this, [this] { endRemoveColumns(); });
        connect(table, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& tl, const QModelIndex& br, const QList<int>& roles) {
                    if (tl.row() >= m_rows) return;
                    emit dataChanged(index(tl.row(), tl.column()),
                                     index(std::min(br.row(), m_rows - 1), br.column()), roles);
                });
        connect(table, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    }

    std::function<void()> waiting;

    int Pending() const { return m_table->rowCount() - m_rows; }
    void Flush()
    {
        const int rows = m_table->rowCount();
        if (rows <= m_rows) return;
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return m_table->columnCount(parent); }
    QVariant data(const QModelIndex& i, int role) const override
    {
        return i.isValid() ? m_table->data(m_table->index(i.row(), i.column()), role) : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        return m_table->headerData(section, o, role);
    }

private:
    TextTable* m_table;
    int m_rows = 0;
};

ReportListView::ReportListView(TextTable* model, QWidget* parent)
    : QTableView(parent),
      m_table(model),
      m_rows(new AnnouncedRows(model, this))
{
    setModel(m_rows);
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

    m_batch.setSingleShot(true);
    // A coarse timer may fire a twentieth of its interval late.
    m_batch.setTimerType(Qt::PreciseTimer);
    connect(&m_batch, &QTimer::timeout, this, [this] { FlushRows(); });
    m_rows->waiting = [this] { RowsWaiting(); };
}

void ReportListView::CopyToClipBoard()
{
    QGuiApplication::clipboard()->setText(TableClipboardText(*m_table));
}

int ReportListView::ShownRows() const
{
    return m_rows->rowCount();
}

void ReportListView::RowsWaiting()
{
    // A hidden view waits for its showEvent; a shown one for the batch timer, due at once
    // after a quiet spell and otherwise kBatchMs after the view was last told.
    if (!isVisible() || m_batch.isActive()) return;
    const qint64 since = m_lastBatch.isValid() ? m_lastBatch.elapsed() : kBatchMs;
    m_batch.start(int(std::clamp<qint64>(kBatchMs - since, 0, kBatchMs)));
}

void ReportListView::FlushRows()
{
    m_batch.stop();
    if (m_rows->Pending() > 0) {
        if (m_forgetCells && QAccessible::isActive()) {
            // The view's rows stay as they are: only the accessible cells handed out go.
            QAccessibleTableModelChangeEvent reset(this, QAccessibleTableModelChangeEvent::ModelReset);
            QAccessible::updateAccessibility(&reset);
        }
        m_lastBatch.start();
        QElapsedTimer took;
        took.start();
        m_rows->Flush();
        m_forgetCells = took.nsecsElapsed() > m_slowBatchNs;
    }
    if (m_scrollAfterFlush) {
        m_scrollAfterFlush = false;
        // Hidden since the rows came: brought to them when shown again.
        if (!isVisible())
            m_scrollOnShow = true;
        else if (m_rows->rowCount() > 0)
            scrollToBottom();
    }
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
        // Rows still waiting for their batch are scrolled to once the view is told of them,
        // in the same pass: one repaint for both.
        if (m_rows->Pending() > 0) {
            m_scrollAfterFlush = true;
            return;
        }
        if (m_rows->rowCount() > 0) scrollToBottom();
    });
}

void ReportListView::showEvent(QShowEvent* e)
{
    QTableView::showEvent(e);
    FlushRows();
    if (m_scrollOnShow) {
        m_scrollOnShow = false;
        if (m_rows->rowCount() > 0) scrollToBottom();
    }
}

void ReportListView::SetColumnWidths(int width)
{
    for (int c = 0; c < m_table->ColCount(); ++c) setColumnWidth(c, width);
}

} // namespace kvr
