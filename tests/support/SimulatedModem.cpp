/*
 * Plays the far end of the line on the master side of a pseudo-terminal, one serve() call at a
 * time. serve() first sends answers held over from earlier calls, then gathers the waiting bytes
 * in input and cuts them into STX blocks and CR-ended lines for handleBlock() and handleLine().
 * Replies go out through answer(), whose answered flag tells serve() to wait for their arrival.
 * The connected flag, set by the dial result and cleared by ATZ, gates the log-on, the prompt and
 * the blocks.
 */
#include "SimulatedModem.h"

#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {
constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char CR = 0x0d;
constexpr char ESC = 0x1b;

// The protocol's rule: the sum of the 7-bit values from STX to ETX, as three characters.
QByteArray tapChecksum(const QByteArray &bytes)
{
    int sum = 0;
    for (const char byte : bytes)
        sum += static_cast<unsigned char>(byte) & 0x7f;
    QByteArray text;
    // Four bits go into each character, from '0' for 0 to '?' for 15. A sum of 379 is 0x17b and
    // gives "17;".
    text.append(char('0' + ((sum >> 8) & 0xf)));
    text.append(char('0' + ((sum >> 4) & 0xf)));
    text.append(char('0' + (sum & 0xf)));
    return text;
}

// The codes are compared whole, with their CR, so any other dial answer leaves the modem
// unconnected.
bool isConnect(const QByteArray &answer)
{
    return answer == "10\r" || answer == "12\r" || answer == "5\r";
}
}   // namespace

SimulatedModem::SimulatedModem()
{
    char name[256] = {};
    // Raw mode keeps the terminal from echoing and from turning CR into a newline, which the
    // parsing of lines and blocks depends on.
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&master, &slave, name, &raw, nullptr) != 0) {
        // Negative descriptors make isOpen() false and leave the destructor nothing to close.
        master = slave = -1;
        return;
    }
    slavePath = QString::fromLocal8Bit(name);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
}

SimulatedModem::~SimulatedModem()
{
    if (slave >= 0)
        ::close(slave);
    if (master >= 0)
        ::close(master);
}

void SimulatedModem::serve(int waitMs)
{
    answered = false;
    if (!nextAnswer.isEmpty())
        answer(std::exchange(nextAnswer, {}));
    for (Later &due : later) {
        // Counted down before new input is parsed, so an entry added further down starts counting
        // at the next call: one with serves 8 goes out in the eighth serve() after this.
        if (--due.serves == 0)
            answer(due.bytes);
    }
    later.removeIf([](const Later &due) { return due.serves <= 0; });
    pollfd wanted{master, POLLIN, 0};
    if (::poll(&wanted, 1, waitMs) > 0) {
        char buffer[512];
        // The master does not block, so the read fails once the terminal is drained and the loop
        // ends.
        for (;;) {
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0)
                break;
            input.append(buffer, qsizetype(got));
        }
    }
    for (;;) {
        if (input.isEmpty())
            break;
        if (input.front() == STX) {
            const qsizetype etx = input.indexOf(ETX);
            // Three checksum characters and a CR follow ETX: with ETX at index 10 the block takes
            // 15 bytes. A shorter one stays in input until a later call completes it.
            if (etx < 0 || input.size() < etx + 5)
                break;
            handleBlock(input.left(etx + 5));
            input.remove(0, etx + 5);
            continue;
        }
        const qsizetype end = input.indexOf(CR);
        if (end < 0)
            break;
        const QByteArray line = input.left(end);
        input.remove(0, end + 1);
        if (line.startsWith(ESC)) {
            if (connected)
                answer(logOnAnswer);
        } else {
            handleLine(line);
        }
    }
    if (answered)
        waitUntilReadable();
}

void SimulatedModem::handleLine(const QByteArray &line)
{
    if (line.startsWith("AT")) {
        if (silent)
            return;
        if (line == "ATZ") {
            connected = false;
            answer(QByteArrayLiteral("\r\nOK\r\n"));
        } else if (line.startsWith("ATDT")) {
            // The index is the number of calls so far, taken before this one is added. With two
            // answers, the third call gets the second again. The list must hold at least one
            // entry.
            const QByteArray result =
                dialAnswers.at(std::min(dialled.size(), dialAnswers.size() - 1));
            dialled.append(QString::fromLatin1(line.mid(4)));
            connected = isConnect(result);
            if (dialAnswerInTwoParts && result.size() > 1) {
                later.append({8, result.left(1)});
                later.append({9, result.mid(1)});
            } else {
                answer(result);
            }
        } else {
            answer(QByteArrayLiteral("0\r"));
        }
        return;
    }
    if (line.isEmpty() && connected && !idPrompt.isEmpty())
        answer(idPrompt);
}

void SimulatedModem::handleBlock(const QByteArray &bytes)
{
    if (!connected)
        return;
    const qsizetype etx = bytes.indexOf(ETX);
    Block block;
    // CR separates the fields between STX and ETX. value() gives an empty field where one is
    // absent, so a short block is still recorded.
    const QList<QByteArray> fields = bytes.mid(1, etx - 1).split(CR);
    block.pagerId = fields.value(0);
    block.text = fields.value(1);
    block.checksumOk =
        bytes.mid(etx + 1, 3) == tapChecksum(bytes.left(etx + 1)) && bytes.back() == CR;
    // A block with a wrong checksum uses up its entry here too, although it is answered with NAK
    // whatever the entry says.
    const BlockAnswer how = blockAnswers.at(std::min(blocks.size(), blockAnswers.size() - 1));
    blocks.append(block);
    if (!block.checksumOk) {
        answer(QByteArrayLiteral("\r\x15\r"));
        return;
    }
    switch (how) {
    case BlockAnswer::Ack:
        answer(QByteArrayLiteral("\r\x06\r"));
        break;
    case BlockAnswer::AcceptedInWords:
        answer(QByteArrayLiteral("Message accepted\r"));
        break;
    case BlockAnswer::Nak:
        answer(QByteArrayLiteral("\r\x15\r"));
        break;
    case BlockAnswer::GoAheadThenAck:
        answer(QByteArrayLiteral("\x1b[p\r"));
        nextAnswer = QByteArrayLiteral("\r\x06\r");
        break;
    case BlockAnswer::Silence:
        break;
    }
}

void SimulatedModem::answer(const QByteArray &bytes)
{
    // Leaves answered alone, so that serve() does not wait for bytes that were never sent.
    if (bytes.isEmpty())
        return;
    [[maybe_unused]] const ssize_t written =
        ::write(master, bytes.constData(), size_t(bytes.size()));
    answered = true;
}

void SimulatedModem::waitUntilReadable()
{
    // The program's side of the line is this very terminal: once it polls readable there, the
    // program's next read has the answer.
    pollfd readable{slave, POLLIN, 0};
    ::poll(&readable, 1, 5000);
}
