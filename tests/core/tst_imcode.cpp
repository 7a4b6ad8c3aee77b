/*
 * Checks PinyinCode, which turns text into a letter code under a flags value and a maximum length.
 * A data-driven table pairs text, flags and maxLength with the expected code. A second test
 * compares the single-character initials against readings listed in a file from the source tree. A
 * third times many calls in thread processor time and requires well under a microsecond per
 * character.
 */
#include "core/IMCode.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <limits>

#include <ctime>

class TestIMCode : public QObject {
    Q_OBJECT
private slots:
    void codes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("code");

        // Flags 2 give one upper-case initial per character and flags 1 the whole syllable;
        // maxLength then cuts the result, so CWYY cut to 3 becomes CWY.
        QTest::newRow("initials") << u"宠物医院"_qs << 2 << 255 << u"CWYY"_qs;
        QTest::newRow("whole syllables") << u"宠物医院"_qs << 1 << 255 << u"CHONGWUYIYUAN"_qs;
        QTest::newRow("cut to the maximum length") << u"宠物医院"_qs << 2 << 3 << u"CWY"_qs;
        // The cut counts output characters, not syllables: CHONGWU cut at 4 ends inside CHONG.
        QTest::newRow("cut inside a syllable") << u"宠物"_qs << 1 << 4 << u"CHON"_qs;
        QTest::newRow("no room") << u"宠物"_qs << 2 << 0 << QString();
        QTest::newRow("negative flags") << u"宠物"_qs << -1 << 255 << QString();
        QTest::newRow("fixed readings") << u"中国猫狗行长乐重单曾区解"_qs << 1 << 255
                                        << u"ZHONGGUOMAOGOUHANGZHANGLEZHONGDANCENGQUJIE"_qs;
        // ü is written v, whatever tone mark the reading carries.
        QTest::newRow("u with diaeresis, whole syllables") << u"绿女吕"_qs << 1 << 255 << u"LVNVLV"_qs;
        QTest::newRow("u with diaeresis, initials") << u"绿女"_qs << 2 << 255 << u"LN"_qs;
        QTest::newRow("letters and digits upper-cased") << u"张三a1"_qs << 2 << 255 << u"ZSA1"_qs;
        QTest::newRow("other single bytes dropped") << u"张三-A"_qs << 2 << 255 << u"ZSA"_qs;
        // Flags 4 keep the spaces and punctuation that flags 2 drop, and letters are still
        // upper-cased.
        QTest::newRow("other single bytes kept") << u"张三-a b"_qs << 4 << 255 << u"ZS-A B"_qs;
        QTest::newRow("euro sign kept") << u"€1"_qs << 4 << 255 << u"€1"_qs;
        QTest::newRow("full-width not upper-cased") << u"ａ１"_qs << 2 << 255 << u"a1"_qs;
        QTest::newRow("full-width other dropped") << u"ａ！Ｂ"_qs << 2 << 255 << u"aB"_qs;
        QTest::newRow("full-width other kept") << u"ａ！Ｂ"_qs << 4 << 255 << u"a!B"_qs;
        QTest::newRow("numbered symbol") << u"⑵号"_qs << 2 << 255 << u"2H"_qs;
        QTest::newRow("numbered symbols, every kind") << u"ⅹ⒛⒇⑩㈩Ⅻ"_qs << 2 << 255 << u"102020101012"_qs;
        // A symbol row of GBK that holds neither numbers nor letters (U+FE35 is A6 E0).
        QTest::newRow("other symbol row") << u"\uFE35"_qs << 2 << 255 << QString();
        QTest::newRow("Greek") << u"ΘαΨω"_qs << 2 << 255 << u"THAPSO"_qs;
        // A character with no reading becomes "?" under flags 2 and 3 but is dropped under flags
        // 1.
        QTest::newRow("no reading marked") << u"中あ国"_qs << 2 << 255 << u"Z?G"_qs;
        QTest::newRow("no reading dropped") << u"中あ国"_qs << 1 << 255 << u"ZHONGGUO"_qs;
        QTest::newRow("no reading, whole syllables") << u"中あ"_qs << 3 << 255 << u"ZHONG?"_qs;
        // The emoji takes two UTF-16 units yet yields a single "?", just as the one-unit ¥ does.
        QTest::newRow("not in GBK marked") << u"中¥😀国"_qs << 2 << 255 << u"Z??G"_qs;
        // Under flags 4, characters outside GBK are dropped rather than marked.
        QTest::newRow("not in GBK dropped") << u"中¥😀国a"_qs << 4 << 255 << u"ZGA"_qs;
        QTest::newRow("empty") << QString() << 2 << 255 << QString();
    }

    void codes()
    {
        QFETCH(QString, text);
        QFETCH(int, flags);
        QFETCH(int, maxLength);
        QFETCH(QString, code);
        QCOMPARE(PinyinCode(text, flags, maxLength), code);
    }

    // The initials of the most frequent characters agree with their Unihan readings.
    void commonCharactersMatchUnihan()
    {
        // The source folder comes from the environment; if it is unset, the open fails and the
        // message shows the path that was tried.
        const QString path = qEnvironmentVariable("QUVELA_SOURCE_DIR") + "/tools/pinyin/common-readings.txt";
        QFile f(path);
        QVERIFY2(f.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(path));
        int checked = 0;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            const QString ch = line.section(u' ', 0, 0);
            // Decomposing to NFD moves the tone mark off the first letter, so left(1) is the bare
            // letter: "zhōng" gives "z", then "Z".
            const QString reading = line.section(u' ', 1, 1).normalized(QString::NormalizationForm_D);
            QCOMPARE(PinyinCode(ch, 2, 255), reading.left(1).toUpper());
            ++checked;
        }
        // This keeps an empty or truncated readings file from passing without checking anything.
        QVERIFY(checked >= 200);
    }

    void wellUnderAMicrosecondPerCharacter()
    {
        // Each of the 20 characters yields exactly one code character under flags 2 ("ab12" gives
        // "AB12"), and the per-round total check relies on this.
        const QString name = u"北京市朝阳区宠物医院张三李四王五ab12"_qs;  // 20 characters
        constexpr int calls = 20000;
        qint64 best = std::numeric_limits<qint64>::max();
        // Measured in this thread's processor time: what other programs do meanwhile does not count.
        const auto threadNs = [] {
            timespec ts{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
            return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
        };
        // Only the best of five rounds counts, so one disturbed round cannot fail the test.
        for (int round = 0; round < 5; ++round) {
            const qint64 start = threadNs();
            qsizetype total = 0;
            for (int i = 0; i < calls; ++i)
                total += PinyinCode(name, 2, 255).size();
            best = std::min(best, threadNs() - start);
            QCOMPARE(total, qsizetype(calls) * 20);
        }
        // The per-character time is the best round divided by calls and by characters: a best of
        // 40,000,000 ns gives 40,000,000 / 20000 / 20 = 100 ns.
        const double perChar = double(best) / calls / name.size();
        qInfo("%.1f ns per character", perChar);
        QVERIFY2(perChar < 1000.0, qPrintable(QString::number(perChar)));
    }
};

QTEST_GUILESS_MAIN(TestIMCode)
#include "tst_imcode.moc"
