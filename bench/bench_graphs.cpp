// Times the graphs over a realistic archive: one graph of the three places over the longest
// span, all nine windows after a cycle, one web picture; beside the time to read the same
// samples from the cache.
//
// Usage: bench_graphs DATA_HOME [PICTURE.png]   (an archive is generated there when it holds
// none; the picture is the one graph, to compare by eye)

#include "BenchArguments.h"
#include "BenchHost.h"
#include "base/SystemClock.h"
#include "datastore/DataStoreHost.h"
#include "datastore/NivoDataManager.h"
#include "presentation/GraphControl.h"
#include "presentation/GraphSamples.h"
#include "presentation/NivoGraph.h"
#include "presentation/WebGraph.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <memory>

namespace {
// Shared by all of main; as a static object it writes out what is left in its buffer when the
// program exits.
QTextStream out(stdout);

// The best of several runs, in milliseconds (the machine may be shared).
double bestOf(int runs, const std::function<void()> &work)
{
    // Starts above any real time so that the first run replaces it; with no runs at all, 1e9 would
    // be returned.
    double best = 1e9;
    for (int k = 0; k < runs; ++k) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}
}   // namespace

// Sets up three places, one sample source over them and one control, which the graphs share, then
// times each kind of drawing and prints it against the plain cache read. The targets are only
// printed: the exit code is 1 when the archive cannot be generated and 0 at the end, whatever the
// times were.
int main(int argc, char *argv[])
{
    // Qt picks its platform plugin while the application object is constructed, so this has to
    // come first; the bench then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    BenchArguments command(QStringLiteral("Times the graphs' drawing over three months of "
                                          "history in DATA_HOME (made first when missing); "
                                          "OUT.png keeps the widest picture."),
                           {QStringLiteral("DATA_HOME"), QStringLiteral("[OUT.png]")});
    const QStringList arguments = command.parse(app, 1, 2);
    const QString dataHome = QFileInfo(arguments.at(0)).absoluteFilePath();
    // Set before the settings store and the places are created, and inherited by the generator.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dataHome + QStringLiteral("/cache")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dataHome + QStringLiteral("/config")));
    // Only the first place's folder is looked for; an archive that is already there is used as it
    // stands, whatever months it holds.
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
    // One pair of keys for each of the three places made below: the place in use and its graph
    // shown.
    for (const char *key : {"Location1InUse", "Location2InUse", "Location3InUse", "showGraph1",
                            "showGraph2", "showGraph3"})
        settings->setTransient(QStringLiteral("YES"), QString::fromLatin1(key));
    settings->setTransient(QStringLiteral("50"), QStringLiteral("Scale"));

    // The places keep company with pointers to the clock and the host, so both are declared first
    // and destroyed last.
    SystemClock clock;
    BenchHost host;
    std::vector<std::unique_ptr<NivoDataManager>> places;
    for (int location = 0; location < 3; ++location) {
        // Each manager lives on the heap, so its address stays the same while the vector grows.
        places.push_back(std::make_unique<NivoDataManager>(location, &clock, &host));
        places.back()->init();
    }
    // Looks the place up by number at each call and answers null outside 0 to 2. It refers to the
    // vector, which must outlive the samples object.
    GraphSamples samples(
        [&places](int k) { return k >= 0 && k < 3 ? places[size_t(k)].get() : nullptr; });
    GraphControl control(&samples);
    // This is the last index, not the count: a length of 99 means indices 0 to 99, or 100 slots,
    // hence the + 1 below and the <= in the loop.
    const unsigned length = control.get_display_length();
    out << "span: " << length + 1 << " slots a place, 3 places\n";

    // The floor: the same samples read from the caches and nothing else.
    double checksum = 0;
    // Slots without a sample come back empty and are skipped. The sum is printed at the end so
    // that the reads cannot be optimised away.
    const double read = bestOf(20, [&] {
        for (const auto &place : places)
            for (unsigned index = 0; index <= length; ++index)
                if (const std::optional<WeatherSample> sample =
                        place->sampleCache()->readByIndex(int(index)))
                    checksum += sample->temperature_C;
    });

    NivoGraph graph;
    graph.initWithController(&samples, &control, SelectorTemperature, NivoGraph::onScreen);
    graph.set_display_length();
    QImage wide(1200, 400, QImage::Format_RGB32);
    // The image is cleared on each call, since a new QImage has undefined content and a used one
    // still shows the last drawing. The painter ends with the lambda, so the image is finished on
    // return. Both steps count in the times.
    const auto drawInto = [](NivoGraph &g, QImage &image) {
        image.fill(Qt::white);
        QPainter painter(&image);
        g.draw(&painter, QSizeF(image.size()));
    };
    // After new data: the samples of the span are read again for the first graph drawn.
    const double oneFresh = bestOf(20, [&] {
        samples.invalidate();
        drawInto(graph, wide);
    });
    // Nothing is invalidated here, so the samples from the runs before serve again; with 4 ms
    // fresh and 3 ms here, reading them would account for about 1 ms.
    const double oneAgain = bestOf(20, [&] { drawInto(graph, wide); });
    // Saved before the line width is changed further down, so the picture shows the lines as they
    // were timed above.
    if (arguments.size() > 1)
        wide.save(arguments.at(1));

    std::vector<std::unique_ptr<NivoGraph>> nine;
    std::vector<QImage> windows;
    // Steps through the selectors as integers, so it relies on their values being consecutive
    // between these two.
    for (int selector = SelectorTemperature; selector <= SelectorRH; ++selector) {
        nine.push_back(std::make_unique<NivoGraph>());
        nine.back()->initWithController(&samples, &control, DataSelector(selector),
                                        NivoGraph::onScreen);
        nine.back()->set_display_length();
        windows.emplace_back(QSize(480, 220), QImage::Format_RGB32);
    }
    // One invalidation for nine drawings: the first graph pays for reading the samples and the
    // others share them, as after a cycle.
    const double allNine = bestOf(10, [&] {
        samples.invalidate();
        for (size_t k = 0; k < nine.size(); ++k)
            drawInto(*nine[k], windows[k]);
    });

    // The web picture is made from the samples alone, without the control, and the time includes
    // the JPEG encoding. Its size goes into the checksum so that the result is used.
    const double web = bestOf(10, [&] {
        samples.invalidate();
        const QByteArray jpeg = WebGraph::webGraphViewDraw(&samples, SelectorTemperature, 0);
        checksum += double(jpeg.size());
    });

    // Where the time goes: lines one point wide take the painter's fast path for thin lines.
    settings->setTransient(QStringLiteral("1.0"), QStringLiteral("graphLineWidth"));
    const double oneThin = bestOf(20, [&] { drawInto(graph, wide); });

    // A target of 0 means none and leaves that part out. With a floor of 2 ms, a time of 4 ms and
    // a target of 5 ms, the row shows x2.0 and x0.80 of it.
    const auto row = [&](const char *name, double ms, double target) {
        out << "  " << QString::fromLatin1(name).leftJustified(44)
            << (QString::number(ms, 'f', 2) + QStringLiteral(" ms")).rightJustified(10) << "  x"
            << QString::number(ms / read, 'f', 1).leftJustified(7);
        if (target > 0)
            out << " target <= " << target << " ms (x" << QString::number(ms / target, 'f', 2)
                << " of it)";
        out << "\n";
    };
    out << "\ngraphs (best time / ratio to the cache read):\n";
    row("cache read of the span, 3 places (floor)", read, 0);
    row("one graph 1200x400, after new data", oneFresh, 5);
    row("one graph 1200x400, samples already read", oneAgain, 0);
    row("the same, lines 1 point wide", oneThin, 0);
    row("nine windows 480x220 after a cycle", allNine, 50);
    row("web picture 600x300 (JPEG), after new data", web, 15);
    out << "(checksum " << checksum << ")\n";
    return 0;
}
