/*
 * Checks the password file through writePassword and readPassword: what is stored reads back,
 * accounts don't disturb each other, and the file stays private to its user. An environment
 * variable set before the first test selects the file instead of a keyring. Each test builds a
 * TestProfile first, and the file lies below that profile's folder. Some tests then change the
 * file directly, its mode or its contents, to see how the next read or write deals with it.
 */
#include "TestProfile.h"
#include "platform/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

// The password file that stands in for a keyring on a machine without one.
class tst_SecretStore final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // initTestCase runs once before the other tests, so the variable is set before the first call
    // to SecretStore.
    void initTestCase() { qputenv("NIVO_SECRET_STORE", "file"); }
    void storedPasswordsReadBack_data();
    void storedPasswordsReadBack();
    void fileIsPrivate();
    void fileOthersCanReadIsRefused_data();
    void fileOthersCanReadIsRefused();
    void missingPasswordIsAnError();
    void unreadableFileIsKeptAside();
};

void tst_SecretStore::storedPasswordsReadBack_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << "hunter2";
    // Leading and trailing spaces would show any trimming; quotes and the backslash would show
    // missing escapes in the file.
    QTest::newRow("spaces, quotes, backslash") << " a \"b\" \\c ";
    QTest::newRow("non-ASCII") << QStringLiteral("Pässwörd\u2603");
}

void tst_SecretStore::storedPasswordsReadBack()
{
    QFETCH(QString, password);
    TestProfile profile;
    QString error;
    // Stored first, so that the two writes to the other account have something they could damage.
    QVERIFY(SecretStore::writePassword(QStringLiteral("Nivo FTP Password"),
                                       QStringLiteral("ftp-one"), &error));
    // Starts with the value that is not expected, so the comparison below passes only if
    // writePassword has set it.
    SecretStore::Location where = SecretStore::Location::Keyring;
    QVERIFY2(
        SecretStore::writePassword(QStringLiteral("Nivo SMTP Password"), password, &error, &where),
        qPrintable(error));
    QCOMPARE(where, SecretStore::Location::File);
    // A second store replaces the first and leaves the other account alone.
    QVERIFY(SecretStore::writePassword(QStringLiteral("Nivo SMTP Password"), password, &error));
    QString read;
    QVERIFY2(SecretStore::readPassword(QStringLiteral("Nivo SMTP Password"), &read, &error),
             qPrintable(error));
    QCOMPARE(read, password);
    QVERIFY(SecretStore::readPassword(QStringLiteral("Nivo FTP Password"), &read, &error));
    QCOMPARE(read, QStringLiteral("ftp-one"));
    // The file has to lie inside the test's own profile, not among the user's real settings.
    QVERIFY(SecretStore::filePath().startsWith(profile.path()));
}

void tst_SecretStore::fileIsPrivate()
{
    TestProfile profile;
    ::umask(0);   // even a careless umask leaves the file to the user alone
    QString error;
    QVERIFY(SecretStore::writePassword(QStringLiteral("Nivo SMTP Password"), QStringLiteral("x"),
                                       &error));
    ::umask(022);
    struct stat status = {};
    QCOMPARE(::stat(QFile::encodeName(SecretStore::filePath()).constData(), &status), 0);
    // The mask removes the file type bits of st_mode and leaves the permissions. With a umask of 0
    // nothing is taken from the mode asked for, so 0600 must come from the store itself.
    QCOMPARE(status.st_mode & 0777, mode_t(0600));
}

void tst_SecretStore::fileOthersCanReadIsRefused_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("readable");
    // Only the user's own bits may be set: one read bit for the group (0640) or for others (0604)
    // is enough for a refusal.
    QTest::newRow("0600") << 0600 << true;
    QTest::newRow("0640") << 0640 << false;
    QTest::newRow("0604") << 0604 << false;
}

void tst_SecretStore::fileOthersCanReadIsRefused()
{
    QFETCH(int, mode);
    QFETCH(bool, readable);
    TestProfile profile;
    QString error;
    QVERIFY(SecretStore::writePassword(QStringLiteral("Nivo SMTP Password"), QStringLiteral("x"),
                                       &error));
    QCOMPARE(::chmod(QFile::encodeName(SecretStore::filePath()).constData(), mode_t(mode)), 0);
    QString read;
    QCOMPARE(SecretStore::readPassword(QStringLiteral("Nivo SMTP Password"), &read, &error),
             readable);
    // The refusal has to tell the user how to put it right, not just that reading failed.
    if (!readable)
        QVERIFY2(error.contains(QLatin1String("chmod 600")), qPrintable(error));
    // Storing again makes it private.
    QVERIFY(SecretStore::writePassword(QStringLiteral("Nivo SMTP Password"), QStringLiteral("y"),
                                       &error));
    // Reading succeeds again in every row, which shows that the write has also reset the mode set
    // by chmod.
    QVERIFY(SecretStore::readPassword(QStringLiteral("Nivo SMTP Password"), &read, &error));
    QCOMPARE(read, QStringLiteral("y"));
}

void tst_SecretStore::missingPasswordIsAnError()
{
    TestProfile profile;
    QString read = QStringLiteral("untouched");
    QString error;
    // Nothing has been stored in this profile yet; the second read below finds a file, but only
    // with another account in it. Both must fail and explain why.
    QVERIFY(!SecretStore::readPassword(QStringLiteral("Nivo SMTP Password"), &read, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(SecretStore::writePassword(QStringLiteral("Nivo FTP Password"), QStringLiteral("x"),
                                       &error));
    QVERIFY(!SecretStore::readPassword(QStringLiteral("Nivo SMTP Password"), &read, &error));
    // With another account present, the message has to name the one that is missing.
    QVERIFY2(error.contains(QLatin1String("Nivo SMTP Password")), qPrintable(error));
}

// A store over a file it cannot read keeps that file (and whatever else it held) beside the new
// one and says where.
void tst_SecretStore::unreadableFileIsKeptAside()
{
    TestProfile profile;
    QString error;
    QVERIFY(SecretStore::writePassword(QStringLiteral("Nivo SMTP Password"), QStringLiteral("x"),
                                       &error));
    {
        // The inner block destroys the QFile, which closes it and writes out the buffered text
        // before the store looks at the file.
        QFile file(SecretStore::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{\"Nivo SMTP Password\": \"mail-secret\", broken");
    }
    QString keptAside;
    // Writing succeeds despite the damaged file, and keptAside receives the path of the old one.
    // The location is not asked for here, hence the null pointer.
    QVERIFY2(SecretStore::writePassword(QStringLiteral("Nivo FTP Password"), QStringLiteral("new"),
                                        &error, nullptr, &keptAside),
             qPrintable(error));
    QVERIFY(!keptAside.isEmpty());
    QFile kept(keptAside);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The old bytes have to survive as they were, so a password in the damaged text can still be
    // recovered by hand.
    QVERIFY(kept.readAll().contains("mail-secret"));
    QCOMPARE(QFileInfo(keptAside).absolutePath(),
             QFileInfo(SecretStore::filePath()).absolutePath());
    QString read;
    // The new file is complete in itself and can be read at once, whatever was wrong with the old
    // one.
    QVERIFY(SecretStore::readPassword(QStringLiteral("Nivo FTP Password"), &read, &error));
    QCOMPARE(read, QStringLiteral("new"));
}

QTEST_GUILESS_MAIN(tst_SecretStore)
#include "tst_SecretStore.moc"
