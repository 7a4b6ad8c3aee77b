#pragma once
// The operator-in-use exchange between workstations: before a login compares the password it
// broadcasts code + "CW" on UDP port 7771 and waits for another station to answer that the code
// is logged in there (code + "CW" + "|"). Every station runs one endpoint for the whole run and
// answers only while an operator is logged in with the asked code.
//
// The datagram is 220 bytes; texts are length-prefixed GBK (one length byte, then the bytes):
//   0  int32 0 (little-endian)        4  sender's IPv4 address text (20)
//   25 broadcast text (20)            46 reserved, zero (21 bytes)
//   67 message type "1006"            72 message text (50)          123 reserved, zero (97 bytes)

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>

class QEventLoop;
class QUdpSocket;

class OperatorInUse : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kPort = 7771;
    static constexpr int kPacketSize = 220;
    static constexpr int kDefaultWaitMs = 2000;

    explicit OperatorInUse(QObject* parent);
    ~OperatorInUse() override;

    // Set before start(). Port and bind address default to 7771 on every local address.
    void setPort(quint16 port) { m_port = port; }
    void setBindAddress(const QHostAddress& address) { m_bindAddress = address; }
    // Where queries are sent. Unset: the [Broadcast] Broadcast1 setting when it holds an IPv4
    // address, else the broadcast address of the first up, non-loopback IPv4 interface.
    void setBroadcastAddress(const QHostAddress& address) { m_broadcast = address; m_broadcastSet = true; }
    // The code of the operator logged in here, empty when none. Default: the session's
    // OperatorCode while Sess().LoggedIn.
    void setActiveCodeSource(std::function<QString()> source) { m_activeCode = std::move(source); }

    // Binds the socket; false when the port cannot be bound (queries then go unanswered).
    bool start();
    // What the operator is told when start() failed: without the port no login can learn that
    // its code is in use at another station.
    QString unavailableText() const;
    quint16 port() const { return m_port; }
    // The address text this station puts in its packets: the bind address when it is a single
    // address, else the first up, non-loopback IPv4 interface address ("127.0.0.1" without one).
    QString localIp() const;

    // Broadcasts code + "CW" and waits up to waitMs for another station's answer, keeping the
    // event loop running meanwhile. True only when a station answered for this code within the
    // wait; a failed send or no broadcast address counts as no answer.
    bool isInUse(const QString& code, int waitMs = kDefaultWaitMs);

    // The endpoint logins ask: the first one started in this process.
    static OperatorInUse* current();

    // The packet layout.
    struct Packet {
        QString senderIp;
        QString broadcastText;
        QString text;
    };
    static QByteArray buildPacket(const QString& text, const QString& localIp, const QString& broadcastText);
    // False when the datagram does not carry the message type "1006". A short datagram reads as
    // if padded with zeros; bytes after 220 are ignored.
    static bool parsePacket(const QByteArray& datagram, Packet* out);
    // The broadcast text the packets carry: the address up to its first "." from the fifth
    // character on, then "0.255" (192.168.1.23 gives 192.168.0.255).
    static QString broadcastTextFor(const QString& localIp);
    // The broadcast address for a setting text (empty: the machine's first real interface);
    // null when there is none.
    static QHostAddress chooseBroadcast(const QString& setting);
    // The IPv4 address of the first up, non-loopback interface; empty when there is none.
    static QString firstInterfaceIp();

private slots:
    void readPending();

private:
    void handle(const QByteArray& datagram, const QHostAddress& from, quint16 fromPort);
    bool send(const QString& text, const QHostAddress& to, quint16 toPort);
    QString activeCode() const;

    QUdpSocket* m_socket = nullptr;
    quint16 m_port = kPort;
    QHostAddress m_bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    QHostAddress m_broadcast;
    bool m_broadcastSet = false;
    QString m_localIp;
    std::function<QString()> m_activeCode;

    QString m_waitingFor;     // the code of the query in progress, empty when none
    bool m_answered = false;
    QEventLoop* m_loop = nullptr;
};
