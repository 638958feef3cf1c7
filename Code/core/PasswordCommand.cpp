/*
 * Reads one password and hands it to the secret store under the account chosen by the command's
 * argument. The argument is checked before any input is read; the line then comes from the
 * terminal with echo off, or straight from a pipe. The result is the exit status: 2 for a wrong
 * argument, 1 when no password was given or storing failed, 0 once it is stored.
 */
#include "PasswordCommand.h"
#include "WeatherNetworks.h"
#include "platform/SecretStore.h"

#include <QByteArray>
#include <QString>
#include <csignal>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {
// Shared with the signal handler, so it must be filled before the handlers are installed.
termios savedTerminal;

// A stop while echo is off must not leave the terminal without it.
void restoreTerminalAndStop(int signalNumber)
{
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    // With the default action back, raising the signal again ends the program as that signal
    // normally would.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void printLine(FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

// One line of standard input without its line end; false at the end of input before any.
bool readLine(QByteArray *line)
{
    // An empty line returns true with an empty result, and a last line without a line end still
    // counts. "abc\r\n" gives "abc".
    line->clear();
    bool any = false;
    for (int c; (c = std::getchar()) != EOF;) {
        any = true;
        if (c == '\n')
            break;
        line->append(char(c));
    }
    if (line->endsWith('\r'))
        line->chop(1);
    return any;
}

bool readPassword(const QString &prompt, QByteArray *password)
{
    // Piped input has no echo to turn off and gets no prompt.
    if (!::isatty(STDIN_FILENO))
        return readLine(password);
    // The prompt goes to stderr, which keeps stdout for the result message.
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    termios quiet = {};
    const bool terminal = ::tcgetattr(STDIN_FILENO, &savedTerminal) == 0;
    if (terminal) {
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            std::signal(signalNumber, restoreTerminalAndStop);
        quiet = savedTerminal;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL still shows the Enter key's line end, so the next message starts on its own line.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool read = readLine(password);
    if (terminal)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    return read;
}
}   // namespace

int PasswordCommand::run(const QStringList &arguments)
{
    const QString which = arguments.value(0).toLower();
    const char *account = which == QLatin1String("smtp")   ? SecretStore::smtpAccount
                          : which == QLatin1String("ftp")  ? SecretStore::ftpAccount
                          : which == QLatin1String("mqtt") ? SecretStore::mqttAccount
                                                           : nullptr;
    // Built-in accounts show their argument in capitals, as in "SMTP"; the loop below replaces
    // this with the network's own name.
    QString name = which.toUpper();
    for (const HttpNetwork &network : httpNetworks())
        if (which == QLatin1String(network.password)) {
            account = network.account;
            name = QString::fromLatin1(network.name);
        }
    // A missing argument leaves the account null; "smtp extra" finds one but fails on the count.
    if (!account || arguments.size() != 1) {
        printLine(stderr, QStringLiteral("nivostat: password needs one argument, smtp, ftp, mqtt, "
                                         "wu, pwsweather, wow or windy"));
        return 2;
    }
    QByteArray bytes;
    if (!readPassword(QStringLiteral("%1 password: ").arg(name), &bytes) || bytes.isEmpty()) {
        printLine(stderr, QStringLiteral("nivostat: no password given; nothing was stored"));
        return 1;
    }
    if (::isatty(STDIN_FILENO))
        SecretStore::setKeyringTimeLimit(120000);   // time to answer an unlock prompt
    QString password = QString::fromLocal8Bit(bytes);
    // The raw bytes are overwritten once converted, and the converted text after the store call,
    // whether or not that succeeded.
    bytes.fill('\0');
    QString error;
    SecretStore::Location where = SecretStore::Location::Keyring;
    QString keptAside;
    const bool stored = SecretStore::writePassword(QString::fromLatin1(account), password, &error,
                                                   &where, &keptAside);
    password.fill(u'\0');
    if (!stored) {
        printLine(stderr,
                  QStringLiteral("nivostat: the %1 password was not stored: %2").arg(name, error));
        return 1;
    }
    if (!keptAside.isEmpty())
        printLine(stderr, QStringLiteral("nivostat: %1 could not be read; it is kept as %2 (any "
                                         "other password it held must be stored again).")
                              .arg(SecretStore::filePath(), keptAside));
    if (where == SecretStore::Location::Keyring)
        printLine(stdout, QStringLiteral("The %1 password is stored in the keyring.").arg(name));
    else
        printLine(stdout, QStringLiteral("The %1 password is stored in %2, readable only by you "
                                         "(no keyring service answered).")
                              .arg(name, SecretStore::filePath()));
    return 0;
}
