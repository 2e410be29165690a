#pragma once
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

namespace kvr {

// The link's console: a read-only log of every line sent and received that keeps at least its
// newest keepLines lines and follows the newest one.
//
// Putting a line in lays it out, repaints the console and its scroll bar and, with an
// accessibility client attached, tells the client of the inserted text and the moved caret:
// per line, at the link's full rate, that costs more than drawing the charts. So lines wait
// and go in together: while the console is shown, at most kFlushMs after the first of them;
// while it is hidden, when it is shown, costing no more than keeping them until then.
class ConsoleView : public QPlainTextEdit {
    Q_OBJECT
public:
    // The longest a line waits while the console is shown.
    static constexpr int kFlushMs = 100;

    ConsoleView(int keepLines, int slack, QWidget* parent = nullptr);
    void Add(const QString& line);
    // Empties the console, lines still waiting included.
    void Clear();
    // Lines added but not yet in the console.
    int WaitingLines() const { return int(m_waiting.size()); }
    // Every line the console holds, oldest first, those still waiting included.
    QStringList Lines() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Flush();
    void Append(const QString& text);

    const int m_keepLines, m_slack;
    QStringList m_waiting;
    QTimer m_flush;
};

} // namespace kvr
