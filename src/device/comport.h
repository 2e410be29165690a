#pragma once
// The serial link to the device: a thin component over QSerialPort with the behaviour the
// program's link code relies on. Main thread only.
//
// - 115200 8N1, no flow control, DTR and RTS held off. A pseudo-terminal refuses the DTR/RTS
//   ioctl ("Inappropriate ioctl for device"); that is ignored, it says nothing about the link.
// - One character is one byte both ways: a written character goes out as the low 8 bits of its
//   code, a received byte becomes the character with that code ("µ" is 0xB5 on the wire).
// - Failures are not thrown: OnException is called inside the operation that failed (Open,
//   WriteStr) or, for a hang-up noticed by the receive side, from the event loop. Each failure
//   is reported once.
// - QSerialPort emits no readyRead while its own readyRead handler is still running, so bytes
//   that arrive while OnRxChar waits (Delay, the answer wait, a modal dialog) would sit unseen.
//   DeliverPending hands them over: it runs from inside the waits (a wait hook) and again after
//   each handler returns.
#include <QObject>
#include <QString>
#include <QSerialPort>
#include <functional>

namespace kvr {

class ComPort : public QObject {
    Q_OBJECT
public:
    // The code passed to OnException.
    enum ErrorCode {
        OpenFailed = 1,   // the device could not be opened; the port stays closed
        NotOpen = 2,      // a write to a closed port
        WriteFailed = 3,  // the system refused a write on a port that is still usable
        WriteTimeout = 4, // the output queue stayed full (nobody reads the other end)
        LinkLost = 5      // hang-up, device unplugged, read or write error: the port is closed
    };

    explicit ComPort(QObject* parent = nullptr);
    ~ComPort() override;

    QString Port;          // full device path, e.g. "/dev/ttyUSB0" or "/dev/pts/5"
    int BaudRate = 115200; // applied by Open
    // Longest time a write waits for room in the output queue before it counts as failed.
    int WriteTimeoutMs = 2000;

    // The port is open. While OnException runs for a lost link the port still counts as open,
    // as the link code expects to close it itself; writes made meanwhile are dropped without a
    // second report, and the port is closed when the handler returns.
    bool Connected() const;
    // Opens Port. Does nothing when the port is open already. On failure OnException is called
    // inside Open and the port stays closed.
    void Open();
    // Closes the port and discards unread input. Never reports anything.
    void Close();
    // Writes s, one byte per character, and hands it to the system before returning, so a line
    // is on its way even if the process ends next. Returns the number of bytes written. A write
    // to a closed port or a failed write calls OnException inside WriteStr.
    int WriteStr(const QString& s);
    // Reads up to count waiting bytes into s (Latin-1). Returns the number read; a closed port
    // gives nothing and reports nothing (its failure was reported when it happened).
    int ReadStr(QString& s, int count);
    // Bytes received and not read yet.
    int InputCount() const;

    std::function<void(int count)> OnRxChar;                           // receive event
    std::function<void(const QString& what)> OnError;                  // line errors
    std::function<void(const QString& message, int code)> OnException; // in place of throwing

    // Calls OnRxChar when bytes are waiting that no running receive handler has been told of.
    // It may call OnRxChar nested inside a running OnRxChar (a handler that pauses must see the
    // bytes that arrive meanwhile), but never again for the same unread bytes: a handler that
    // leaves its bytes unread is called again only once more bytes arrive.
    void DeliverPending();

private slots:
    void onReadyRead();
    void onErrorOccurred(QSerialPort::SerialPortError error);

private:
    void report(const QString& message, int code);
    void linkLost(const QString& why);
    void closeQuietly();

    QSerialPort* m_port;
    int m_announced = 0;   // waiting bytes already handed to a receive handler
    bool m_quiet = false;  // errors raised by our own calls are handled where they happen
    bool m_lost = false;   // OnException for a lost link is running
    quint64 m_session = 0; // counts opens, so clean-up after a handler spares a re-opened port
};

} // namespace kvr
