// Times a web site generation over a realistic archive as the program makes it after a cycle:
// how long the main thread is held (the pages' texts and the spans read for the pictures), the
// longest the main thread waits for anything while the files are written, and the writer
// thread's whole time for the pictures and files; beside the way the pictures were made
// before, each on the main thread and each reading its span again.
//
// Usage: bench_web DATA_HOME   (an archive is generated there when it holds none)

#include "BenchHost.h"
#include "base/SystemClock.h"
#include "core/SitePictures.h"
#include "datastore/NivoDataManager.h"
#include "presentation/GraphSamples.h"
#include "presentation/WebGraph.h"
#include "settings/SettingsStore.h"
#include "web/NivoWebGen.h"
#include "web/WebKeyData.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

namespace {
QTextStream out(stdout);

using Places = std::vector<std::unique_ptr<NivoDataManager>>;

// What the program gives the pages, from the data managers alone.
class BenchContent final : public WebContentSource
{
public:
    explicit BenchContent(Places &managers) : places(managers) {}

    QStringList keyStrings(int location) override
    {
        NivoDataManager *place = places[size_t(location)].get();
        return place->isLocationInUse() ? WebKeyData::keyStrings(*place, place->currentConditions())
                                        : QStringList();
    }
    std::unique_ptr<WebPictures> graphPictures() override
    {
        return std::make_unique<SitePictures>(
            [this](int k) { return k >= 0 && k < 3 ? places[size_t(k)].get() : nullptr; });
    }
    QString statisticsText() override { return {}; }
    QString statisticsHTML() override { return {}; }
    QString journalHTML(int) override { return {}; }
    void setStatusBarText(const QString &) override {}
    void setGeneratingPages(bool) override {}

private:
    Places &places;
};

struct Generation
{
    double blocked = 0;   // in checkForWebUpload
    double stall = 0;     // the longest gap between two turns of the event loop afterwards
    double whole = 0;     // until the files are written
};

Generation generateOnce(NivoWebGen *web)
{
    Generation result;
    QElapsedTimer whole;
    whole.start();
    web->checkForWebUpload(false);
    result.blocked = whole.nsecsElapsed() / 1e6;
    // The event loop turns while the writer works; each turn's distance from the last is a
    // wait the windows would see.
    QEventLoop loop;
    QObject::connect(web, &NivoWebGen::pagesWritten, &loop, &QEventLoop::quit);
    QElapsedTimer turn;
    turn.start();
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        result.stall = std::max(result.stall, turn.nsecsElapsed() / 1e6);
        turn.restart();
    });
    ticker.start();
    if (web->isGenerating())
        loop.exec();
    result.whole = whole.nsecsElapsed() / 1e6;
    return result;
}
}   // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 2 || arguments.at(1).startsWith(u'-')) {
        out << "usage: bench_web DATA_HOME\n";
        return arguments.contains(QStringLiteral("--help")) ? 0 : 2;
    }
    const QString dataHome = QFileInfo(arguments.at(1)).absoluteFilePath();
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dataHome + QStringLiteral("/config")));
    if (!QDir(dataHome + QStringLiteral("/Nivostat/NivoData/Location1")).exists()) {
        out << "no archive in " << dataHome << "; generating three months...\n";
        out.flush();
        const QString generator =
            QCoreApplication::applicationDirPath() + QStringLiteral("/generate_month_archive");
        if (QProcess::execute(generator,
                              {dataHome, QStringLiteral("--months"), QStringLiteral("3")}) != 0) {
            out << "generation failed\n";
            return 1;
        }
    }

    SettingsStore *settings = SettingsStore::sharedInstance();
    settings->registerStandardDefaults();
    for (const char *key : {"Location1InUse", "Location2InUse", "Location3InUse"})
        settings->setTransient(QStringLiteral("YES"), QString::fromLatin1(key));
    settings->setTransient(dataHome + QStringLiteral("/site"), QStringLiteral("webPath"));

    SystemClock clock;
    BenchHost host;
    Places places;
    for (int location = 0; location < 3; ++location) {
        places.push_back(std::make_unique<NivoDataManager>(location, &clock, &host));
        places.back()->init();
    }
    BenchContent content(places);
    NivoWebGen *web = NivoWebGen::sharedInstance();
    web->setContentSource(&content);

    // The way the pictures were made before: on the main thread, 27 of them at 600 x 300, each
    // reading its span of one day again.
    GraphSamples samples(
        [&places](int k) { return k >= 0 && k < 3 ? places[size_t(k)].get() : nullptr; });
    settings->setTransient(QStringLiteral("1"), QStringLiteral("Scale"));
    QElapsedTimer before;
    before.start();
    qint64 bytes = 0;
    for (int location = 0; location < 3; ++location) {
        for (int selector = SelectorTemperature; selector <= SelectorRH; ++selector) {
            samples.invalidate();
            bytes += WebGraph::webGraphViewDraw(&samples, DataSelector(selector), location).size();
        }
    }
    const double old = before.nsecsElapsed() / 1e6;

    std::vector<Generation> runs;
    for (int k = 0; k < 5; ++k)
        runs.push_back(generateOnce(web));
    const auto median = [&runs](double Generation::*figure) {
        std::vector<double> values;
        for (const Generation &run : runs)
            values.push_back(run.*figure);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const auto row = [](const char *name, double ms, double target) {
        out << "  " << QString::fromLatin1(name).leftJustified(58)
            << (QString::number(ms, 'f', 2) + QStringLiteral(" ms")).rightJustified(11);
        if (target > 0)
            out << "  target <= " << target << " ms (x" << QString::number(ms / target, 'f', 2)
                << " of it)";
        out << "\n";
    };
    out << "web generation, 3 places, 81 pictures 1200x600 (medians of " << runs.size()
        << " runs):\n";
    row("main thread blocked per generation", median(&Generation::blocked), 16);
    row("longest main-thread stall while the files are written", median(&Generation::stall), 16);
    row("whole generation, on the writer thread", median(&Generation::whole), 0);
    row("before: 27 pictures 600x300 on the main thread", old, 0);
    out << "(" << bytes << " bytes of old pictures)\n";
    return 0;
}
