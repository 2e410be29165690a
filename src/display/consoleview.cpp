#include "consoleview.h"

#include <QScrollBar>
#include <QTextBlock>
#include <algorithm>

namespace kvr {

ConsoleView::ConsoleView(int keepLines, int slack, QWidget* parent)
    : QPlainTextEdit(parent),
      m_keepLines(std::max(1, keepLines)),
      m_slack(std::max(0, slack))
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // A log is never edited: an undo history would only grow with every line.
    setUndoRedoEnabled(false);
    m_flush.setSingleShot(true);
    m_flush.setInterval(kFlushMs);
    connect(&m_flush, &QTimer::timeout, this, [this] { Flush(); });
    // The next pass of the event loop, once the link's lines that came meanwhile are handled.
    m_slice.setSingleShot(true);
    m_slice.setInterval(0);
    connect(&m_slice, &QTimer::timeout, this, [this] { PutInOlderSlice(); });
}

void ConsoleView::Add(const QString& line)
{
    m_waiting.append(line);
    // Lines that would leave the console at once need not wait.
    if (m_waiting.size() > m_keepLines + m_slack)
        m_waiting.erase(m_waiting.begin(), m_waiting.end() - m_keepLines);
    // A hidden console waits for its showEvent.
    if (isVisible() && !m_flush.isActive()) m_flush.start();
}

void ConsoleView::Clear()
{
    m_flush.stop();
    m_slice.stop();
    m_waiting.clear();
    m_older.clear();
    m_olderAt = 0;
    viewport()->setUpdatesEnabled(true);
    clear();
}

QStringList ConsoleView::Lines() const
{
    // What the console holds once every waiting line is in.
    if (m_waiting.size() >= m_keepLines) return m_waiting.sliced(m_waiting.size() - m_keepLines);
    QStringList lines;
    const QString text = toPlainText();
    if (!text.isEmpty() || document()->blockCount() > 1) lines = text.split(QLatin1Char('\n'));
    const qsizetype at = std::min<qsizetype>(m_olderAt, lines.size());
    lines = lines.first(at) + m_older + lines.sliced(at) + m_waiting;
    if (lines.size() > m_keepLines + m_slack) lines.remove(0, lines.size() - m_keepLines);
    return lines;
}

void ConsoleView::showEvent(QShowEvent* e)
{
    QPlainTextEdit::showEvent(e);
    Flush();
}

void ConsoleView::paintEvent(QPaintEvent* e)
{
    QPlainTextEdit::paintEvent(e);
    // The newest lines are drawn; the older ones go in from the next pass on.
    if (!m_older.isEmpty() && !m_slice.isActive()) m_slice.start();
}

void ConsoleView::StartOlder(QStringList lines, int before)
{
    m_older = std::move(lines);
    m_olderAt = before;
    // They wait for the newest lines to be drawn.
    m_slice.stop();
    viewport()->setUpdatesEnabled(true);
}

void ConsoleView::Flush()
{
    m_flush.stop();
    if (m_waiting.isEmpty()) return;
    if (m_waiting.size() >= m_keepLines) {
        // The waiting lines alone fill the console: they take the place of its text rather
        // than being appended to it and cut again.
        const QStringList kept = m_waiting.sliced(m_waiting.size() - m_keepLines);
        m_waiting.clear();
        const qsizetype older = kept.size() - std::min<qsizetype>(kept.size(), kSliceLines);
        StartOlder(kept.first(older), 0);
        // Emptied, then filled through a cursor: setPlainText would go over the whole text
        // once more to set its format.
        clear();
        QTextCursor(document()).insertText(kept.sliced(older).join(QLatin1Char('\n')));
    } else {
        // Lines still waiting to go in front of earlier ones keep their place; new ones come
        // after them whole, which takes more than a slice only when the console is shown again
        // while still catching up.
        const qsizetype newest =
            m_older.isEmpty() ? std::min<qsizetype>(kSliceLines, m_waiting.size()) : m_waiting.size();
        if (newest < m_waiting.size())
            StartOlder(m_waiting.first(m_waiting.size() - newest), document()->isEmpty() ? 0 : blockCount());
        const QString text = m_waiting.sliced(m_waiting.size() - newest).join(QLatin1Char('\n'));
        m_waiting.clear();
        appendPlainText(text);
        Trim();
    }
    FollowNewest();
}

void ConsoleView::PutInOlderSlice()
{
    // Those still to go in may have left meanwhile, the oldest of the console.
    if (m_older.isEmpty()) {
        viewport()->setUpdatesEnabled(true);
        return;
    }
    // What is drawn stays as it is while older lines go in in front of it, until the last of
    // them: drawing the console after each slice would cost as much as putting it in.
    viewport()->setUpdatesEnabled(false);
    const qsizetype n = std::min<qsizetype>(kSliceLines, m_older.size());
    const QString text = m_older.sliced(m_older.size() - n).join(QLatin1Char('\n')) + QLatin1Char('\n');
    m_older.resize(m_older.size() - n);
    // In front of the newer lines already in; the rest of the older ones go in front of these.
    const QTextBlock before = document()->findBlockByNumber(m_olderAt);
    QTextCursor c(document());
    c.setPosition(before.isValid() ? before.position() : document()->characterCount() - 1);
    c.insertText(text);
    FollowNewest();
    if (m_older.isEmpty())
        viewport()->setUpdatesEnabled(true);
    else
        m_slice.start();
}

void ConsoleView::Trim()
{
    // Older lines leave in batches: dropping one line per line added costs far more per
    // sample than dropping a thousand now and then.
    const qsizetype blocks = document()->isEmpty() ? 0 : blockCount();
    qsizetype drop = blocks + m_older.size() - m_keepLines;
    if (drop <= m_slack) return;
    // Oldest first: the lines in front of those still to go in, then those, then the rest.
    const qsizetype front = std::min<qsizetype>(drop, m_olderAt);
    RemoveFirstBlocks(int(front));
    m_olderAt -= int(front);
    drop -= front;
    const qsizetype older = std::min(drop, m_older.size());
    m_older.remove(0, older);
    drop -= older;
    RemoveFirstBlocks(int(drop));
}

void ConsoleView::RemoveFirstBlocks(int count)
{
    if (count <= 0) return;
    QTextCursor c(document());
    // Put at the first line kept, not moved there line by line: a move lays out every line
    // it passes, which for thousands of lines costs seconds.
    const QTextBlock kept = document()->findBlockByNumber(count);
    c.setPosition(kept.isValid() ? kept.position() : document()->characterCount() - 1, QTextCursor::KeepAnchor);
    c.removeSelectedText();
}

void ConsoleView::FollowNewest()
{
    QScrollBar* sb = verticalScrollBar();
    sb->setValue(sb->maximum());
}

} // namespace kvr
