// The reader of pg_restore's data output, fed bytes: honest output gives its rows whole, however
// the bytes are cut into pieces; damaged and crafted output (a truncated row, fields too few or
// too many, a bad escape, a block nobody asked for, a line or a value of any length) is refused or
// read as COPY reads it, and a refusal comes once its bound has arrived, never later; rows are
// handed on in batches bounded by their bytes.

#include "platform/db/CopyStream.h"

#include <QTest>

#include <optional>

namespace {

// What the reader made of an output: the rows (a line per row, "table: v1|v2", NULL as "<null>"),
// or the refusal.
struct Outcome {
    QStringList rows;
    std::optional<db::BackupRefusal> refusal;
    qint64 fedWhenRefused = 0;  // bytes given before the refusal
    QList<qint64> batchBytes;   // the bytes of each batch's values
};

// Tables "t" (columns a, b; b at most 10 characters) and "u" (a column c of any length).
db::BackupRows::Widths widths()
{
    return [](const QString& table, const QString& column) -> qint64 {
        return table == QLatin1String("t") && column == QLatin1String("b") ? 10 : -1;
    };
}

Outcome readAll(const QList<QByteArray>& pieces, qint64 totalLimit = qint64(1) << 30)
{
    Outcome out;
    db::CopyStream stream(
        {QStringLiteral("t"), QStringLiteral("u")}, [](const QString&, const QStringList& columns) { return columns; },
        [&out](const QString& table, const QList<QVariantList>& batch) {
            qint64 bytes = 0;
            for (const QVariantList& row : batch) {
                QStringList values;
                for (const QVariant& v : row) {
                    values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
                    bytes += v.toString().toUtf8().size();
                }
                out.rows << table + QStringLiteral(": ") + values.join(QLatin1Char('|'));
            }
            out.batchBytes << bytes;
        },
        widths(), totalLimit);
    qint64 fed = 0;
    try {
        for (const QByteArray& p : pieces) {
            fed += p.size();
            stream.feed(p.constData(), p.size());
        }
        stream.finish();
    } catch (const db::BackupRefusal& r) {
        out.refusal = r;
        out.fedWhenRefused = fed;
    }
    return out;
}

// The whole output's bound given to the reader where bounds are tested.
constexpr qint64 kTotal = qint64(8) << 20;

const QByteArray kHonest = "--\n-- PostgreSQL database dump\n--\nSET statement_timeout = 0;\n\n"
                           "COPY public.t (a, b) FROM stdin;\n"
                           "1\tplain\n"
                           "2\t\\N\n"
                           "3\t\n"
                           "4\ttab\\there\n"
                           "5\t\\xe7\\x97\\x85\\101\\\\\n"
                           "\\.\n\n"
                           "COPY public.\"u\" (\"c\") FROM stdin;\n"
                           "病历\n"
                           "\\.\n\n"
                           "--\n-- PostgreSQL database dump complete\n--\n";

} // namespace

class TestCopyStream : public QObject {
    Q_OBJECT
private slots:
    void outputIsReadOrRefused_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("rows");  // empty with a refusal
        QTest::addColumn<QString>("refusal");   // a piece of the refusal's detail; empty: read

        QTest::newRow("honest") << kHonest
                                << QStringList{"t: 1|plain", "t: 2|<null>", "t: 3|", "t: 4|tab\there", "t: 5|病A\\", "u: 病历"}
                                << QString();
        QTest::newRow("bad escapes read as COPY reads them")
            << QByteArray("COPY t (a, b) FROM stdin;\n1\t\\x\\q\\\n\\.\n") << QStringList{"t: 1|xq\\"} << QString();
        QTest::newRow("truncated inside a row") << kHonest.left(kHonest.indexOf("3\t\n") + 1) << QStringList()
                                                << QStringLiteral("ends inside the rows of t");
        QTest::newRow("truncated before the end mark")
            << QByteArray("COPY t (a, b) FROM stdin;\n1\tx\n") << QStringList() << QStringLiteral("ends inside the rows of t");
        QTest::newRow("a field too few") << QByteArray("COPY t (a, b) FROM stdin;\n1\n\\.\n") << QStringList()
                                         << QStringLiteral("with 1 fields for 2 columns");
        QTest::newRow("a field too many") << QByteArray("COPY t (a, b) FROM stdin;\n1\tx\ty\n\\.\n") << QStringList()
                                          << QStringLiteral("with 3 fields for 2 columns");
        QTest::newRow("a block nobody asked for")
            << QByteArray("COPY public.users (a) FROM stdin;\nx\n\\.\n") << QStringList()
            << QStringLiteral("unexpected data block public.users");
        QTest::newRow("a block twice") << QByteArray("COPY t (a, b) FROM stdin;\n\\.\nCOPY t (a, b) FROM stdin;\n\\.\n")
                                       << QStringList() << QStringLiteral("unexpected data block t");
        QTest::newRow("a statement is never a block")
            << QByteArray("DROP TABLE t;\nCOPY t (a, b) FROM stdin; DROP TABLE u;\n") << QStringList() << QString();
        QTest::newRow("a value past its column") << QByteArray("COPY t (a, b) FROM stdin;\n1\t" + QByteArray(200, 'x') + "\n\\.\n")
                                                 << QStringList() << QStringLiteral("a value of t.b beyond");
    }
    void outputIsReadOrRefused()
    {
        QFETCH(QByteArray, output);
        QFETCH(QStringList, rows);
        QFETCH(QString, refusal);
        // Whole, and a byte at a time: the same.
        QList<QByteArray> bytes;
        for (const char c : std::as_const(output))
            bytes << QByteArray(1, c);
        for (const QList<QByteArray>& pieces : {QList<QByteArray>{output}, bytes}) {
            const Outcome o = readAll(pieces);
            if (refusal.isEmpty()) {
                QVERIFY2(!o.refusal, o.refusal ? qPrintable(o.refusal->detail) : "");
                QCOMPARE(o.rows, rows);
            } else {
                QVERIFY(o.refusal);
                QVERIFY2(o.refusal->detail.contains(refusal), qPrintable(o.refusal->detail));
            }
        }
    }

    // However long a line or a value is, the refusal comes once its bound has arrived: the
    // output is given in pieces of 64 KiB, as the tool's pipe gives it, and the reader has not
    // been given much more than the bound when it refuses.
    void longPiecesAreRefusedAtTheirBound_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("bound");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("detail");
        QTest::newRow("a line outside a block") << QByteArray("-- ") << (qint64(1) << 20) << QString::fromUtf8("备份文件已损坏。")
                                                << QStringLiteral("a line of the archive too long");
        QTest::newRow("a value of a bounded column")
            << QByteArray("COPY t (a, b) FROM stdin;\n1\t") << db::copyValueCap(10)
            << QString::fromUtf8("备份中数据表t的列b有一个值长于数据库允许的10个字符。") << QStringLiteral("a value of t.b");
        QTest::newRow("a value of an unbounded column: the whole output's bound")
            << QByteArray("COPY u (c) FROM stdin;\n") << kTotal << QString::fromUtf8("备份文件已损坏。")
            << QStringLiteral("archive data beyond its size");
    }
    void longPiecesAreRefusedAtTheirBound()
    {
        QFETCH(QByteArray, head);
        QFETCH(qint64, bound);
        QFETCH(QString, reason);
        QFETCH(QString, detail);
        constexpr qint64 piece = 1 << 16;
        QList<QByteArray> pieces{head};
        const QByteArray filler(piece, 'x');
        for (qint64 given = 0; given < bound + 4 * piece; given += piece)
            pieces << filler;
        const Outcome o = readAll(pieces, kTotal);
        QVERIFY(o.refusal);
        QCOMPARE(o.refusal->reason, reason);
        QVERIFY2(o.refusal->detail.contains(detail), qPrintable(o.refusal->detail));
        QVERIFY2(o.fedWhenRefused <= head.size() + bound + piece,
                 qPrintable(QStringLiteral("%1 bytes given for a bound of %2").arg(o.fedWhenRefused).arg(bound)));
    }

    // Many long values: each batch holds about kBatchBytes of them, never the whole block.
    void batchesAreBoundedByTheirBytes()
    {
        const QByteArray value(300000, 'n');
        QByteArray output = "COPY u (c) FROM stdin;\n";
        for (int i = 0; i < 60; ++i)
            output += value + '\n';
        output += "\\.\n";
        const Outcome o = readAll({output});
        QVERIFY(!o.refusal);
        QCOMPARE(o.rows.size(), 60);
        QVERIFY(o.batchBytes.size() > 1);
        for (const qint64 b : o.batchBytes)
            QVERIFY2(b <= db::kBatchBytes + value.size(), qPrintable(QString::number(b)));
    }
};

QTEST_APPLESS_MAIN(TestCopyStream)
#include "tst_copystream.moc"
