// Draws the program's SVG icon as PNG files of the given sizes at build time:
//   nivo_mkicon ICON.svg OUT_DIR SIZE...   writes OUT_DIR/SIZExSIZE.png
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

// Checks the arguments, loads the drawing once and renders it anew for each size, so small icons
// are not scaled down from large ones. Exit code 2 stands for wrong arguments, 1 for a file or
// directory that failed.
int main(int argc, char *argv[])
{
    // Has to be set before the application object picks its platform; offscreen needs no display
    // on the build machine.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool help =
        arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"));
    if (help) {
        std::printf("usage: nivo_mkicon ICON.svg OUT_DIR SIZE...\n"
                    "Renders ICON.svg as OUT_DIR/SIZExSIZE.png at each size.\n");
        return 0;
    }
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // This also catches a negative size or a path that begins with a dash.
        if (arguments[i].startsWith(u'-')) {
            std::fprintf(stderr, "nivo_mkicon: unknown option %s\n", qPrintable(arguments[i]));
            return 2;
        }
    }
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: nivo_mkicon ICON.svg OUT_DIR SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(arguments[1]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "nivo_mkicon: cannot read %s\n", qPrintable(arguments[1]));
        return 1;
    }
    // Makes missing parent directories too, and succeeds when the directory already exists.
    if (!QDir().mkpath(arguments[2])) {
        std::fprintf(stderr, "nivo_mkicon: cannot make %s\n", qPrintable(arguments[2]));
        return 1;
    }
    for (qsizetype i = 3; i < arguments.size(); ++i) {
        bool ok = false;
        const int size = arguments[i].toInt(&ok);
        // Sizes are checked as their turn comes, so a bad one leaves the icons before it written.
        if (!ok || size < 1 || size > 4096) {
            std::fprintf(stderr, "nivo_mkicon: '%s' is not a size\n", qPrintable(arguments[i]));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels; whatever the drawing leaves uncovered must be
        // transparent.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        // Both %2 markers take the same size, so 48 gives 48x48.png.
        const QString out = QStringLiteral("%1/%2x%2.png").arg(arguments[2]).arg(size);
        if (!image.save(out)) {
            std::fprintf(stderr, "nivo_mkicon: cannot write %s\n", qPrintable(out));
            return 1;
        }
    }
    return 0;
}
