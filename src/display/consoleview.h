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
//
// A console hidden for minutes has a console's worth of lines waiting: they take the place of
// its text rather than being appended and cut again. Putting them in at once would still
// hold up the main thread, and with it the link's lines and their rows' time stamps, so no
// pass of the event loop puts more than kSliceLines in: the newest go in at once, and once
// they are drawn the older ones in front of them, a slice per pass, not drawn until the last.
class ConsoleView : public QPlainTextEdit {
    Q_OBJECT
public:
    // The longest a line waits while the console is shown.
    static constexpr int kFlushMs = 100;
    // The most lines put in per pass of the event loop.
    static constexpr int kSliceLines = 1000;

    ConsoleView(int keepLines, int slack, QWidget* parent = nullptr);
    void Add(const QString& line);
    // Empties the console, lines still waiting included.
    void Clear();
    // Lines added but not yet in the console.
    int WaitingLines() const { return int(m_waiting.size() + m_older.size()); }
    // Every line the console holds once the waiting lines are in, oldest first.
    QStringList Lines() const;

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void Flush();
    // Lines to go in before block `before`, once the console is drawn.
    void StartOlder(QStringList lines, int before);
    void PutInOlderSlice();
    // Drops the oldest lines, in the console or waiting in front of it, once there are more
    // than keepLines + slack.
    void Trim();
    void RemoveFirstBlocks(int count);
    void FollowNewest();

    const int m_keepLines, m_slack;
    // Lines newer than every line in the console.
    QStringList m_waiting;
    // Lines that go in before block m_olderAt, slice by slice: newer than the blocks before
    // it, older than that block and the ones after it.
    QStringList m_older;
    int m_olderAt = 0;
    QTimer m_flush;
    QTimer m_slice;
};

} // namespace kvr
