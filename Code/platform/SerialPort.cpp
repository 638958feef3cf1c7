/*
 * Opens a terminal device for a modem, moves raw bytes through it and puts its former settings
 * back on close. open() saves those settings in the object and close() restores them, so both rely
 * on fd being -1 whenever no device is held. Refused exclusive use or modem-line requests do not
 * stop the work: they are queued as notices, and the flags that keep them from repeating last as
 * long as the object, even over a reopening.
 */
#include "SerialPort.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace {
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Modem-line requests that take no argument, as the ioctl table has them.
int plainRequest(int fd, unsigned long request)
{
    return ::ioctl(fd, request);
}
}   // namespace

SerialPort::~SerialPort()
{
    close();
}

// A configured path is returned unchecked; a wrong one shows up in open(). Otherwise the first
// place with a match wins, and the first name in it: with ttyACM1 and ttyUSB0 present and no by-id
// entry, the result is ttyACM1.
QString SerialPort::findModemDevice(const QString &configured, const QString &deviceRoot)
{
    if (!configured.isEmpty())
        return configured;
    // Device nodes are listed only with QDir::System; QDir::Files alone would leave them out.
    const QDir::Filters filters = QDir::Files | QDir::System | QDir::NoDotAndDotDot;
    const std::pair<const char *, const char *> places[] = {
        {"/serial/by-id", "*"}, {"", "ttyACM*"}, {"", "ttyUSB*"}};
    for (const auto &[folder, pattern] : places) {
        const QDir dir(deviceRoot + QString::fromLatin1(folder));
        const QStringList names =
            dir.entryList({QString::fromLatin1(pattern)}, filters, QDir::Name | QDir::LocaleAware);
        if (!names.isEmpty())
            return dir.filePath(names.first());
    }
    return {};
}

bool SerialPort::open(const QString &path, QString *error)
{
    // An open port is closed first, so its own settings are restored before original is
    // overwritten.
    close();
    // O_NOCTTY keeps the line from becoming the controlling terminal, O_NONBLOCK keeps the open
    // from waiting for a carrier, and O_CLOEXEC keeps the descriptor out of programs started
    // later.
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        *error = systemError(errno);
        return false;
    }
    fd = descriptor;
    if (plainRequest(fd, TIOCEXCL) != 0 && !exclusiveRefused) {
        exclusiveRefused = true;
        notices.append(
            QStringLiteral("MODEM: The device refuses exclusive use (%1); going on without it.")
                .arg(systemError(errno)));
    }
    termios settings{};
    if (::tcgetattr(fd, &original) != 0) {
        *error = systemError(errno);
        // Exclusive use is given back before closing, after errno has been copied, since these
        // calls can change it. exchange() sets fd to -1 in the same step, so isOpen() is false at
        // once.
        plainRequest(fd, TIOCNXCL);
        ::close(std::exchange(fd, -1));
        return false;
    }
    settings = original;
    ::cfmakeraw(&settings);
    // With VMIN at 1 an idle line answers a non-blocking read with EAGAIN. With 0 it could answer
    // with 0 bytes, which read() takes for the end of the file.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 10;
    ::cfsetispeed(&settings, B1200);
    ::cfsetospeed(&settings, B1200);
    // CSIZE is a field of several bits and is cleared before CS8 is put in. CLOCAL ignores the
    // carrier line, which is down until a call is connected, and HUPCL drops the lines on the last
    // close.
    settings.c_cflag = (settings.c_cflag & ~CSIZE) | CS8 | CREAD | CLOCAL | HUPCL;
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
        *error = systemError(errno);
        plainRequest(fd, TIOCNXCL);
        ::close(std::exchange(fd, -1));
        return false;
    }
    // What arrived before this call belongs to no reply of it.
    ::tcflush(fd, TCIFLUSH);

    // DTR is raised and dropped, then raised again together with RTS, so the modem sees it fall
    // once before the port is used.
    int dtr = TIOCM_DTR;
    modemLines(TIOCMBIS, &dtr, "TIOCMBIS");
    modemLines(TIOCMBIC, &dtr, "TIOCMBIC");
    int lines = TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR;
    modemLines(TIOCMSET, &lines, "TIOCMSET");
    int state = 0;
    if (modemLines(TIOCMGET, &state, "TIOCMGET")) {
        std::printf("Nivo: Modem lines are 0x%x.\n", state);
        std::fflush(stdout);
    }
    return true;
}

bool SerialPort::modemLines(unsigned long request, int *bits, const char *what)
{
    if (::ioctl(fd, request, bits) == 0)
        return true;
    // One flag serves every modem-line request: if TIOCMBIS is refused and noted, a later refusal
    // of TIOCMGET returns false without a notice.
    if (linesRefused)
        return false;
    linesRefused = true;
    notices.append(
        QStringLiteral("MODEM: The device refuses modem-line requests (%1: %2); going on "
                       "without them.")
            .arg(QString::fromLatin1(what), systemError(errno)));
    return false;
}

void SerialPort::close()
{
    // Makes a second call harmless, which the destructor and open() rely on.
    if (fd < 0)
        return;
    // Waiting for the output to drain could block for good on a stalled line: what is still
    // queued when the call ends is dropped instead.
    int queued = 0;
    if (::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0)
        ::tcflush(fd, TCOFLUSH);
    // DTR is dropped while the descriptor is still open and before the old settings return.
    int dtr = TIOCM_DTR;
    modemLines(TIOCMBIC, &dtr, "TIOCMBIC");
    plainRequest(fd, TIOCNXCL);
    ::tcsetattr(fd, TCSANOW, &original);
    ::close(std::exchange(fd, -1));
}

// May write fewer bytes than given, and the rest is left to the caller. When the output queue is
// full the result is -1 with errno EAGAIN, because the port is non-blocking.
qint64 SerialPort::write(const QByteArray &bytes)
{
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    return qint64(written);
}

SerialPort::ReadStatus SerialPort::read(QByteArray *appendTo, qsizetype maxBytes, int *errorNumber)
{
    if (fd < 0) {
        *errorNumber = EBADF;
        return ReadStatus::Error;
    }
    // A request for nothing counts as Data with nothing appended, and the device is not touched.
    if (maxBytes <= 0)
        return ReadStatus::Data;
    char buffer[256];
    // One call takes at most 256 bytes: with maxBytes at 1000 and 600 waiting, at least 344 are
    // left for later calls.
    const ssize_t got = ::read(fd, buffer, size_t(std::min<qsizetype>(maxBytes, sizeof buffer)));
    if (got > 0) {
        appendTo->append(buffer, qsizetype(got));
        return ReadStatus::Data;
    }
    if (got == 0)
        return ReadStatus::EndOfFile;
    // An empty line or an interrupted call is no failure; the caller can simply try again, and
    // *errorNumber is left as it was.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return ReadStatus::NoData;
    *errorNumber = errno;
    return ReadStatus::Error;
}
