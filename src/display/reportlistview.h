#pragma once
#include <QTableView>

class QAction;

namespace kvr {

class TextTable;

// The table as the clipboard gets it, one LF per line: a TAB and the column names joined by
// TAB, an empty line, a line of one TAB per column, then per row a TAB and the cells joined
// by TAB. Texts go out as the table holds them, unquoted.
QString TableClipboardText(const TextTable& t);

// The view of a result table. Bringing the newest row into view is coalesced to once per
// pass of the event loop, so appending a row costs the same however long the table is.
class ReportListView : public QTableView {
    Q_OBJECT
public:
    explicit ReportListView(TextTable* model, QWidget* parent = nullptr);
    TextTable* table() const { return m_table; }
    void ScrollToLastRow();
    void SetColumnWidths(int width);
    // Puts the whole table on the clipboard as text, counted at this moment.
    void CopyToClipBoard();
    // "Copy" (Ctrl+C): the view's context menu and its shortcut, which acts only while the
    // focus is in this view, so each table copies itself and other widgets keep their own Ctrl+C.
    QAction* CopyAction() const { return m_copy; }
protected:
    void showEvent(QShowEvent* e) override;
private:
    TextTable* m_table;
    QAction* m_copy = nullptr;
    bool m_scrollPending = false;
    bool m_scrollOnShow = false;
};

} // namespace kvr
