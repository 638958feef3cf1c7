#pragma once
#include "WebContentSource.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <memory>

class ProgramTimer;

// Makes the web site from the templates in Nivo_html: the pages with their macro tokens
// replaced, the graph pictures of the day, week and month, the background and the icon,
// written whole into the output folder; then hands over to the upload when it is due. The
// pages' texts are made on the main thread; the pictures are drawn and every file written on a
// thread of the generator's own, one generation at a time.
class NivoWebGen final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NivoWebGen)
public:
    static NivoWebGen *sharedInstance();
    static NivoWebGen *existingInstance();
    static void resetSharedInstance();
    explicit NivoWebGen(QObject *parent = nullptr);
    ~NivoWebGen() override;

    // The content comes from above; null until the program is wired (every answer empty).
    void setContentSource(WebContentSource *source) { content = source; }

    // After a weather cycle (true): generate and upload when due, 2 seconds later; the
    // preferences' preview (false): generate now, upload nothing.
    void checkForWebUpload(bool upload);
    void doWebGenAndUpload();
    // Starts a generation (one asked for while another runs follows it).
    void GenWebPages();
    // Waits for the generation in hand and any that follows it to be written, then finishes
    // them here (the upload starts): for the end of the program and for tests.
    void waitUntilWritten();
    bool isGenerating() const { return running != nullptr; }
    // The text of a template with every token replaced for the page of the location.
    QString replaceTokens(QString text, int location) const;

    static QString templateDir();
    // The file of a graph picture: "temperature1.jpg" for the day, "temperature1-week.jpg".
    static QString pictureName(const QString &graph, int location, WebSpan span);
    // Seconds between two uploads at the upload rate chosen: the pages reload after that.
    static int refreshSeconds();
    static constexpr int upload_frequency_table[8] = {1, 4, 8, 16, 24, 48, 96, 1};
    static constexpr int int_to_bin[3] = {1, 2, 4};

    int uploadSkipCounter() const { return upload_skip_counter; }
    // Before the program ends: a generation still waiting for its timer is made now, and no
    // later one starts.
    void finishPendingBeforeQuit();

Q_SIGNALS:
    // A generation's files are written (or failed, as the log says); isGenerating() says
    // whether one asked for meanwhile is now being made.
    void pagesWritten();

private:
    struct Generation;
    void onWebGenTimer();
    void start(bool upload);
    void createMainPage(Generation &generation);
    void addPage(Generation &generation, const QString &templateName, const QString &destName,
                 int location);
    void finish(const std::shared_ptr<Generation> &generation);

    WebContentSource *content = nullptr;   // not owned
    QStringList keys[3];
    QString statistics;   // of the generation being made
    int upload_skip_counter = 0;
    int journal_location = -1;
    int pendingGenerations = 0;
    bool want_upload = false;
    bool quitting = false;
    std::shared_ptr<Generation> running;
    bool followUp = false;
    bool followUpUploads = false;
    QThreadPool writer;
    ProgramTimer *generationTimer = nullptr;   // child: a generation 2 s after it is asked for
};
