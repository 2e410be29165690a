#pragma once
#include <QPlainTextEdit>
#include <QStringList>

namespace kvr {

// The link's console: a read-only log of every line sent and received that keeps at least its
// newest keepLines lines and follows the newest one.
//
// With an accessibility client attached, every line added tells the client of the inserted
// text and the moved caret, and lays the line out, even while the console sits on a tab in
// the background; at the link's full rate that is a good share of the program's time. Then
// lines added while the console is hidden wait and go in together when it is shown.
class ConsoleView : public QPlainTextEdit {
    Q_OBJECT
public:
    ConsoleView(int keepLines, int slack, QWidget* parent = nullptr);
    void Add(const QString& line);
    // Empties the console, lines still waiting included.
    void Clear();
    // Lines added but not yet in the console.
    int WaitingLines() const { return int(m_waiting.size()); }
    // Lets lines wait also with no accessibility client, for tests.
    void ForceDeferral(bool on) { m_forceDeferral = on; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Append(const QString& text);

    const int m_keepLines, m_slack;
    QStringList m_waiting;
    bool m_forceDeferral = false;
};

} // namespace kvr
