#include "consoleview.h"

#include <QScrollBar>
#include <QTextBlock>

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
    m_waiting.clear();
    clear();
}

QStringList ConsoleView::Lines() const
{
    QStringList lines;
    const QString text = toPlainText();
    if (!text.isEmpty() || document()->blockCount() > 1) lines = text.split(QLatin1Char('\n'));
    return lines + m_waiting;
}

void ConsoleView::showEvent(QShowEvent* e)
{
    QPlainTextEdit::showEvent(e);
    Flush();
}

void ConsoleView::Flush()
{
    m_flush.stop();
    if (m_waiting.isEmpty()) return;
    const QString text = m_waiting.join(QLatin1Char('\n'));
    m_waiting.clear();
    Append(text);
}

void ConsoleView::Append(const QString& text)
{
    appendPlainText(text);
    // Older lines leave in batches: dropping one line per line added costs far more per
    // sample than dropping a thousand now and then.
    const int lines = blockCount();
    if (lines > m_keepLines + m_slack) {
        QTextCursor c(document());
        c.movePosition(QTextCursor::Start);
        c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, lines - m_keepLines);
        c.removeSelectedText();
    }
    QScrollBar* sb = verticalScrollBar();
    sb->setValue(sb->maximum());
}

} // namespace kvr
