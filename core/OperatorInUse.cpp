/*
 * Runs this station's side of the operator-in-use exchange over one UDP socket. start() picks the
 * broadcast address, binds the port and caches the local address text. After that, readPending()
 * feeds every datagram to handle(). handle() either ends a query that isInUse() is waiting on or,
 * when the datagram asks about the code logged in here, sends the answer straight back to the
 * asking station. isInUse() runs a nested event loop that handle() can quit early through m_loop,
 * with m_waitingFor and m_answered carrying the state between them. buildPacket() and
 * parsePacket() work on fixed offsets of a zero-filled 220-byte buffer.
 */
#include "core/OperatorInUse.h"

#include "core/Pdm.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "platform/text/Gbk.h"

#include <QEventLoop>
#include <QNetworkAddressEntry>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>

namespace {

// The endpoint current() hands out. It is set by the first successful start() and cleared by that
// object's destructor.
OperatorInUse* g_current = nullptr;

// Offsets and byte limits of the packet fields. Each text field is a length byte followed by up to
// its limit, so the IP field takes bytes 4 to 24, the broadcast field 25 to 45 and the text 72 to
// 122.
constexpr int kIpOffset = 4;
constexpr int kIpMax = 20;
constexpr int kBroadcastOffset = 25;
constexpr int kBroadcastMax = 20;
constexpr int kTypeOffset = 67;
constexpr int kTextOffset = 72;
constexpr int kTextMax = 50;
// The type field is laid out like the texts: a length byte of 4, then the four type characters. It
// is written and compared as one 5-byte block.
const QByteArray kType("\x04" "1006", 5);

void putText(QByteArray& packet, int offset, const QString& text, int maxBytes)
{
    // Whole characters only; "?" for one that has no GBK form.
    const QByteArray b = gbk::encode(text, "?", maxBytes);
    // The length byte is the encoded size, which encode keeps within maxBytes, so the bytes never
    // spill into the next field.
    packet[offset] = char(b.size());
    for (int i = 0; i < b.size(); ++i)
        packet[offset + 1 + i] = b.at(i);
}

QString getText(const QByteArray& packet, int offset, int maxBytes)
{
    // Clamping the length byte to the field limit keeps a foreign packet with a large length from
    // reading into the following fields.
    const int len = qMin(int(quint8(packet.at(offset))), maxBytes);
    return gbk::decode(packet.mid(offset + 1, len));
}

bool isUsable(const QNetworkInterface& nif)
{
    const auto f = nif.flags();
    return nif.isValid() && (f & QNetworkInterface::IsUp) && (f & QNetworkInterface::IsRunning)
        && !(f & QNetworkInterface::IsLoopBack);
}

bool isRealIpv4(const QHostAddress& a)
{
    return a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isNull();
}

} // namespace

OperatorInUse::OperatorInUse(QObject* parent) : QObject(parent) {}

OperatorInUse::~OperatorInUse()
{
    // Clears the process-wide pointer only while it still names this object. A wait in isInUse()
    // is ended so its nested loop does not outlive the endpoint.
    if (g_current == this)
        g_current = nullptr;
    if (m_loop)
        m_loop->quit();
}

OperatorInUse* OperatorInUse::current() { return g_current; }

bool OperatorInUse::start()
{
    // An address given through setBroadcastAddress() wins. Otherwise the setting is read only when
    // the settings file exists, and an empty text sends chooseBroadcast() to the interfaces.
    if (!m_broadcastSet) {
        const QString setting =
            Fdm && Fdm->SettingsFile ? Fdm->SettingsFile->readString(cfg::Broadcast, QString()) : QString();
        m_broadcast = chooseBroadcast(setting);
    }
    // Deleting any earlier socket lets start() be called again. After a failed bind m_socket is
    // null, so isInUse() then returns false at once.
    delete m_socket;
    m_socket = new QUdpSocket(this);
    if (!m_socket->bind(m_bindAddress, m_port)) {
        std::fprintf(stderr, "operator-in-use: cannot bind %s:%u: %s\n", qPrintable(m_bindAddress.toString()),
                     unsigned(m_port), qPrintable(m_socket->errorString()));
        delete m_socket;
        m_socket = nullptr;
        return false;
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &OperatorInUse::readPending);
    // Every datagram is compared with this address: look the interfaces up once.
    if (m_localIp.isEmpty())
        m_localIp = localIp();
    // Only the first started endpoint becomes current. Later ones still answer queries but are not
    // handed out.
    if (!g_current)
        g_current = this;
    return true;
}

QString OperatorInUse::unavailableText() const
{
    return QStringLiteral("本机网络端口%1无法使用,登录时不能检查工号是否正在其它电脑上使用！").arg(m_port);
}

QString OperatorInUse::localIp() const
{
    if (!m_localIp.isEmpty())
        return m_localIp;
    // A bind address that names one IPv4 address is used as is. AnyIPv4 or a non-IPv4 bind falls
    // back to the interface scan.
    if (m_bindAddress.protocol() == QAbstractSocket::IPv4Protocol && m_bindAddress != QHostAddress(QHostAddress::AnyIPv4))
        return m_bindAddress.toString();
    const QString ip = firstInterfaceIp();
    return ip.isEmpty() ? QStringLiteral("127.0.0.1") : ip;
}

QString OperatorInUse::activeCode() const
{
    if (m_activeCode)
        return m_activeCode();
    return Sess().LoggedIn ? Sess().OperatorCode : QString();
}

bool OperatorInUse::isInUse(const QString& code, int waitMs)
{
    // A query already in progress is refused, which also stops a second call made from inside the
    // nested loop.
    if (!m_socket || code.isEmpty() || m_broadcast.isNull() || !m_waitingFor.isEmpty())
        return false;
    // Whatever arrived before this query cannot be its answer.
    readPending();
    m_waitingFor = code;
    m_answered = false;
    // The query is broadcast; the answer arrives at this socket from the answering station's
    // address.
    if (!send(code + QStringLiteral("CW"), m_broadcast, m_port)) {
        m_waitingFor.clear();
        return false;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A negative wait is clamped to 0, so the timer ends the loop as soon as it runs.
    timer.start(qMax(0, waitMs));
    // handle() and the destructor reach the stack-held loop through this pointer, which is cleared
    // before the loop goes out of scope.
    m_loop = &loop;
    // Datagrams already queued are handled first; the loop then runs until an answer or the end of the wait.
    readPending();
    if (!m_answered)
        loop.exec();
    m_loop = nullptr;
    m_waitingFor.clear();
    return m_answered;
}

void OperatorInUse::readPending()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket->receiveDatagram();
        if (!d.isValid())
            break;
        handle(d.data(), d.senderAddress(), quint16(d.senderPort()));
    }
}

void OperatorInUse::handle(const QByteArray& datagram, const QHostAddress& from, quint16 fromPort)
{
    Packet p;
    if (!parsePacket(datagram, &p))
        return;
    // Own packets are recognised by the address text they carry, the same text this station writes
    // into every packet it sends.
    if (p.senderIp == localIp())
        return; // our own broadcast
    bool isV4 = false;
    from.toIPv4Address(&isV4);
    // Stations send from the protocol port; anything else is not one of ours.
    if (!isV4 || fromPort != m_port)
        return;

    // The answer to the query in progress: exactly code + "CW" + "|".
    if (!m_waitingFor.isEmpty() && p.text == m_waitingFor + QStringLiteral("CW|")) {
        m_answered = true;
        if (m_loop)
            m_loop->quit();
        return;
    }
    // A query for the code logged in here: answer the station that asked.
    const QString code = activeCode();
    // The query text must equal the code logged in here plus "CW" exactly. The answer is that text
    // plus "|", sent to the sender's address and port rather than broadcast.
    if (!code.isEmpty() && p.text == code + QStringLiteral("CW"))
        send(p.text + QLatin1Char('|'), from, fromPort);
}

bool OperatorInUse::send(const QString& text, const QHostAddress& to, quint16 toPort)
{
    if (!m_socket || to.isNull())
        return false;
    const QString ip = localIp();
    const QByteArray packet = buildPacket(text, ip, broadcastTextFor(ip));
    // The last packet sent is kept on the session.
    Sess().UdpPacket = packet;
    // Success means the whole 220-byte packet was written; a short write or -1 counts as failure.
    return m_socket->writeDatagram(packet, to, toPort) == packet.size();
}

QByteArray OperatorInUse::buildPacket(const QString& text, const QString& localIp, const QString& broadcastText)
{
    // The buffer starts zero-filled, so every reserved byte and the unused tail of each text field
    // stay 0.
    QByteArray packet(kPacketSize, '\0');
    // Offset 0: the 32-bit integer 0, already zero.
    for (int i = 0; i < kType.size(); ++i)
        packet[kTypeOffset + i] = kType.at(i);
    putText(packet, kTextOffset, text, kTextMax);
    putText(packet, kIpOffset, localIp, kIpMax);
    putText(packet, kBroadcastOffset, broadcastText, kBroadcastMax);
    return packet;
}

bool OperatorInUse::parsePacket(const QByteArray& datagram, Packet* out)
{
    // Truncating and then padding puts every fixed offset below inside the buffer, whatever the
    // datagram size.
    QByteArray packet = datagram.left(kPacketSize);
    if (packet.size() < kPacketSize)
        packet.append(QByteArray(kPacketSize - packet.size(), '\0'));
    if (packet.mid(kTypeOffset, kType.size()) != kType)
        return false;
    if (out) {
        out->senderIp = getText(packet, kIpOffset, kIpMax);
        out->broadcastText = getText(packet, kBroadcastOffset, kBroadcastMax);
        out->text = getText(packet, kTextOffset, kTextMax);
    }
    return true;
}

QString OperatorInUse::broadcastTextFor(const QString& localIp)
{
    const int dot = localIp.indexOf(QLatin1Char('.'), 4);
    return (dot < 0 ? QString() : localIp.left(dot + 1)) + QStringLiteral("0.255");
}

QHostAddress OperatorInUse::chooseBroadcast(const QString& setting)
{
    const QString s = setting.trimmed();
    if (!s.isEmpty()) {
        QHostAddress a;
        // Only a parsable IPv4 address is taken. Anything else is reported on stderr, and the
        // interfaces are scanned as if the setting were empty.
        if (a.setAddress(s) && a.protocol() == QAbstractSocket::IPv4Protocol)
            return a;
        std::fprintf(stderr, "operator-in-use: [Broadcast] Broadcast1 is not an IPv4 address: %s\n", qPrintable(s));
    }
    // The first usable, broadcast-capable interface with a real IPv4 entry whose broadcast address
    // is neither null nor loopback decides, in the order Qt lists the interfaces.
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        if (!isUsable(nif) || !(nif.flags() & QNetworkInterface::CanBroadcast))
            continue;
        for (const QNetworkAddressEntry& e : nif.addressEntries())
            if (isRealIpv4(e.ip()) && !e.broadcast().isNull() && !e.broadcast().isLoopback())
                return e.broadcast();
    }
    return QHostAddress();
}

QString OperatorInUse::firstInterfaceIp()
{
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        if (!isUsable(nif))
            continue;
        for (const QNetworkAddressEntry& e : nif.addressEntries())
            if (isRealIpv4(e.ip()))
                return e.ip().toString();
    }
    return QString();
}
