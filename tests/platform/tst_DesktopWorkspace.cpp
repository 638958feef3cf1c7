/*
 * Checks what openFile reports and does for programs, documents and missing paths, using small
 * scripts in a temporary folder. A script can't report back to the test directly, so it leaves a
 * file behind: the first test waits for that file and reads it, the second makes sure that none
 * appears.
 */
#include "platform/DesktopWorkspace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
bool writeFile(const QString &path, const QByteArray &text, bool executable)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    // Closing writes out the buffered text before the file may be run; Linux also refuses to
    // execute a file that is still open for writing.
    file.close();
    if (!executable)
        return true;
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}   // namespace

// Opening the item an alert names: a program runs as itself, never through a shell; without a
// desktop a document stays closed.
class tst_DesktopWorkspace final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void programIsStartedWithoutAShell();
    void nothingToOpen_data();
    void nothingToOpen();
};

void tst_DesktopWorkspace::programIsStartedWithoutAShell()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A shell would run the part after the semicolon and expand $(...).
    const QString program = dir.filePath(QStringLiteral("ice; touch pwned $(touch expanded).sh"));
    const QString marker = dir.filePath(QStringLiteral("ran.txt"));
    // The script writes ran.txt.part and then renames it, so ran.txt never exists half written.
    // Waiting for the file to exist is therefore enough before reading it. $# is the number of
    // arguments and pwd the folder the script was started in.
    QVERIFY(writeFile(program,
                      "#!/bin/sh\necho \"$# $(pwd)\" > ran.txt.part && mv ran.txt.part ran.txt\n",
                      true));
    DesktopWorkspace workspace;
    QCOMPARE(workspace.openFile(program), Workspace::Outcome::Started);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 20000);
    // No arguments, started in its own folder.
    QCOMPARE(contentsOf(marker).trimmed(), QByteArray("0 ") + QFile::encodeName(dir.path()));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("pwned"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("expanded"))));
}

void tst_DesktopWorkspace::nothingToOpen_data()
{
    QTest::addColumn<QString>("name");   // empty: the empty path
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("create");
    QTest::addColumn<Workspace::Outcome>("outcome");
    QTest::newRow("a document, no desktop")
        << "notes.txt" << QByteArray("Ice tonight\n") << true << Workspace::Outcome::NoDesktop;
    // If it ran, this script would create the file "ran", which the test looks for. Without the
    // execute permission it is treated like any other document.
    QTest::newRow("a script that may not run is a document")
        << "plain.sh" << QByteArray("#!/bin/sh\ntouch ran\n") << true
        << Workspace::Outcome::NoDesktop;
    QTest::newRow("a path to nothing")
        << "gone.sh" << QByteArray() << false << Workspace::Outcome::Failed;
    QTest::newRow("no path") << "" << QByteArray() << false << Workspace::Outcome::Failed;
}

void tst_DesktopWorkspace::nothingToOpen()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(bool, create);
    QFETCH(Workspace::Outcome, outcome);
    QTemporaryDir dir;
    // filePath with an empty name would give the folder itself, not the empty path this row is
    // about.
    const QString path = name.isEmpty() ? QString() : dir.filePath(name);
    if (create)
        QVERIFY(writeFile(path, contents, false));
    QVERIFY(!DesktopWorkspace::hasDesktop());   // a program without a window system
    DesktopWorkspace workspace;
    QCOMPARE(workspace.openFile(path), outcome);
    // Gives a script started by mistake time to leave its file; without the wait the next check
    // could pass too early.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("ran"))));
}

QTEST_GUILESS_MAIN(tst_DesktopWorkspace)
#include "tst_DesktopWorkspace.moc"
