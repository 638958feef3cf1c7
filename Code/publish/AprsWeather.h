#pragma once
#include "PublishedReading.h"

#include <QByteArray>
#include <QString>

// The Citizen Weather Observer Program's side of APRS-IS: the login line, the passcode rule and
// the position weather packet.
namespace AprsWeather {
// A CWOP station's own id (CW1234, DW1234 ...), as opposed to a radio amateur's call sign.
bool isCwopId(const QString &callSign);
// -1 for a CWOP id; a radio amateur's call sign gets the APRS-IS passcode of its base call.
int passcode(const QString &callSign);
// "user CALL pass CODE vers Nivostat x.y.z" with the line end.
QByteArray login(const QString &callSign);
// CALL>APRS,TCPIP*:@DDHHMMzDDMM.mmN/DDDMM.mmW_ddd/sssgggtTTTrRRRpRRRPRRRhHHbBBBBB with the line
// end; what the reading does not hold is dots (wind, temperature) or left out.
QByteArray packet(const QString &callSign, double latitude, double longitude,
                  const PublishedReading &reading);
// False with *problem when the call sign is not one APRS-IS takes.
bool checkCallSign(const QString &callSign, QString *problem);
}   // namespace AprsWeather
