#include "comport.h"
#include "core/globals.h"
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QFileInfo>

namespace kvr {

ComPort::ComPort(QObject* parent) : QObject(parent), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, [this] { DeliverPending(); });
}
ComPort::~ComPort() = default;
bool ComPort::Connected() const { return m_port->isOpen(); }
void ComPort::Open()
{
    m_port->setPortName(Port);
    m_port->setBaudRate(BaudRate);
    if (!m_port->open(QIODevice::ReadWrite) && OnException) OnException(m_port->errorString(), 1);
}
void ComPort::Close() { m_port->close(); }
int ComPort::WriteStr(const QString& s)
{
    if (!m_port->isOpen()) { if (OnException) OnException("port closed", 2); return 0; }
    const qint64 n = m_port->write(s.toLatin1());
    m_port->waitForBytesWritten(100);
    return int(n);
}
int ComPort::ReadStr(QString& s, int count) { s = QString::fromLatin1(m_port->read(count)); return s.size(); }
int ComPort::InputCount() const { return int(m_port->bytesAvailable()); }
void ComPort::DeliverPending() { if (m_port->bytesAvailable() > 0 && OnRxChar) OnRxChar(int(m_port->bytesAvailable())); }

static std::function<QStringList()> g_source;
void SetPortListSource(std::function<QStringList()> source) { g_source = std::move(source); }
QStringList ListSerialPorts()
{
    if (g_source) return g_source();
    QStringList l;
    for (const auto& i : QSerialPortInfo::availablePorts()) l << i.systemLocation();
    l.sort();
    if (!PortName.isEmpty() && !l.contains(PortName) && QFileInfo::exists(PortName)) l << PortName;
    return l;
}

} // namespace kvr
