#include "AppServices.h"
#include "CommandLine.h"
#include "Commands.h"
#include "HeadlessUiHost.h"
#include "NivoController.h"
#include "ProfileLock.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoPaths.h"
#include "base/ScaledClock.h"
#include "base/SharedServices.h"
#include "base/TimeBaseManager.h"
#include "core/ui/WidgetUiHost.h"
#include "platform/LogindPowerMonitor.h"
#include "platform/ServiceManager.h"
#include "platform/TerminationSignals.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
void printLine(FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
}

// make: the folders are created when missing (a reading command leaves the profile as it is).
void useProfile(const QString &profileDir, bool make = true)
{
    const QString root = QDir(profileDir).absolutePath();
    const std::pair<const char *, const char *> homes[] = {
        {"XDG_CONFIG_HOME", "/config"}, {"XDG_DATA_HOME", "/data"}, {"XDG_CACHE_HOME", "/cache"}};
    for (const auto &[variable, folder] : homes) {
        const QString path = root + QString::fromLatin1(folder);
        if (make)
            QDir().mkpath(path);
        qputenv(variable, QFile::encodeName(path));
    }
}

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
// A command reads the profile beside a running program: no lock, no display, nothing stored.
int runCommand(const QStringList &arguments, const LaunchOptions &options)
{
    const bool reading = Commands::readsHistoryOnly(options.command);
    if (reading && !options.profileDir.isEmpty() && !QFileInfo(options.profileDir).isDir()) {
        printLine(stderr, QStringLiteral("nivostat %1: --profile: '%2' does not exist; nothing "
                                         "was made (a command reads an existing profile)")
                              .arg(options.command, options.profileDir));
        return 2;
    }
    if (!options.profileDir.isEmpty())
        useProfile(options.profileDir, !reading);
    // A script reads the command's own messages on standard error, not the store's diagnostics.
    setVerboseConsole(options.verbose);
    std::vector<QByteArray> localArguments;
    for (const QString &argument : arguments)
        localArguments.push_back(argument.toLocal8Bit());
    std::vector<char *> appArgv;
    for (QByteArray &argument : localArguments)
        appArgv.push_back(argument.data());
    appArgv.push_back(nullptr);
    int appArgc = int(localArguments.size());
    QCoreApplication app(appArgc, appArgv.data());
    QCoreApplication::setApplicationName(QStringLiteral("Nivostat"));
    QCoreApplication::setOrganizationName(QStringLiteral("Nivostat"));

    SharedServices::Lifetime services;
    AppServices::create();
    NivoPaths::setResourceDir(options.resourceDir);
    QString localizationError;
    Localization::sharedInstance()->load(NivoPaths::localizationFile(), &localizationError);
    if (options.clockSet)
        TimeBaseManager::sharedInstance()->setClock(
            std::make_unique<ScaledClock>(options.clockStart, options.clockSpeed));
    SettingsStore *settings = SettingsStore::sharedInstance();
    for (const auto &[key, value] : options.settings)
        settings->setTransient(value, SettingsDefaults::find(key));
    return Commands::run(options.command, options.commandArguments);
}
}   // namespace

int main(int argc, char *argv[])
{
    // First of all: a stop request during start-up must be kept, not end the process half-way.
    TerminationSignals::arm();
    // A program started again by the restart script writes to the streams of the first one;
    // should their reader have gone, a write fails rather than ending the program.
    std::signal(SIGPIPE, SIG_IGN);
#if defined(__GLIBC__)
    // Every thread that allocates (cache builds, saves, pictures, uploads) would otherwise get
    // an allocator arena of its own, and what each frees stays there: the resident memory grew
    // by half over the first cycles and never came back. Two arenas keep it near the start-up.
    mallopt(M_ARENA_MAX, 2);
#endif

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    LaunchOptions options;
    QString error;
    switch (CommandLine::parse(arguments, &options, &error)) {
    case CommandLine::Action::Error:
        printLine(stderr, QStringLiteral("nivostat: ") + error);
        return 2;
    case CommandLine::Action::Help:
        std::fputs(CommandLine::helpText().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(CommandLine::versionText().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Command:
        return runCommand(arguments, options);
    case CommandLine::Action::Run:
        break;
    }

    setVerboseConsole(options.verbose);
    routeQtMessages();
    if (!options.profileDir.isEmpty())
        useProfile(options.profileDir);
    if (options.headless) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (!hasDisplay()) {
        printLine(stderr, QStringLiteral("nivostat: no display found; run it with --headless to "
                                         "work without windows"));
        return 1;
    }

    // Two programs writing one profile's month files would corrupt them.
    ProfileLock lock;
    if (QString problem; !lock.tryLock(&problem)) {
        printLine(stderr, QStringLiteral("nivostat: ") + problem);
        return 1;
    }

    // The restart script starts the program again with these arguments, from another folder.
    std::vector<QByteArray> absoluteArguments;
    for (const QString &argument : CommandLine::withAbsoluteFolders(arguments))
        absoluteArguments.push_back(argument.toLocal8Bit());
    std::vector<char *> appArgv;
    for (QByteArray &argument : absoluteArguments)
        appArgv.push_back(argument.data());
    appArgv.push_back(nullptr);
    int appArgc = int(absoluteArguments.size());

    std::unique_ptr<QGuiApplication> app;
    if (options.headless)
        app = std::make_unique<QGuiApplication>(appArgc, appArgv.data());
    else
        app = std::make_unique<QApplication>(appArgc, appArgv.data());
    QCoreApplication::setApplicationName(QStringLiteral("Nivostat"));
    QCoreApplication::setOrganizationName(QStringLiteral("Nivostat"));
    QGuiApplication::setQuitOnLastWindowClosed(false);

    // Every shared service goes before the application object does.
    SharedServices::Lifetime services;
    AppServices::create();

    NivoPaths::setResourceDir(options.resourceDir);
    if (!QFileInfo(NivoPaths::resourceDir()).isDir()) {
        printLine(stderr, QStringLiteral("nivostat: the resource folder %1 does not exist")
                              .arg(NivoPaths::resourceDir()));
        return 1;
    }
    QString localizationError;
    if (!Localization::sharedInstance()->load(NivoPaths::localizationFile(), &localizationError))
        logError(QStringLiteral("Cannot read the localization table %1: %2")
                     .arg(NivoPaths::localizationFile(), localizationError));

    if (options.clockSet)
        TimeBaseManager::sharedInstance()->setClock(
            std::make_unique<ScaledClock>(options.clockStart, options.clockSpeed));
    LogManager::sharedInstance()->setEchoToStandardError(options.headless);

    SettingsStore *settings = SettingsStore::sharedInstance();
    for (const auto &[key, value] : options.settings)
        settings->setObject(value, SettingsDefaults::find(key));
    settings->synchronize();

    std::unique_ptr<NivoUiHost> ui;
    if (options.headless)
        ui = std::make_unique<HeadlessUiHost>();
    else
        ui = std::make_unique<WidgetUiHost>();

    NivoController controller(ui.get());
    if (!controller.isPanther())
        return 1;
    controller.setQuitAfterCycles(options.cycles);

    LogindPowerMonitor power;
    controller.watchPower(&power);

    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::terminationRequested, &controller,
                     &NivoController::NivoQuit);

    QObject::connect(&controller, &NivoController::startupFailed, &controller,
                     [] { QCoreApplication::exit(1); });
    QObject::connect(&controller, &NivoController::startupFinished, &controller,
                     [] { ServiceManager::notifyReady(); });
    QObject::connect(&controller, &NivoController::terminating, &controller,
                     [] { ServiceManager::notifyStopping(); });
    controller.awakeFromNib();
    const int status = QCoreApplication::exec();
    settings->synchronize();
    return controller.exitStatus() ? controller.exitStatus() : status;
}
