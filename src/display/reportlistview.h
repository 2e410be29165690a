#pragma once
#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>

class QAction;

namespace kvr {

class TextTable;
class AnnouncedRows;

// The table as the clipboard gets it, one LF per line: a TAB and the column names joined by
// TAB, an empty line, a line of one TAB per column, then per row a TAB and the cells joined
// by TAB. Texts go out as the table holds them, unquoted.
QString TableClipboardText(const TextTable& t);

// The view of a result table. Telling a view of a row repaints its whole viewport, its scroll
// bar and every visible cell's text; per row, at the link's full rate, that costs several
// times what drawing the charts does. So the table takes each row as it comes, and the view
// is told of the rows that came since it was last told, and brought to the newest, at most
// once per kBatchMs while it is shown: a row after a quiet spell at once (at the end of the
// pass of the event loop that brought it, with any others that pass brings), rows that
// follow kBatchMs after the view was last told. A hidden view (on a tab in the background)
// is told when it is shown. Everything but an append reaches the view at once.
//
// With an accessibility client attached (a screen reader, a test driver), every batch makes
// the accessible table revisit every cell it has ever handed out, and it lets go of none:
// once a client has walked a long table, a batch costs tens of milliseconds. A batch that
// took that long makes the view forget the cells handed out before the next one, as a model
// reset would; the client asks again for the few it still needs.
class ReportListView : public QTableView {
    Q_OBJECT
public:
    // A row waits at most this long for the view while it is shown.
    static constexpr int kBatchMs = 100;
    // A batch slower than this has the cells handed out forgotten before the next one. A
    // client that reads a few cells at a time stays far below it.
    static constexpr qint64 kSlowBatchNs = 4'000'000;

    explicit ReportListView(TextTable* model, QWidget* parent = nullptr);
    TextTable* table() const { return m_table; }
    void ScrollToLastRow();
    void SetColumnWidths(int width);
    // Puts the whole table on the clipboard as text, counted at this moment.
    void CopyToClipBoard();
    // "Copy" (Ctrl+C): the view's context menu and its shortcut, which acts only while the
    // focus is in this view, so each table copies itself and other widgets keep their own Ctrl+C.
    QAction* CopyAction() const { return m_copy; }

    // Rows the view has been told about; behind table()->RowCount() while a batch waits.
    int ShownRows() const;
    // Tells the view of the rows waiting now rather than when their batch is due.
    void FlushRows();
    // Sets the time above which a batch counts as slow, for tests.
    void SetSlowBatchNs(qint64 ns) { m_slowBatchNs = ns; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void RowsWaiting();

    TextTable* m_table;
    QAction* m_copy = nullptr;
    AnnouncedRows* m_rows;
    QTimer m_batch;
    // Since the view was last told of rows; invalid before the first time.
    QElapsedTimer m_lastBatch;
    bool m_scrollPending = false;
    bool m_scrollOnShow = false;
    bool m_scrollAfterFlush = false;
    qint64 m_slowBatchNs = kSlowBatchNs;
    bool m_forgetCells = false;
};

} // namespace kvr
