// scripts/check-layout, the guard of the folders' layers, run on small trees made here: every
// spelling of an include that crosses a layer is caught, also one that only the preprocessor
// sees (behind a comment, through a macro, over a continued line, through an .inl file), a
// renamed, missing or unknown source folder fails, what the layers allow passes (an include the
// preprocessor skips included), and the real tree passes.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QStringList kRuled = {"platform", "db", "core", "model", "clients", "frontdesk", "storeroom", "system",
                            "dbsetup", "dbupdate", "bench", "tests"};

QString script() { return qEnvironmentVariable("QUVELA_SOURCE_DIR") + QStringLiteral("/scripts/check-layout"); }

struct Result {
    int code = -1;
    QString out;
};

Result check(const QString& tree)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("python3")), {script(), tree});
    Result r;
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return r;
}

// Named empty: the tree passes; else the check fails and names it.
bool reports(const Result& r, const QString& named)
{
    return named.isEmpty() ? r.code == 0 : r.code == 1 && r.out.contains(named);
}

bool write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// A tree that keeps the rules: each ruled folder has Unit.h, and each source includes the
// folders below it, a Qt header and a generated header that is not in the tree.
bool makeTree(const QString& root)
{
    bool ok = true;
    for (const QString& f : kRuled)
        ok = ok && write(root + '/' + f + "/Unit.h", "#pragma once\n");
    ok = ok && write(root + "/core/Unit.cpp", "#include \"core/Unit.h\"\n#include \"platform/Unit.h\"\n#include <QString>\n");
    ok = ok && write(root + "/clients/Unit.cpp",
                     "#include \"clients/Unit.h\"\n#include \"model/Unit.h\"\n#include \"ui_Unit.h\"\n");
    ok = ok && write(root + "/db/schema.sql", "CREATE TABLE t(a INTEGER);\n");
    ok = ok && write(root + "/build/gen/Leak.cpp", "#include \"frontdesk/Unit.h\"\n#include \"clients/Unit.h\"\n");
    return ok;
}

} // namespace

class TestCheckLayout : public QObject {
    Q_OBJECT
private slots:
    void theRealTreePasses()
    {
        const Result r = check(qEnvironmentVariable("QUVELA_SOURCE_DIR"));
        QVERIFY2(r.code == 0, qPrintable(r.out));
    }

    // The tree every case below starts from keeps the rules (a build folder is not sources).
    void theMadeTreePasses()
    {
        QTemporaryDir dir;
        QVERIFY(makeTree(dir.path()));
        const Result r = check(dir.path());
        QVERIFY2(r.code == 0, qPrintable(r.out));
    }

    // A folder linked into another is followed to the files it holds.
    void linkedFolder()
    {
        QTemporaryDir dir;
        QVERIFY(makeTree(dir.path()));
        QVERIFY(QFile::link(dir.path() + "/frontdesk", dir.path() + "/clients/fd"));
        QVERIFY(write(dir.path() + "/clients/Bad.cpp", "#include \"clients/fd/Unit.h\"\n"));
        const Result r = check(dir.path());
        QVERIFY2(r.code == 1 && r.out.contains("clients/Bad.cpp:1: includes frontdesk/Unit.h"), qPrintable(r.out));
    }

    void tree_data()
    {
        QTest::addColumn<QString>("file");      // written into the tree
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("renameFrom"); // a folder renamed (to `file`) or, with no `file`, removed
        QTest::addColumn<QString>("named");      // what the report must name; empty: the tree passes

        // Crossing a layer, however the include is spelled.
        QTest::newRow("quoted path up and across") << "clients/Bad.cpp" << QByteArray("#include \"../frontdesk/Unit.h\"\n")
                                                   << "" << "clients/Bad.cpp:1: includes frontdesk/Unit.h";
        QTest::newRow("angle brackets") << "clients/Bad.cpp" << QByteArray("#include <frontdesk/Unit.h>\n") << ""
                                        << "clients/Bad.cpp:1: includes frontdesk/Unit.h";
        QTest::newRow("spaced directive") << "storeroom/Bad.h" << QByteArray("//\n  #  include \"clients/Unit.h\"\n") << ""
                                          << "storeroom/Bad.h:2: includes clients/Unit.h";
        QTest::newRow("from a subfolder") << "platform/db/Bad.cpp" << QByteArray("#include \"../../core/Unit.h\"\n") << ""
                                          << "platform/db/Bad.cpp:1: includes core/Unit.h";
        QTest::newRow("platform uses the clinic's schema") << "platform/db/Bad.cpp" << QByteArray("#include \"db/Unit.h\"\n")
                                                           << "" << "platform/db/Bad.cpp:1: includes db/Unit.h";
        QTest::newRow("schema code uses the data module") << "db/Bad.cpp" << QByteArray("#include \"core/Unit.h\"\n") << ""
                                                          << "db/Bad.cpp:1: includes core/Unit.h";
        QTest::newRow("model upward") << "model/Bad.h" << QByteArray("#include \"frontdesk/Unit.h\"\n") << ""
                                      << "model/Bad.h:1: includes frontdesk/Unit.h";
        QTest::newRow("wizard uses the updater") << "dbsetup/Bad.cpp" << QByteArray("#include \"dbupdate/Unit.h\"\n") << ""
                                                 << "dbsetup/Bad.cpp:1: includes dbupdate/Unit.h";
        QTest::newRow("updater uses a test") << "dbupdate/Bad.cpp" << QByteArray("#include \"../tests/Unit.h\"\n") << ""
                                             << "dbupdate/Bad.cpp:1: includes tests/Unit.h";
        QTest::newRow("bench uses the wizard") << "bench/Bad.cpp" << QByteArray("#include <dbsetup/Unit.h>\n") << ""
                                               << "bench/Bad.cpp:1: includes dbsetup/Unit.h";
        QTest::newRow("subsystem opens a system window") << "clients/Bad.cpp"
            << QByteArray("#include \"system/Unit.h\"\n") << "" << "clients/Bad.cpp:1: includes system/Unit.h";
        QTest::newRow("core uses a system window") << "core/Bad.h" << QByteArray("#include <system/Unit.h>\n") << ""
            << "core/Bad.h:1: includes system/Unit.h";
        QTest::newRow("system window uses a subsystem") << "system/Bad.cpp"
            << QByteArray("#include \"../frontdesk/Unit.h\"\n") << "" << "system/Bad.cpp:1: includes frontdesk/Unit.h";
        // Folders: renamed, missing, new, or sources at the top.
        QTest::newRow("renamed folder") << "desk" << QByteArray() << "frontdesk" << "frontdesk/ is missing";
        QTest::newRow("removed folder") << "" << QByteArray() << "storeroom" << "storeroom/ is missing";
        QTest::newRow("unknown folder with sources") << "kiosk/Pmain.cpp" << QByteArray("int x;\n") << ""
                                                     << "kiosk/ holds sources";
        QTest::newRow("source at the top") << "Stray.cpp" << QByteArray("int x;\n") << "" << "the top of the tree holds sources";
        // What the layers allow.
        QTest::newRow("own folder by bare name") << "clients/Ok.cpp" << QByteArray("#include \"Unit.h\"\n") << "" << "";
        QTest::newRow("services over the schema") << "core/Ok.cpp" << QByteArray("#include \"db/Unit.h\"\n") << "" << "";
        QTest::newRow("up within the folder") << "platform/db/Ok.cpp" << QByteArray("#include \"../Unit.h\"\n") << "" << "";
        QTest::newRow("wizard over the subsystems") << "dbsetup/Ok.cpp"
                                                    << QByteArray("#include \"storeroom/Unit.h\"\n#include <clients/Unit.h>\n")
                                                    << "" << "";
        QTest::newRow("system over the lower floors") << "system/Ok.cpp"
            << QByteArray("#include \"model/Unit.h\"\n#include <core/Unit.h>\n") << "" << "";
        QTest::newRow("tests are free") << "tests/core/Ok.cpp" << QByteArray("#include \"../../dbsetup/Unit.h\"\n") << ""
                                        << "";
    }

    void tree()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QString, renameFrom);
        QFETCH(QString, named);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path();
        QVERIFY(makeTree(root));

        if (!renameFrom.isEmpty()) {
            if (file.isEmpty())
                QVERIFY(QDir(root + '/' + renameFrom).removeRecursively());
            else
                QVERIFY(QDir(root).rename(renameFrom, file));
            if (!file.isEmpty())
                QVERIFY(write(root + '/' + file + "/Unit.cpp", "int x;\n"));
        } else {
            QVERIFY(write(root + '/' + file, text));
        }
        const Result r = check(root);
        QVERIFY2(reports(r, named), qPrintable(r.out));
    }

    // What the compiler includes, however the text hides it: clients/Bad.cpp, beside it
    // clients/Bad.inl when given.
    void whatTheCompilerIncludes_data()
    {
        QTest::addColumn<QByteArray>("cpp");
        QTest::addColumn<QByteArray>("inl");
        QTest::addColumn<QString>("named");  // empty: the tree passes

        const QString bad = "clients/Bad.cpp: includes frontdesk/Unit.h";
        QTest::newRow("comment before the directive") << QByteArray("/* old */ #include \"frontdesk/Unit.h\"\n")
                                                      << QByteArray() << bad;
        QTest::newRow("include through a macro") << QByteArray("#define UNIT \"frontdesk/Unit.h\"\n#include UNIT\n")
                                                 << QByteArray() << bad;
        QTest::newRow("macro spelling the path") << QByteArray("#define S(x) #x\n#include S(frontdesk/Unit.h)\n")
                                                 << QByteArray() << bad;
        QTest::newRow("directive continued over a line") << QByteArray("#\\\ninclude \"frontdesk/Unit.h\"\n")
                                                         << QByteArray() << bad;
        QTest::newRow("hop through an .inl file") << QByteArray("#include \"Bad.inl\"\n")
                                                  << QByteArray("#include \"../frontdesk/Unit.h\"\n")
                                                  << "clients/Bad.inl:1: includes frontdesk/Unit.h";
        QTest::newRow("skipped by the preprocessor") << QByteArray("#if 0\n#include \"frontdesk/Unit.h\"\n#endif\n")
                                                     << QByteArray() << "";
        QTest::newRow("allowed through a macro") << QByteArray("#define UNIT \"model/Unit.h\"\n#include UNIT\n")
                                                 << QByteArray() << "";
    }

    void whatTheCompilerIncludes()
    {
        QFETCH(QByteArray, cpp);
        QFETCH(QByteArray, inl);
        QFETCH(QString, named);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(makeTree(dir.path()));
        QVERIFY(write(dir.path() + "/clients/Bad.cpp", cpp));
        if (!inl.isEmpty())
            QVERIFY(write(dir.path() + "/clients/Bad.inl", inl));
        const Result r = check(dir.path());
        QVERIFY2(reports(r, named), qPrintable(r.out));
    }
};

QTEST_GUILESS_MAIN(TestCheckLayout)
#include "tst_checklayout.moc"
