#pragma once
// The receive buffer: received characters (one per byte) collect here until a CR LF ends
// a line. Only the pair CR LF ends a line; a lone CR or LF stays in the line's text.
//
// A line leaves the buffer before the caller handles it, so a handler that runs nested
// (it may append and take lines while the outer caller is still handling an earlier one)
// never sees a line twice, and the outer caller simply continues with what is left.
//
// A device that sends no CR LF must not grow the buffer without bound: text that has gone
// past kCap characters without a CR LF is dropped together with the rest of its line up
// to the next CR LF, so no fragment of it is ever handed out as a line.
#include <QString>

namespace kvr {

class LineFramer {
public:
    static constexpr int kCap = 64 * 1024;

    // Appends received text and applies the cap.
    void Append(const QString& chunk);
    // Removes the first complete line (without its CR LF) from the front and returns it.
    // False when no complete line is waiting.
    bool TakeLine(QString& line);
    // Forgets everything, including a line being dropped.
    void Clear();

    const QString& Buffer() const { return m_buf; }
    bool Dropping() const { return m_dropAt >= 0; }
    // How many overlong lines began to be dropped since the last call (for a console note).
    int TakeOverflows();

private:
    void DropTail(qsizetype from);

    QString m_buf;
    // Where the rest of an overlong line continues in m_buf; -1 when none is being dropped.
    qsizetype m_dropAt = -1;
    int m_overflows = 0;
};

} // namespace kvr
