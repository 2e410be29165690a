#include "lineframer.h"

namespace kvr {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

void LineFramer::DropTail(qsizetype from)
{
    // Keep a final CR: its LF may come with the next chunk and it ends the dropped line.
    const bool keepCr = m_buf.endsWith(QLatin1Char('\r'));
    const qsizetype end = m_buf.size() - (keepCr ? 1 : 0);
    if (end > from) m_buf.remove(from, end - from);
    if (m_dropAt < 0) ++m_overflows;
    m_dropAt = from;
}

void LineFramer::Append(const QString& chunk)
{
    m_buf += chunk;
    if (m_dropAt >= 0) {
        const qsizetype p = m_buf.indexOf(kCrLf, m_dropAt);
        if (p < 0) {
            DropTail(m_dropAt);
            return;
        }
        m_buf.remove(m_dropAt, p + 2 - m_dropAt);
        m_dropAt = -1;
    }
    const qsizetype last = m_buf.lastIndexOf(kCrLf);
    const qsizetype tail = last < 0 ? 0 : last + 2;
    if (m_buf.size() - tail > kCap) DropTail(tail);
}

bool LineFramer::TakeLine(QString& line)
{
    for (;;) {
        const qsizetype p = m_buf.indexOf(kCrLf);
        if (p < 0) return false;
        // While a line is being dropped its rest holds no CR LF (Append would have closed
        // it), so every line found here lies wholly before m_dropAt.
        const bool overlong = p > kCap;
        if (!overlong) line = m_buf.left(p);
        m_buf.remove(0, p + 2);
        if (m_dropAt >= 0) m_dropAt -= p + 2;
        if (overlong) {
            // A line that arrived in one piece longer than the cap gets the same treatment
            // as one that arrived in small chunks.
            ++m_overflows;
            continue;
        }
        return true;
    }
}

void LineFramer::Clear()
{
    m_buf.clear();
    m_dropAt = -1;
}

int LineFramer::TakeOverflows()
{
    const int n = m_overflows;
    m_overflows = 0;
    return n;
}

} // namespace kvr
