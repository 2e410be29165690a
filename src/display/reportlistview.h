#pragma once
#include <QTableView>

namespace kvr {

class TextTable;

// The view of a result table. Bringing the newest row into view is coalesced to once per
// pass of the event loop, so appending a row costs the same however long the table is.
class ReportListView : public QTableView {
    Q_OBJECT
public:
    explicit ReportListView(TextTable* model, QWidget* parent = nullptr);
    TextTable* table() const { return m_table; }
    void ScrollToLastRow();
    void SetColumnWidths(int width);
protected:
    void showEvent(QShowEvent* e) override;
private:
    TextTable* m_table;
    bool m_scrollPending = false;
    bool m_scrollOnShow = false;
};

} // namespace kvr
