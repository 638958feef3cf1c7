#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// A Hayes modem with an SMS message centre behind it, on the far side of a pseudo-terminal. The
// program opens devicePath() as its modem; serve() answers what the program wrote: numeric
// result codes, the dial result, the centre's "ID=" prompt, the log-on answer, and ACK or NAK
// for each message block (NAK as well when the block's checksum is wrong).
class SimulatedModem final
{
    Q_DISABLE_COPY_MOVE(SimulatedModem)
public:
    enum class BlockAnswer
    {
        Ack,               // CR ACK CR
        AcceptedInWords,   // "Message accepted" CR
        Nak,               // CR NAK CR
        GoAheadThenAck,    // the log-on's go-ahead, then CR ACK CR at the next serve()
        Silence
    };
    struct Block
    {
        QByteArray pagerId;
        QByteArray text;
        bool checksumOk = false;
    };

    SimulatedModem();
    ~SimulatedModem();

    bool isOpen() const { return master >= 0; }
    QString devicePath() const { return slavePath; }

    // Reads what the program wrote (waiting up to waitMs for the first byte), answers it, and
    // waits until an answer can be read on the program's side.
    void serve(int waitMs);

    // Answers, each list used in turn and its last entry repeated.
    QList<QByteArray> dialAnswers = {QByteArrayLiteral("10\r")};
    QList<BlockAnswer> blockAnswers = {BlockAnswer::Ack};
    bool silent = false;   // no answer to AT commands
    QByteArray idPrompt = QByteArrayLiteral("ID=");
    QByteArray logOnAnswer = QByteArrayLiteral("110 1.8\r\x06\r");
    // The dial result in two writes, as a slow line brings it: the first once the program
    // listens for it (after its dial delay of 8 ticks), the second one serve() later.
    bool dialAnswerInTwoParts = false;

    // What the program sent.
    QStringList dialled;
    QList<Block> blocks;

private:
    void answer(const QByteArray &bytes);
    void handleLine(const QByteArray &line);
    void handleBlock(const QByteArray &bytes);
    void waitUntilReadable();

    int master = -1;
    int slave = -1;   // kept open so that the line stays up between the program's calls
    QString slavePath;
    QByteArray input;
    QByteArray nextAnswer;
    struct Later
    {
        int serves;
        QByteArray bytes;
    };
    QList<Later> later;   // answers due after that many more serve() calls
    bool connected = false;
    bool answered = false;
};
