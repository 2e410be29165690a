#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QSerialPort;

namespace kvr {

class ComPort : public QObject {
    Q_OBJECT
public:
    explicit ComPort(QObject* parent = nullptr);
    ~ComPort() override;
    QString Port;
    int BaudRate = 115200;
    bool Connected() const;
    void Open();
    void Close();
    int WriteStr(const QString& s);
    int ReadStr(QString& s, int count);
    int InputCount() const;
    std::function<void(int count)> OnRxChar;
    std::function<void(const QString& what)> OnError;
    std::function<void(const QString& message, int code)> OnException;
    void DeliverPending();
private:
    QSerialPort* m_port;
};

QStringList ListSerialPorts();
void SetPortListSource(std::function<QStringList()> source);

} // namespace kvr
