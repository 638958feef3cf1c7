#pragma once
#include <QString>
#include <QStringList>

class NivoDataManager;

// The ten formatted "key" strings of a location that web pages show: each value at index 0 in
// the person's units with its label and the change over the last hour.
class WebKeyData final
{
public:
    WebKeyData() = delete;

    static QStringList keyStrings(NivoDataManager &manager, const QString &conditions);
};
