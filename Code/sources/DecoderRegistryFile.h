#pragma once
#include <QList>
#include <QString>
#include <QVariantMap>

// The registry file "NivoDecoders.plist": the registered decoders as an XML property list, for
// people and other tools to read; the program itself never reads it back.
class DecoderRegistryFile final
{
public:
    DecoderRegistryFile() = delete;

    static QString path();
    // Writes the whole list atomically; false when it could not be written.
    static bool write(const QList<QVariantMap> &tools);
};
