#include "DataStoreTestProfile.h"
#include "SmtpTestServer.h"
#include "base/LogManager.h"
#include "datastore/NivoDataManager.h"
#include "notify/MailManager.h"
#include "notify/MailTestSheet.h"
#include "platform/SecretStore.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {
void set(const char *key, const QVariant &value)
{
    SettingsStore::sharedInstance()->setObject(value, QString::fromLatin1(key));
}

QString header(const QJsonObject &message, const QString &name)
{
    for (const QJsonValue &pair : message.value(QStringLiteral("headers")).toArray())
        if (pair.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            return pair.toArray().at(1).toString();
    return {};
}

QStringList headerNames(const QJsonObject &message)
{
    QStringList names;
    for (const QJsonValue &pair : message.value(QStringLiteral("headers")).toArray())
        names.append(pair.toArray().at(0).toString().toLower());
    return names;
}

QStringList recipients(const QJsonObject &message)
{
    return message.value(QStringLiteral("rcpt_tos")).toVariant().toStringList();
}

struct RecordingSheet final : MailTestSheet
{
    void showMailTestSheet(const QString &title, const QString &text,
                           const QString &button) override
    {
        shown.append({title, text, button});
    }
    QList<QStringList> shown;
};

// Everything this process writes to standard error while it lives.
class StandardErrorCapture final
{
public:
    StandardErrorCapture()
    {
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        const int fd = ::open(QFile::encodeName(dir.filePath(QStringLiteral("err"))).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StandardErrorCapture() { finish(); }
    QByteArray finish()
    {
        if (saved >= 0) {
            std::fflush(stderr);
            ::dup2(saved, STDERR_FILENO);
            ::close(saved);
            saved = -1;
        }
        QFile file(dir.filePath(QStringLiteral("err")));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

private:
    QTemporaryDir dir;
    int saved = -1;
};
}   // namespace

// Mail sent by the program, received by a real SMTP server on loopback (or a stand-in sendmail)
// and read back by that server's own e-mail parser.
class tst_MailManager final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void smtpHandOver_data();
    void smtpHandOver();
    void slowServerLeavesTheEventLoopRunning_data();
    void slowServerLeavesTheEventLoopRunning();
    void sendNeverHoldsTheCaller();
    void quitWaitsForMailsOnTheirWay();
    void headersFromOutsideText_data();
    void headersFromOutsideText();
    void unusableRecipientIsRefused_data();
    void unusableRecipientIsRefused();
    void unconfiguredTransportNamesTheSetting_data();
    void unconfiguredTransportNamesTheSetting();
    void loginPasswordStaysInTheSecretStore();
    void dailyMails_data();
    void dailyMails();
    void preferencesTestMail_data();
    void preferencesTestMail();
    void sendmail_data();
    void sendmail();

private:
    std::unique_ptr<DataStoreTestProfile> profile;
};

void tst_MailManager::init()
{
    profile = std::make_unique<DataStoreTestProfile>();
    qputenv("NIVO_SECRET_STORE", "file");
    qunsetenv("NIVO_MAIL_CA_FILE");
    qunsetenv("NIVO_SENDMAIL");
    set("Email1", QStringLiteral("station@example.org"));
}

void tst_MailManager::cleanup()
{
    profile.reset();
}

// Server kind, the plain-text switch, whether our CA is trusted, and the outcome.
void tst_MailManager::smtpHandOver_data()
{
    QTest::addColumn<QString>("server");   // starttls, plain, refusing, none
    QTest::addColumn<bool>("allowPlain");
    QTest::addColumn<bool>("trustCa");
    QTest::addColumn<bool>("delivered");
    QTest::newRow("STARTTLS, certificate verified") << "starttls" << false << true << true;
    QTest::newRow("STARTTLS, certificate not trusted") << "starttls" << false << false << false;
    QTest::newRow("STARTTLS required but not offered") << "plain" << false << true << false;
    QTest::newRow("local relay, plain text allowed") << "plain" << true << true << true;
    // Plain text is for a server that has no TLS, not for one that offers it and then refuses.
    QTest::newRow("STARTTLS offered then refused, plain text allowed")
        << "refusing starttls" << true << true << false;
    QTest::newRow("recipient refused") << "refusing" << false << true << false;
    QTest::newRow("no server listening") << "none" << false << true << false;
}

void tst_MailManager::smtpHandOver()
{
    QFETCH(QString, server);
    QFETCH(bool, allowPlain);
    QFETCH(bool, trustCa);
    QFETCH(bool, delivered);

    SmtpTestServer smtp;
    SmtpTestServer::Options options;
    options.startTls = server != QLatin1String("plain");
    options.refuseStartTls = server == QLatin1String("refusing starttls");
    if (server == QLatin1String("refusing"))
        options.refuse = {QStringLiteral("alice@example.org")};
    if (server != QLatin1String("none")) {
        QVERIFY(smtp.start(options));
        set("SMTPServer", smtp.url());
    } else {
        set("SMTPServer", QStringLiteral("smtp://127.0.0.1:%1").arg(SmtpTestServer::unusedPort()));
    }
    set("SMTPAllowPlain", allowPlain);
    if (trustCa)
        qputenv("NIVO_MAIL_CA_FILE", QFile::encodeName(smtp.certificateFile()));

    MailManager *mail = MailManager::sharedInstance();
    QSignalSpy failed(mail, &MailManager::deliveryFailed);
    const bool sent =
        mail->deliverMessage(QStringLiteral("Line one\nLine two\n"), QStringLiteral("Nivo Test"),
                             QStringLiteral("alice@example.org"));
    QCOMPARE(sent, delivered);
    QCOMPARE(failed.size(), delivered ? 0 : 1);
    smtp.stop();
    const QList<QJsonObject> messages = smtp.messages();
    QCOMPARE(messages.size(), delivered ? 1 : 0);
    if (!delivered)
        return;
    const QJsonObject message = messages.first();
    QCOMPARE(message.value(QStringLiteral("tls")).toBool(), options.startTls);
    QCOMPARE(recipients(message), QStringList{QStringLiteral("alice@example.org")});
    QCOMPARE(message.value(QStringLiteral("mail_from")).toString(),
             QStringLiteral("station@example.org"));
    QCOMPARE(message.value(QStringLiteral("body")).toString(),
             QStringLiteral("Line one\nLine two\n"));
}

// A slow server is waited for with the event loop running (the watchdog's kicks go on); one that
// never answers ends the send at the time limit.
void tst_MailManager::slowServerLeavesTheEventLoopRunning_data()
{
    QTest::addColumn<double>("slowSeconds");
    QTest::addColumn<bool>("delivered");
    QTest::newRow("slow") << 2.0 << true;
    QTest::newRow("never answers") << 600.0 << false;
}

void tst_MailManager::slowServerLeavesTheEventLoopRunning()
{
    QFETCH(double, slowSeconds);
    QFETCH(bool, delivered);
    SmtpTestServer smtp;
    SmtpTestServer::Options options;
    options.slowSeconds = slowSeconds;
    QVERIFY(smtp.start(options));
    set("SMTPServer", smtp.url());
    set("SMTPAllowPlain", true);
    QTimer kick;
    int kicks = 0;
    connect(&kick, &QTimer::timeout, this, [&kicks] { ++kicks; });
    kick.start(100);
    QCOMPARE(MailManager::sharedInstance()->deliverMessage(QStringLiteral("x"), QStringLiteral("s"),
                                                           QStringLiteral("bob@example.org")),
             delivered);
    QVERIFY(kicks > 0);
}

void tst_MailManager::sendNeverHoldsTheCaller()
{
    // A server that takes its time: the caller is back before the server has the message, and
    // the messages leave in the order they were given.
    SmtpTestServer smtp;
    SmtpTestServer::Options options;
    options.slowSeconds = 2;
    QVERIFY(smtp.start(options));
    set("SMTPServer", smtp.url());
    set("SMTPAllowPlain", true);
    MailManager *mail = MailManager::sharedInstance();
    QStringList outcomes;
    for (const char *subject : {"first", "second"}) {
        QVERIFY(mail->sendMessage(
            QStringLiteral("x"), QString::fromLatin1(subject), QStringLiteral("bob@example.org"),
            [&outcomes, subject](bool accepted) {
                outcomes << QString::fromLatin1(subject) + (accepted ? u'+' : u'-');
            }));
    }
    QVERIFY(mail->isSending());
    QVERIFY(outcomes.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(
        outcomes, (QStringList{QStringLiteral("first+"), QStringLiteral("second+")}), 60000);
    QCOMPARE(smtp.messages().size(), 2);
    QCOMPARE(smtp.messages().at(0).value(QStringLiteral("subject")).toString(),
             QStringLiteral("first"));

    // One that cannot go at all is refused at once, with no outcome to wait for.
    set("SMTPServer", QString());
    QVERIFY(!mail->sendMessage(QStringLiteral("x"), QStringLiteral("s"),
                               QStringLiteral("bob@example.org"),
                               [](bool) { QFAIL("refused mails have no outcome"); }));
    QVERIFY(!mail->isSending());
}

void tst_MailManager::quitWaitsForMailsOnTheirWay()
{
    SmtpTestServer smtp;
    SmtpTestServer::Options options;
    options.slowSeconds = 1;
    QVERIFY(smtp.start(options));
    set("SMTPServer", smtp.url());
    set("SMTPAllowPlain", true);
    MailManager *mail = MailManager::sharedInstance();
    QVERIFY(!mail->finishBeforeQuit([] { QFAIL("nothing is on its way"); }));
    QVERIFY(mail->sendMessage(QStringLiteral("x"), QStringLiteral("s"),
                              QStringLiteral("bob@example.org")));
    bool done = false;
    QVERIFY(mail->finishBeforeQuit([&done] { done = true; }));
    QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
    QCOMPARE(smtp.messages().size(), 1);
}

void tst_MailManager::headersFromOutsideText_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expectedSubject");
    QTest::newRow("plain") << "Nivo Daily Email"
                           << "Hello"
                           << "Nivo Daily Email";
    QTest::newRow("non-ASCII subject and body")
        << QStringLiteral("***Nivo 'Glatteis in Zürich' ALERT*** \u2744 −3 °C")
        << QStringLiteral("Température: −3 °C\n")
        << QStringLiteral("***Nivo 'Glatteis in Zürich' ALERT*** \u2744 −3 °C");
    QTest::newRow("line break in a rule name")
        << "***Nivo 'Frost\r\nBcc: mallory@example.net' ALERT***"
        << "x"
        << "***Nivo 'Frost  Bcc: mallory@example.net' ALERT***";
    QTest::newRow("bare LF and non-ASCII")
        << QStringLiteral("Ré\ngle\rX") << "x" << QStringLiteral("Ré gle X");
    QTest::newRow("a body line longer than a mail line may be")
        << "Long" << QString(2000, u'x') + QStringLiteral(" end\n.\n") << "Long";
    QTest::newRow("characters beyond the basic plane")
        << QString::fromUtf8("Regen \xF0\x9F\x8C\xA7").repeated(20) << "x"
        << QString::fromUtf8("Regen \xF0\x9F\x8C\xA7").repeated(20);
    QTest::newRow("long non-ASCII subject")
        << QString(200, QChar(0x00e9)) << "x" << QString(200, QChar(0x00e9));
}

void tst_MailManager::headersFromOutsideText()
{
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QString, expectedSubject);
    SmtpTestServer smtp;
    QVERIFY(smtp.start());
    set("SMTPServer", smtp.url());
    set("SMTPAllowPlain", true);
    QVERIFY(MailManager::sharedInstance()->deliverMessage(body, subject,
                                                          QStringLiteral("bob@example.org")));
    smtp.stop();
    const QList<QJsonObject> messages = smtp.messages();
    QCOMPARE(messages.size(), 1);
    const QJsonObject message = messages.first();
    QCOMPARE(message.value(QStringLiteral("subject")).toString(), expectedSubject);
    QCOMPARE(recipients(message), QStringList{QStringLiteral("bob@example.org")});
    QVERIFY(!headerNames(message).contains(QStringLiteral("bcc")));
    for (const char *name : {"date", "from", "to", "subject", "message-id", "content-type"})
        QCOMPARE(headerNames(message).count(QLatin1String(name)), 1);
    QCOMPARE(message.value(QStringLiteral("content_type")).toString(),
             QStringLiteral("text/plain"));
    QCOMPARE(message.value(QStringLiteral("charset")).toString(), QStringLiteral("utf-8"));
    QCOMPARE(header(message, QStringLiteral("to")), QStringLiteral("bob@example.org"));
    QCOMPARE(header(message, QStringLiteral("from")), QStringLiteral("station@example.org"));
    QVERIFY(header(message, QStringLiteral("message-id")).endsWith(u'>'));
    const QDateTime date =
        QDateTime::fromString(message.value(QStringLiteral("date")).toString(), Qt::ISODate);
    QVERIFY(date.isValid());
    QVERIFY(qAbs(date.secsTo(QDateTime::currentDateTime())) < 3600);
    QString expectedBody = body;
    if (!expectedBody.endsWith(u'\n'))
        expectedBody += u'\n';
    QCOMPARE(message.value(QStringLiteral("body")).toString(), expectedBody);
    // The raw text holds no line longer than the standard allows.
    for (const QString &line : message.value(QStringLiteral("raw")).toString().split(u'\n'))
        QVERIFY(line.size() <= 998);
}

void tst_MailManager::unusableRecipientIsRefused_data()
{
    QTest::addColumn<QString>("to");
    QTest::newRow("empty") << "";
    QTest::newRow("line break") << "bob@example.org\r\nRCPT TO:<mallory@example.net>";
    QTest::newRow("two addresses") << "bob@example.org, mallory@example.net";
    QTest::newRow("no domain") << "bob";
}

void tst_MailManager::unusableRecipientIsRefused()
{
    QFETCH(QString, to);
    SmtpTestServer smtp;
    QVERIFY(smtp.start());
    set("SMTPServer", smtp.url());
    set("SMTPAllowPlain", true);
    QVERIFY(!MailManager::sharedInstance()->deliverMessage(QStringLiteral("x"), QStringLiteral("s"),
                                                           to));
    smtp.stop();
    QCOMPARE(smtp.messages().size(), 0);
}

void tst_MailManager::unconfiguredTransportNamesTheSetting_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("named");
    QTest::newRow("no server") << "SMTPServer" << QVariant(QString()) << "SMTPServer";
    QTest::newRow("not an SMTP address")
        << "SMTPServer" << QVariant(QStringLiteral("http://mail.example.org")) << "SMTPServer";
    QTest::newRow("login in the server address")
        << "SMTPServer" << QVariant(QStringLiteral("smtp://me:secret@mail.example.org:587"))
        << "SMTPUser";
    QTest::newRow("no sender") << "Email1" << QVariant(QString()) << "SMTPFrom";
    QTest::newRow("unknown transport")
        << "mailTransport" << QVariant(QStringLiteral("pigeon")) << "mailTransport";
    QTest::newRow("login without a stored password")
        << "SMTPUser" << QVariant(QStringLiteral("station")) << "password smtp";
}

void tst_MailManager::unconfiguredTransportNamesTheSetting()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, named);
    set("SMTPServer", QStringLiteral("smtp://127.0.0.1:%1").arg(SmtpTestServer::unusedPort()));
    SettingsStore::sharedInstance()->setObject(value, key);
    LogManager *log = LogManager::sharedInstance();
    const qsizetype before = log->logText().size();
    QVERIFY(!MailManager::sharedInstance()->deliverMessage(QStringLiteral("x"), QStringLiteral("s"),
                                                           QStringLiteral("bob@example.org")));
    const QString added = log->logText().mid(before);
    QVERIFY2(added.contains(named), qPrintable(added));
    QCOMPARE(added.count(QStringLiteral("E-mail is not set up")), 1);
}

void tst_MailManager::loginPasswordStaysInTheSecretStore()
{
    const QString password = QStringLiteral("pw-Zq81-unique");
    QString error;
    QVERIFY2(SecretStore::writePassword(QStringLiteral("Nivo SMTP Password"), password, &error),
             qPrintable(error));
    SmtpTestServer smtp;
    SmtpTestServer::Options options;
    options.startTls = true;
    options.user = QStringLiteral("station");
    options.password = password;
    QVERIFY(smtp.start(options));
    qputenv("NIVO_MAIL_CA_FILE", QFile::encodeName(smtp.certificateFile()));
    set("SMTPServer", smtp.url());
    set("SMTPUser", QStringLiteral("station"));
    LogManager::sharedInstance()->setEchoToStandardError(true);

    StandardErrorCapture capture;
    MailManager *mail = MailManager::sharedInstance();
    QVERIFY(mail->deliverMessage(QStringLiteral("x"), QStringLiteral("s"),
                                 QStringLiteral("bob@example.org")));
    // A wrong password is refused by the server, and its failure says nothing of the password.
    QVERIFY(SecretStore::writePassword(QStringLiteral("Nivo SMTP Password"),
                                       password + QStringLiteral("-old"), &error));
    QVERIFY(!mail->deliverMessage(QStringLiteral("x"), QStringLiteral("s"),
                                  QStringLiteral("bob@example.org")));
    const QByteArray standardError = capture.finish();
    smtp.stop();

    const QList<QJsonObject> messages = smtp.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().value(QStringLiteral("login")).toString(), QStringLiteral("station"));
    QVERIFY2(standardError.contains("was not sent"), standardError.constData());
    QVERIFY(!standardError.contains(password.toUtf8()));
    QVERIFY(!LogManager::sharedInstance()->logText().contains(password));
    SettingsStore::sharedInstance()->synchronize();
    QFile settingsFile(SettingsStore::sharedInstance()->fileName());
    QVERIFY(settingsFile.open(QIODevice::ReadOnly));
    QVERIFY(!settingsFile.readAll().contains(password.toUtf8()));
    QFile commandLine(QStringLiteral("/proc/self/cmdline"));
    QVERIFY(commandLine.open(QIODevice::ReadOnly));
    QVERIFY(!commandLine.readAll().contains(password.toUtf8()));
}

// Email1, Email2, the data menu and the daily test switch; the mails expected at the 96th cycle.
void tst_MailManager::dailyMails_data()
{
    QTest::addColumn<QString>("email1");
    QTest::addColumn<QString>("email2");
    QTest::addColumn<int>("dataMenu");
    QTest::addColumn<bool>("dailyTest");
    QTest::addColumn<QStringList>("expectedSubjects");   // in order of sending
    QTest::addColumn<QStringList>("expectedRecipients");
    QTest::newRow("both mails to both addresses, places 1 and 3")
        << "a@example.org"
        << "b@example.org" << 5 << true
        << QStringList{"Nivo Daily Email", "Nivo Daily Email", "Nivo Daily Data Email",
                       "Nivo Daily Data Email"}
        << QStringList{"a@example.org", "b@example.org", "a@example.org", "b@example.org"};
    QTest::newRow("Email1 empty: only Email2")
        << ""
        << "b@example.org" << 1 << true << QStringList{"Nivo Daily Email", "Nivo Daily Data Email"}
        << QStringList{"b@example.org", "b@example.org"};
    QTest::newRow("nothing asked for") << "a@example.org"
                                       << "" << 0 << false << QStringList() << QStringList();
}

void tst_MailManager::dailyMails()
{
    QFETCH(QString, email1);
    QFETCH(QString, email2);
    QFETCH(int, dataMenu);
    QFETCH(bool, dailyTest);
    QFETCH(QStringList, expectedSubjects);
    QFETCH(QStringList, expectedRecipients);

    // Slots 0-100 of March 2007 hold readings; the last is the latest at 01:00 on the 2nd.
    QMap<int, QVariantMap> samples;
    for (int slot = 0; slot <= 100; ++slot) {
        QVariantMap sample = DataStoreTestProfile::marked(2007, 3, slot);
        sample.insert(QStringLiteral("pressure_mB"), 1000.0 + slot);
        samples.insert(slot, sample);
    }
    samples[99].insert(QStringLiteral("temperature_C"), 7.5);
    samples[100].insert(QStringLiteral("temperature_C"), 7.51);
    samples[100].insert(QStringLiteral("pressure_mB"), 1013.25);
    samples[98].insert(QStringLiteral("temperature_C"), -2.6);
    for (int index = 0; index < 3; ++index)
        QVERIFY(DataStoreTestProfile::writeMonth(index, 2007, 3, samples));
    profile->setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0, 30));
    std::unique_ptr<NivoDataManager> managers[3];
    for (int index = 0; index < 3; ++index) {
        managers[index] = std::make_unique<NivoDataManager>(index);
        managers[index]->init();
    }

    SmtpTestServer smtp;
    QVERIFY(smtp.start());
    set("SMTPServer", smtp.url());
    set("SMTPAllowPlain", true);
    set("SMTPFrom", QStringLiteral("station@example.org"));
    set("Email1", email1);
    set("Email2", email2);
    set("emailDataMenu", dataMenu);
    set("DailyTestEmail", dailyTest);
    set("Location1", QStringLiteral("Glas\r\ngow 100% wet"));
    set("Location2", QStringLiteral("Second Place"));
    set("Location3", QStringLiteral("Sydney"));
    set("Location2InUse", false);
    set("UserText", QStringLiteral("My station"));

    MailManager *mail = MailManager::sharedInstance();
    QObject controller;
    mail->set_controller(&controller, [&managers](int index) { return managers[index].get(); });
    for (int cycle = 1; cycle < MailManager::dailyCycles; ++cycle)
        mail->check_email_test();
    QCOMPARE(smtp.messages().size(), 0);
    mail->check_email_test();
    QCOMPARE(mail->testMailTimer(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!mail->isSending(), 30000);
    smtp.stop();

    const QList<QJsonObject> messages = smtp.messages();
    QStringList subjects;
    QStringList sentTo;
    for (const QJsonObject &message : messages) {
        subjects.append(message.value(QStringLiteral("subject")).toString());
        sentTo.append(recipients(message).join(u','));
    }
    QCOMPARE(subjects, expectedSubjects);
    QCOMPARE(sentTo, expectedRecipients);

    for (const QJsonObject &message : messages) {
        const QString body = message.value(QStringLiteral("body")).toString();
        QVERIFY(!header(message, QStringLiteral("subject")).contains(u'\n'));
        if (message.value(QStringLiteral("subject")).toString() ==
            QLatin1String("Nivo Daily Email")) {
            QVERIFY2(body.contains(QStringLiteral("Glas\r\ngow 100% wet")
                                       .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))),
                     qPrintable(body));
            QVERIFY(body.contains(QLatin1String("Not In Use")));
            QVERIFY(!body.contains(QLatin1String("Second Place")));
            QVERIFY(body.contains(QLatin1String("My station")));
            continue;
        }
        QVERIFY(
            body.startsWith(QLatin1String("Nivo Daily Data Message posted at 01:00:30 02-Mar-07")));
        QVERIFY(body.contains(QLatin1String("corresponds to 01:00 on 01-Mar-07")));
        QVERIFY(body.endsWith(QLatin1String("\n\nUser Text: My station\n\nEND MESSAGE\n")));
        QCOMPARE(body.count(QLatin1String("\n\nData for ")), dataMenu == 5 ? 2 : 1);
        QVERIFY(!body.contains(QLatin1String("Second Place")));
        QVERIFY(body.contains(QLatin1String("gow 100% wet follows")));
        if (dataMenu == 5)
            QVERIFY(body.indexOf(QLatin1String("wet follows")) <
                    body.indexOf(QLatin1String("Sydney follows")));

        // The temperature table: 12 lines of 8, the oldest (95 slots before the latest) first.
        const qsizetype start = body.indexOf(QLatin1String("\n\nTemperature\n")) + 14;
        const QStringList lines = body.mid(start).split(u'\n').mid(0, 12);
        QCOMPARE(lines.size(), 12);
        QStringList values;
        for (const QString &line : lines) {
            QCOMPARE(line.split(u'\t').size(), 8);
            values += line.split(u'\t');
        }
        QCOMPARE(values.first(), QStringLiteral("5"));
        QCOMPARE(values.at(92), QStringLiteral("97"));
        QCOMPARE(values.at(93), QStringLiteral("-3"));   // -2.6
        QCOMPARE(values.at(94), QStringLiteral("7"));    // 7.5
        QCOMPARE(values.at(95), QStringLiteral("8"));    // 7.51
        QVERIFY(body.mid(start).split(u'\n').at(12).isEmpty());
        // Wind speed comes before pressure; pressure keeps its fraction.
        const qsizetype wind = body.indexOf(QLatin1String("\n\nWindspeed\n"));
        const qsizetype pressure = body.indexOf(QLatin1String("\n\nPressure\n"));
        QVERIFY(wind > start && pressure > wind);
        const QString pressureTable = body.mid(pressure + 11).section(u'\n', 0, 11);
        QVERIFY2(pressureTable.endsWith(QLatin1String("\t1013.25")), qPrintable(pressureTable));
    }
}

void tst_MailManager::preferencesTestMail_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("sheetTitle");   // empty: no sheet
    QTest::addColumn<QString>("logged");
    QTest::newRow("sent") << "c@example.org" << true << true << "Mail Test OK"
                          << "Test email sent to c@example.org OK.";
    QTest::newRow("server down") << "c@example.org" << false << false << "Mail Test Failed"
                                 << "Email: Test failed. Couldn't send error.";
    QTest::newRow("no address") << "" << true << true << ""
                                << "";
}

void tst_MailManager::preferencesTestMail()
{
    QFETCH(QString, address);
    QFETCH(bool, serverUp);
    QFETCH(bool, result);
    QFETCH(QString, sheetTitle);
    QFETCH(QString, logged);
    SmtpTestServer smtp;
    if (serverUp) {
        QVERIFY(smtp.start());
        set("SMTPServer", smtp.url());
    } else {
        set("SMTPServer", QStringLiteral("smtp://127.0.0.1:%1").arg(SmtpTestServer::unusedPort()));
    }
    set("SMTPAllowPlain", true);
    set("Location3InUse", false);
    RecordingSheet sheet;
    QCOMPARE(MailManager::sharedInstance()->test_email(address, &sheet), result);
    smtp.stop();
    QCOMPARE(sheet.shown.size(), sheetTitle.isEmpty() ? 0 : 1);
    if (!sheetTitle.isEmpty()) {
        QCOMPARE(sheet.shown.first().at(0), sheetTitle);
        QVERIFY(sheet.shown.first().at(1).contains(address));
    }
    if (!logged.isEmpty())
        QVERIFY(LogManager::sharedInstance()->logText().contains(logged));
    const QList<QJsonObject> messages = smtp.messages();
    QCOMPARE(messages.size(), result && !address.isEmpty() ? 1 : 0);
    if (!messages.isEmpty()) {
        QCOMPARE(messages.first().value(QStringLiteral("subject")).toString(),
                 QStringLiteral("Nivo Test Email."));
        QVERIFY(messages.first()
                    .value(QStringLiteral("body"))
                    .toString()
                    .contains(QLatin1String("Not In Use")));
    }
}

// The stand-in sendmail records its arguments and the message, then ends with the given status.
void tst_MailManager::sendmail_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("accepted") << 0;
    QTest::newRow("refused") << 75;
    QTest::newRow("not installed") << -1;
}

void tst_MailManager::sendmail()
{
    QFETCH(int, status);
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("sendmail"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1/args'\ncat > '%1/message'\n"
                              "exit %2\n")
                   .arg(dir.path())
                   .arg(status)
                   .toUtf8());
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("NIVO_SENDMAIL",
            QFile::encodeName(status < 0 ? script + QStringLiteral(".missing") : script));
    set("mailTransport", QStringLiteral("sendmail"));

    const bool sent = MailManager::sharedInstance()->deliverMessage(
        QStringLiteral("Body ü\n"), QStringLiteral("Subject\r\nBcc: mallory@example.net"),
        QStringLiteral("dave@example.org"));
    QCOMPARE(sent, status == 0);
    if (status < 0)
        return;
    QFile args(dir.filePath(QStringLiteral("args")));
    QVERIFY(args.open(QIODevice::ReadOnly));
    QCOMPARE(args.readAll(), QByteArray("-t\n-i\n"));

    const char *reader = R"(
import email, email.policy, json, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
print(json.dumps({'to': str(m['to']), 'subject': str(m['subject']), 'bcc': m['bcc'],
                  'body': m.get_content()}))
)";
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"), QString::fromUtf8(reader), dir.filePath(QStringLiteral("message"))});
    QVERIFY(python.waitForFinished(30000));
    QCOMPARE(python.exitCode(), 0);
    const QJsonObject out = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    QCOMPARE(out.value(QStringLiteral("to")).toString(), QStringLiteral("dave@example.org"));
    QCOMPARE(out.value(QStringLiteral("subject")).toString(),
             QStringLiteral("Subject  Bcc: mallory@example.net"));
    QVERIFY(out.value(QStringLiteral("bcc")).isNull());
    QCOMPARE(out.value(QStringLiteral("body")).toString(), QStringLiteral("Body ü\n"));
}

QTEST_GUILESS_MAIN(tst_MailManager)
#include "tst_MailManager.moc"
