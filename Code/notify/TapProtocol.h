#pragma once
#include <QByteArray>
#include <QString>

// The bytes of the paging protocol that SMS message centres accept on their modem lines: the
// transaction fields of a message, its block with checksum, and the printable form of the
// exchanged bytes for the log.
namespace TapProtocol {
inline constexpr char STX = 0x02;
inline constexpr char ETX = 0x03;
inline constexpr char ACK = 0x06;
inline constexpr char CR = 0x0d;
inline constexpr char ESC = 0x1b;
// The longest block the protocol allows, and so the most the fields of one block can hold:
// STX, ETX, three checksum characters and the final CR take the rest.
inline constexpr qsizetype maximumBlock = 256;
inline constexpr qsizetype maximumFields = maximumBlock - 6;

// The text as the protocol's 7-bit characters: accents are dropped, other characters outside
// ASCII become "?", and control characters a space (a CR or ETX in a text would end its field).
QString plainText(const QString &text);

// Pager ID, CR, text, CR.
QString transactionFields(const QString &pagerId, const QString &text);

// The fields as they are sent: ASCII, cut to what one block holds (cut tells whether they were).
QByteArray blockFields(const QString &fields, bool *cut = nullptr);

// Three characters "0" + bits 8-11, 4-7 and 0-3 of the sum of the bytes, each taken as a signed
// byte (for the 7-bit text of a block this is the protocol's plain sum).
QByteArray checksum(const QByteArray &bytes);

// STX, the fields, ETX, the checksum of STX to ETX, CR.
QByteArray block(const QByteArray &fields);

// Printable characters as they are; tab, LF, CR and ESC as \t \n \r \e; any other byte as a
// backslash and three octal digits.
QString printable(const QByteArray &bytes);
}   // namespace TapProtocol
