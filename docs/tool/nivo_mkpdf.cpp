// Turns one Markdown document into a PDF at build time, with the program's own toolkit:
//   nivo_mkpdf SOURCE.md OUT.pdf TITLE
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <cstdio>

int main(int argc, char *argv[])
{
    // Fonts need a platform; none of its windows are used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        std::printf("usage: nivo_mkpdf SOURCE.md OUT.pdf TITLE\n"
                    "Typesets the Markdown document SOURCE.md as the A4 PDF OUT.pdf.\n");
        return 0;
    }
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].startsWith(u'-')) {
            std::fprintf(stderr, "nivo_mkpdf: unknown option %s\n", qPrintable(arguments[i]));
            return 2;
        }
    }
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: nivo_mkpdf SOURCE.md OUT.pdf TITLE\n");
        return 2;
    }
    QFile source(arguments[1]);
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "nivo_mkpdf: cannot read %s\n", qPrintable(arguments[1]));
        return 1;
    }
    QTextDocument document;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(10.5);
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setMarkdown(QString::fromUtf8(source.readAll()));
    document.setMetaInformation(QTextDocument::DocumentTitle, arguments[3]);

    // Written beside the target and renamed, so a failed run leaves no half document.
    const QString temporary = arguments[2] + QStringLiteral(".part");
    {
        QPdfWriter writer(temporary);
        writer.setTitle(arguments[3]);
        writer.setCreator(QStringLiteral("Nivostat"));
        // No margins of the writer's own: printing a document adds 2 cm all round.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        document.print(&writer);
    }
    QFile::remove(arguments[2]);
    if (QFile(temporary).size() == 0 || !QFile::rename(temporary, arguments[2])) {
        std::fprintf(stderr, "nivo_mkpdf: cannot write %s\n", qPrintable(arguments[2]));
        QFile::remove(temporary);
        return 1;
    }
    return 0;
}
