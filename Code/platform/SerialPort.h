#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <termios.h>
#include <utility>

// A serial port opened the way a dial-up modem needs it: raw, 8 data bits, 1200 baud, non-blocking
// reads. Modem-line requests that a device refuses (a pseudo-terminal has no modem lines) are
// ignored; each is reported once, through takeNotices().
class SerialPort final
{
    Q_DISABLE_COPY_MOVE(SerialPort)
public:
    enum class ReadStatus
    {
        Data,
        NoData,
        EndOfFile,
        Error
    };

    SerialPort() = default;
    ~SerialPort();

    // The configured device, else the first of /dev/serial/by-id/*, /dev/ttyACM*, /dev/ttyUSB*
    // below deviceRoot; empty when there is none.
    static QString findModemDevice(const QString &configured,
                                   const QString &deviceRoot = QStringLiteral("/dev"));

    // False, with the reason, when the device cannot be opened and set up; the port is closed then.
    bool open(const QString &path, QString *error);
    bool isOpen() const { return fd >= 0; }
    // Drops DTR (the modem hangs up), restores the device's settings and closes it.
    void close();

    // Writes the bytes with one write; the number written, or -1 with errno set.
    qint64 write(const QByteArray &bytes);
    // Appends at most maxBytes of what has arrived; errorNumber is set for Error.
    ReadStatus read(QByteArray *appendTo, qsizetype maxBytes, int *errorNumber);

    // What the device refused since the last call; each kind of request is noted once.
    QStringList takeNotices() { return std::exchange(notices, {}); }

private:
    // A modem-line request; false when refused (only the first refusal is noted).
    bool modemLines(unsigned long request, int *bits, const char *what);

    int fd = -1;
    termios original{};
    bool exclusiveRefused = false;
    bool linesRefused = false;
    QStringList notices;
};
