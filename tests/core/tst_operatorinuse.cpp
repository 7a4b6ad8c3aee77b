// The operator-in-use exchange: the 220-byte packet, the broadcast address, and two stations
// on loopback addresses answering or not. Nothing here leaves 127.0.0.0/8.

#include "core/OperatorInUse.h"
#include "core/Session.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

namespace {

const QHostAddress kA(QStringLiteral("127.0.0.2"));
const QHostAddress kB(QStringLiteral("127.0.0.3"));
const QHostAddress kC(QStringLiteral("127.0.0.4"));

// A port that is free on the test addresses.
quint16 freePort()
{
    QUdpSocket probe;
    if (!probe.bind(kA, 0))
        return 0;
    return probe.localPort();
}

QByteArray bytes(const char* s, int n) { return QByteArray(s, n); }

} // namespace

class TestOperatorInUse : public QObject {
    Q_OBJECT
private slots:
    void packetHasTheFixedLayout()
    {
        // Laid out by hand: 0 int32 0, 4 sender address, 25 broadcast text, 67 type, 72 text; GBK.
        QByteArray want(220, '\0');
        want.replace(4, 13, bytes("\x0c" "192.168.1.23", 13));
        want.replace(25, 14, bytes("\x0d" "192.168.0.255", 14));
        want.replace(67, 5, bytes("\x04" "1006", 5));
        want.replace(72, 7, bytes("\x06\xd5\xc5\xc8\xfd" "CW", 7)); // 张三CW
        const QByteArray got = OperatorInUse::buildPacket(QStringLiteral("张三CW"), QStringLiteral("192.168.1.23"),
                                                          QStringLiteral("192.168.0.255"));
        QCOMPARE(got.size(), 220);
        QCOMPARE(got.toHex(' '), want.toHex(' '));

        OperatorInUse::Packet p;
        QVERIFY(OperatorInUse::parsePacket(got, &p));
        QCOMPARE(p.text, QStringLiteral("张三CW"));
        QCOMPARE(p.senderIp, QStringLiteral("192.168.1.23"));
        QCOMPARE(p.broadcastText, QStringLiteral("192.168.0.255"));
    }

    void textsAreCutToTheirFieldsOnWholeCharacters()
    {
        struct Case {
            QString text;
            int lengthByte;   // byte 72
            QString readBack;
        };
        const QString chinese26 = QString(26, QChar(0x5F20));       // 52 bytes in GBK
        const QString a25 = QStringLiteral("A") + QString(25, QChar(0x5F20)); // 51 bytes
        const QList<Case> cases = {
            {QString(60, QLatin1Char('x')), 50, QString(50, QLatin1Char('x'))},
            {chinese26, 50, QString(25, QChar(0x5F20))},
            {a25, 49, QStringLiteral("A") + QString(24, QChar(0x5F20))},   // no half character
            {QStringLiteral("001CW|"), 6, QStringLiteral("001CW|")},
            {QStringLiteral("张¥😀CW"), 6, QStringLiteral("张??CW")},   // no GBK form: one "?" each
        };
        for (const Case& c : cases) {
            const QByteArray pk = OperatorInUse::buildPacket(c.text, QStringLiteral("10.0.0.1"), QStringLiteral("x"));
            QCOMPARE(int(quint8(pk.at(72))), c.lengthByte);
            QCOMPARE(pk.mid(123), QByteArray(97, '\0'));   // the reserved tail stays zero
            OperatorInUse::Packet p;
            QVERIFY(OperatorInUse::parsePacket(pk, &p));
            QCOMPARE(p.text, c.readBack);
        }
        // The address fields hold at most 20 characters.
        const QByteArray pk = OperatorInUse::buildPacket(QStringLiteral("a"), QString(30, QLatin1Char('1')),
                                                         QString(25, QLatin1Char('2')));
        QCOMPARE(int(pk.at(4)), 20);
        QCOMPARE(int(pk.at(25)), 20);
        QCOMPARE(pk.mid(46, 21), QByteArray(21, '\0'));
    }

    void parseChecksTheTypeAndPadsShortDatagrams()
    {
        const QByteArray full = OperatorInUse::buildPacket(QStringLiteral("001CW"), QStringLiteral("127.0.0.9"),
                                                           QStringLiteral("127.0.0.255"));
        OperatorInUse::Packet p;
        QVERIFY(OperatorInUse::parsePacket(full.left(80), &p));         // lacking bytes count as zero
        QCOMPARE(p.text, QStringLiteral("001CW"));
        QVERIFY(OperatorInUse::parsePacket(full + QByteArray(30, 'z'), &p)); // extra bytes ignored

        QByteArray other = full;
        other[71] = '7';                                                // "1007"
        QVERIFY(!OperatorInUse::parsePacket(other, &p));
        QByteArray shortType = full;
        shortType[67] = 3;                                              // length 3: "100"
        QVERIFY(!OperatorInUse::parsePacket(shortType, &p));
        QVERIFY(!OperatorInUse::parsePacket(full.left(70), &p));

        QByteArray longLen = full;
        longLen[72] = char(0xFF);                                        // longer than the field
        QVERIFY(OperatorInUse::parsePacket(longLen, &p));
        QCOMPARE(p.text.size(), 50);
    }

    void broadcastTextAndAddress()
    {
        QCOMPARE(OperatorInUse::broadcastTextFor(QStringLiteral("192.168.1.23")), QStringLiteral("192.168.0.255"));
        QCOMPARE(OperatorInUse::broadcastTextFor(QStringLiteral("10.0.0.5")), QStringLiteral("10.0.0.255"));
        QCOMPARE(OperatorInUse::broadcastTextFor(QStringLiteral("127.0.0.2")), QStringLiteral("127.0.0.255"));
        QCOMPARE(OperatorInUse::broadcastTextFor(QString()), QStringLiteral("0.255"));

        // The setting wins; without it, a real interface's broadcast, never a loopback address.
        QCOMPARE(OperatorInUse::chooseBroadcast(QStringLiteral(" 127.0.0.9 ")), QHostAddress(QStringLiteral("127.0.0.9")));
        const QHostAddress def = OperatorInUse::chooseBroadcast(QString());
        QVERIFY(def.isNull() || !def.isLoopback());
        QCOMPARE(OperatorInUse::chooseBroadcast(QStringLiteral("not an address")), def);
        const QString ip = OperatorInUse::firstInterfaceIp();
        QVERIFY(!ip.startsWith(QLatin1String("127.")));
    }

    void stationAnswersOnlyForItsLoggedInCode()
    {
        const quint16 port = freePort();
        QVERIFY(port);
        OperatorInUse a(nullptr);
        a.setPort(port);
        a.setBindAddress(kA);
        a.setBroadcastAddress(kB);
        OperatorInUse b(nullptr);
        b.setPort(port);
        b.setBindAddress(kB);
        b.setBroadcastAddress(kA);
        QVERIFY(a.start());
        QVERIFY(b.start());
        QCOMPARE(a.localIp(), QStringLiteral("127.0.0.2"));

        QString bCode = QStringLiteral("001");
        b.setActiveCodeSource([&] { return bCode; });

        QElapsedTimer clock;
        clock.start();
        // The answer ends the wait: far sooner than its limit, however busy the machine.
        QVERIFY(a.isInUse(QStringLiteral("001"), 120000));
        QVERIFY2(clock.elapsed() < 60000, qPrintable(QStringLiteral("the answer did not end the wait: %1 ms").arg(clock.elapsed())));
        // The query went out as the packet layout says.
        OperatorInUse::Packet sent;
        QVERIFY(OperatorInUse::parsePacket(Sess().UdpPacket, &sent));
        QVERIFY(sent.text.startsWith(QLatin1String("001CW")));

        QVERIFY(!a.isInUse(QStringLiteral("002"), 300));
        QVERIFY(!a.isInUse(QStringLiteral("00"), 300));  // exact code only
        bCode.clear();                                   // nobody logged in at B
        QVERIFY(!a.isInUse(QStringLiteral("001"), 300));

        // By default a station answers for the session's operator while logged in.
        b.setActiveCodeSource(nullptr);
        Sess().OperatorCode = QStringLiteral("007");
        Sess().LoggedIn = false;
        QVERIFY(!a.isInUse(QStringLiteral("007"), 300));
        Sess().LoggedIn = true;
        QVERIFY(a.isInUse(QStringLiteral("007"), 2000));
        Sess().LoggedIn = false;
        Sess().OperatorCode.clear();
    }

    void onlyATimelyAnswerToOurQueryCounts()
    {
        const quint16 port = freePort();
        QVERIFY(port);
        OperatorInUse a(nullptr);
        a.setPort(port);
        a.setBindAddress(kA);
        a.setBroadcastAddress(kC);
        QVERIFY(a.start());
        // A third station at C that answers by hand.
        QUdpSocket c;
        QVERIFY(c.bind(kC, port));
        QUdpSocket stranger;                              // not on the station port
        QVERIFY(stranger.bind(kC, 0));
        auto answer = [&](QUdpSocket& from, const QString& text) {
            from.writeDatagram(OperatorInUse::buildPacket(text, QStringLiteral("127.0.0.4"), QStringLiteral("x")), kA,
                               port);
        };

        // Positive control: C answers during the wait.
        QTimer::singleShot(50, &c, [&] { answer(c, QStringLiteral("001CW|")); });
        QVERIFY(a.isInUse(QStringLiteral("001"), 2000));

        // An answer for another code, or from outside the station port, does not count.
        QTimer::singleShot(50, &c, [&] { answer(c, QStringLiteral("002CW|")); });
        QVERIFY(!a.isInUse(QStringLiteral("001"), 400));
        QTimer::singleShot(50, &stranger, [&] { answer(stranger, QStringLiteral("001CW|")); });
        QVERIFY(!a.isInUse(QStringLiteral("001"), 400));

        // An answer that arrived before the query is stale, even when it is still queued.
        answer(c, QStringLiteral("001CW|"));
        QThread::msleep(100);
        QVERIFY(!a.isInUse(QStringLiteral("001"), 300));

        // A datagram claiming our own address is our own broadcast, even with the answer text.
        QTimer::singleShot(50, &c, [&] {
            c.writeDatagram(OperatorInUse::buildPacket(QStringLiteral("001CW|"), QStringLiteral("127.0.0.2"),
                                                       QStringLiteral("x")),
                            kA, port);
        });
        QVERIFY(!a.isInUse(QStringLiteral("001"), 400));
    }

    void ownQueryIsNotAnswered()
    {
        const quint16 port = freePort();
        QVERIFY(port);
        OperatorInUse a(nullptr);
        a.setPort(port);
        a.setBindAddress(kA);
        a.setBroadcastAddress(kA);                       // hears its own query
        a.setActiveCodeSource([] { return QStringLiteral("001"); });
        QVERIFY(a.start());
        QVERIFY(!a.isInUse(QStringLiteral("001"), 300));
    }
};

QTEST_GUILESS_MAIN(TestOperatorInUse)
#include "tst_operatorinuse.moc"
