/*
 * Gives a test its own profile, resource folder and decoders, with static helpers for handling
 * files. The constructor creates the Decoders folder inside the profile, points NivoPaths at the
 * resources and registers the defaults. After that, add puts fixtures in place through copy, while
 * write and read handle files of the test's own making.
 */
#pragma once
#include "TestProfile.h"
#include "base/LogManager.h"
#include "base/NivoPaths.h"
#include "base/TimeBaseManager.h"
#include "settings/SettingsStore.h"
#include "sources/NivoToolManager.h"
#include "sources/ToolManagerDataLookup.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// A fresh profile and resource folder for one test: a test profile on the system clock with a
// decoder folder of its own and the registered defaults. Fixture
// decoders from tests/fixtures/decoders are copied in by name.
class DecoderTestFolder final
{
    Q_DISABLE_COPY_MOVE(DecoderTestFolder)
public:
    DecoderTestFolder() : profile(QDateTime(), TestProfile::ClockKind::System)
    {
        QDir().mkpath(resources() + QStringLiteral("/Decoders"));
        NivoPaths::setResourceDir(resources());
        TestProfile::registerDefaults();
    }

    QString path() const { return profile.path(); }
    QString resources() const { return profile.filePath(QStringLiteral("resources")); }
    QString decoders() const { return resources() + QStringLiteral("/Decoders"); }

    // Copies a fixture into the decoder folder (under another name when given).
    bool add(const QString &fixture, const QString &as = QString()) const
    {
        return copy(fixture, decoders() + u'/' + (as.isEmpty() ? fixture : as));
    }

    static bool copy(const QString &fixture, const QString &target)
    {
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy refuses to overwrite, so an earlier file at the target has to go first;
        // remove merely fails when there is none.
        QFile::remove(target);
        const QString source = QStringLiteral(NIVO_FIXTURES_DIR "/decoders/") + fixture;
        // The permissions are set in full, so the copy is executable whatever mode the fixture has
        // in the source tree.
        return QFile::copy(source, target) &&
               QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ReadGroup |
                                                 QFile::ExeGroup | QFile::ReadOther |
                                                 QFile::ExeOther);
    }

    static bool write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A short write counts as a failure: true means that write accepted every byte.
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(bytes) == bytes.size();
    }

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, so a caller cannot tell a missing file from
        // an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QJsonDocument readJson(const QString &path)
    {
        // Missing, empty or malformed JSON gives a null document.
        return QJsonDocument::fromJson(read(path));
    }

    static QString log() { return LogManager::sharedInstance()->logText(); }

    static void resetSingletons() { TestProfile::resetServices(); }

private:
    TestProfile profile;
};
