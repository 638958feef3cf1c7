/*
 * Turns the list of maps into property list XML and replaces the file in the data folder with it.
 */
#include "DecoderRegistryFile.h"
#include "base/NivoPaths.h"
#include "base/PlistTree.h"

#include <QDir>
#include <QSaveFile>

QString DecoderRegistryFile::path()
{
    return NivoPaths::nivoDataDir() + QStringLiteral("/NivoDecoders.plist");
}

bool DecoderRegistryFile::write(const QList<QVariantMap> &tools)
{
    QVariantList list;
    for (const QVariantMap &tool : tools)
        list.append(tool);
    const PlistTree::Owner tree(PlistTree::fromVariant(list));
    const QByteArray xml = PlistTree::toXml(tree.get());
    if (xml.isEmpty())
        return false;

    const QString file = path();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // The result is not checked here because QSaveFile remembers a write error and commit() then
    // fails, leaving the old file in place.
    out.write(xml);
    return out.commit();
}
