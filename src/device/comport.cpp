#include "comport.h"
#include "core/runtime.h"

#include <QPointer>
#include <QScopedValueRollback>
#include <QtDebug>
#include <cerrno>
#include <cstring>
#include <exception>
#include <poll.h>
#include <unistd.h>

namespace kvr {

namespace {

// Handlers are the program's code; whatever they throw must not unwind through the event loop.
template <typename F>
void callGuarded(const char* what, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        qWarning("ComPort: %s handler failed: %s", what, e.what());
    } catch (...) {
        qWarning("ComPort: %s handler failed", what);
    }
}

bool meansLinkLost(int err)
{
    switch (err) {
    case EIO: // pty master closed, USB adapter gone
    case ENXIO:
    case ENODEV:
    case EPIPE:
    case EBADF: return true;
    default: return false;
    }
}

} // namespace

ComPort::ComPort(QObject* parent) : QObject(parent), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &ComPort::onReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, &ComPort::onErrorOccurred);
    AddWaitHook([self = QPointer<ComPort>(this)] {
        if (self) self->DeliverPending();
    });
}

ComPort::~ComPort()
{
    closeQuietly();
}

bool ComPort::Connected() const
{
    return m_port->isOpen() || m_lost;
}

void ComPort::Open()
{
    if (m_port->isOpen()) return;
    m_lost = false;
    m_announced = 0;
    QString why;
    {
        QScopedValueRollback quiet(m_quiet, true);
        m_port->setPortName(Port);
        m_port->setBaudRate(BaudRate);
        m_port->setDataBits(QSerialPort::Data8);
        m_port->setParity(QSerialPort::NoParity);
        m_port->setStopBits(QSerialPort::OneStop);
        m_port->setFlowControl(QSerialPort::NoFlowControl);
        if (m_port->open(QIODevice::ReadWrite)) {
            ++m_session;
            // A pseudo-terminal or a virtual port has no modem lines and refuses these
            // ("Inappropriate ioctl for device"); the link works all the same.
            m_port->setDataTerminalReady(false);
            m_port->setRequestToSend(false);
        } else {
            why = m_port->errorString();
        }
        m_port->clearError();
    }
    if (!m_port->isOpen()) report(QStringLiteral("Unable to open %1: %2").arg(Port, why), OpenFailed);
}

void ComPort::Close()
{
    m_lost = false;
    closeQuietly();
}

void ComPort::closeQuietly()
{
    m_announced = 0;
    if (!m_port->isOpen()) return;
    QScopedValueRollback quiet(m_quiet, true);
    m_port->close();
    m_port->clearError();
}

int ComPort::WriteStr(const QString& s)
{
    if (m_lost) return 0; // the lost link is being reported right now
    if (!m_port->isOpen()) {
        report(QStringLiteral("Unable to write to %1: port not open").arg(Port), NotOpen);
        return 0;
    }
    QByteArray bytes(s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i) bytes[i] = char(s.at(i).unicode() & 0xFF);

    // Written straight to the descriptor rather than through QSerialPort's buffer, which only
    // drains from the event loop: the line must have left when WriteStr returns, and a failure
    // must be known here, not later in some unrelated wait.
    const int fd = int(m_port->handle());
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    int written = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n > 0) {
            p += n;
            left -= n;
            written += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{fd, POLLOUT, 0};
            int r;
            do {
                r = ::poll(&pfd, 1, WriteTimeoutMs);
            } while (r < 0 && errno == EINTR);
            if (r == 0) {
                report(QStringLiteral("Write to %1 timed out").arg(Port), WriteTimeout);
                return written;
            }
            continue; // room again, or an error the next write will name
        }
        const int err = n < 0 ? errno : EIO;
        const QString why = QString::fromLocal8Bit(std::strerror(err));
        if (meansLinkLost(err))
            linkLost(why);
        else
            report(QStringLiteral("Write to %1 failed: %2").arg(Port, why), WriteFailed);
        return written;
    }
    return written;
}

int ComPort::ReadStr(QString& s, int count)
{
    s.clear();
    if (count <= 0 || !m_port->isOpen()) return 0;
    const QByteArray bytes = m_port->read(count);
    s = QString::fromLatin1(bytes);
    m_announced = qMax(0, m_announced - int(bytes.size()));
    return int(bytes.size());
}

int ComPort::InputCount() const
{
    return m_port->isOpen() ? int(m_port->bytesAvailable()) : 0;
}

void ComPort::DeliverPending()
{
    // m_announced counts the waiting bytes some running handler has already been told of; only
    // bytes beyond those justify a call. The loop is the re-check after each handler returns:
    // bytes read into the buffer while the handler ran raise no readyRead of their own.
    while (OnRxChar) {
        const int n = InputCount();
        if (n <= m_announced) return;
        m_announced = n;
        callGuarded("receive", [&] { OnRxChar(n); });
    }
}

void ComPort::onReadyRead()
{
    DeliverPending();
}

void ComPort::onErrorOccurred(QSerialPort::SerialPortError error)
{
    if (m_quiet || error == QSerialPort::NoError) return;
    QString why = m_port->errorString();
    switch (error) {
    case QSerialPort::ReadError:
        // A hung-up line reads as end of file; the error text is then whatever errno held
        // last (often the refused modem-line ioctl), which would only mislead.
        why = QStringLiteral("the device hung up");
        Q_FALLTHROUGH();
    case QSerialPort::ResourceError:
    case QSerialPort::WriteError:
    case QSerialPort::DeviceNotFoundError:
        // A hang-up shows as either a read error or a resource error, depending on what the
        // driver returns; both mean the other end is gone.
        linkLost(why);
        break;
    case QSerialPort::UnsupportedOperationError: // modem-line ioctls on a pty
    case QSerialPort::TimeoutError:
    case QSerialPort::NotOpenError: break;
    default: {
        {
            QScopedValueRollback quiet(m_quiet, true);
            m_port->clearError();
        }
        if (OnError) callGuarded("error", [&] { OnError(why); });
        return;
    }
    }
    if (m_port->isOpen()) {
        QScopedValueRollback quiet(m_quiet, true);
        m_port->clearError();
    }
}

void ComPort::report(const QString& message, int code)
{
    if (OnException)
        callGuarded("exception", [&] { OnException(message, code); });
    else
        qWarning("ComPort: %s", qPrintable(message));
}

void ComPort::linkLost(const QString& why)
{
    if (m_lost || !m_port->isOpen()) return; // one report per failure
    // The descriptor is closed at once, so a dead line cannot keep waking the event loop while
    // the handler runs; the port still counts as open until the handler returns.
    m_lost = true;
    const quint64 session = m_session;
    closeQuietly();
    report(QStringLiteral("Lost connection to %1 (%2)").arg(Port, why), LinkLost);
    if (m_session == session) m_lost = false;
}

} // namespace kvr
