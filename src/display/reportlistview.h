#pragma once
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

// The view of a result table. Bringing the newest row into view is coalesced to once per
// pass of the event loop, so appending a row costs the same however long the table is.
//
// With an accessibility client attached (a screen reader, a test driver), every row the
// view is told about makes the accessible table revisit each cell it has handed out, so
// after a while of recording a row would cost more than the link's pace allows. Then the
// view is told about new rows in batches, and not while it is hidden on a background tab;
// it catches up when it is shown.
//
// Each of those batches still makes the accessible table revisit every cell it has ever
// handed out, and it lets go of none: once a client has walked a long table, a batch costs
// tens of milliseconds. A batch that took that long makes the view forget the cells handed
// out before the next one, as a model reset would; the client asks again for the few it
// still needs.
class ReportListView : public QTableView {
    Q_OBJECT
public:
    // A batch waits at most this long while the view is shown.
    static constexpr int kBatchMs = 500;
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
    // Batches rows also with no accessibility client, for tests and benchmarks.
    void ForceRowBatching(bool on);
    // Sets the time above which a batch counts as slow, for tests.
    void SetSlowBatchNs(qint64 ns) { m_slowBatchNs = ns; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void RowsWaiting();
    void FlushRows();

    TextTable* m_table;
    QAction* m_copy = nullptr;
    AnnouncedRows* m_rows;
    QTimer m_batch;
    bool m_scrollPending = false;
    bool m_scrollOnShow = false;
    bool m_scrollAfterFlush = false;
    qint64 m_slowBatchNs = kSlowBatchNs;
    bool m_forgetCells = false;
};

} // namespace kvr
