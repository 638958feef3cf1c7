#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class WebContentSource;

// Makes the web site from the templates in Nivo_html: the pages with their macro tokens
// replaced, the graph pictures and the background, written whole into the output folder; then
// hands over to the upload when it is due.
class NivoWebGen final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NivoWebGen)
public:
    static NivoWebGen *sharedInstance();
    static NivoWebGen *existingInstance();
    static void resetSharedInstance();
    explicit NivoWebGen(QObject *parent = nullptr);

    // The content comes from above; null until the program is wired (every answer empty).
    void setContentSource(WebContentSource *source) { content = source; }

    // After a weather cycle (true): generate and upload when due, 2 seconds later; the
    // preferences' preview (false): generate now, upload nothing.
    void checkForWebUpload(bool upload);
    void doWebGenAndUpload();
    void GenWebPages();
    void createMainPage();
    void createGraphics();
    void copyToTemp(const QString &templateName, const QString &destName, bool replace,
                    int location);
    void copyToTempBinary(const QString &name);
    void copyCustomBGToTempBinary(const QString &name);
    // The file at source into the web folder as name; a log line when it cannot be read.
    void copyFileToTemp(const QString &source, const QString &name);
    bool saveFile(const QByteArray &data, const QString &name);
    // The text of a template with every token replaced for the page of the location.
    QString replaceTokens(QString text, int location) const;

    static QString templateDir();
    static constexpr int upload_frequency_table[8] = {1, 4, 8, 16, 24, 48, 96, 1};
    static constexpr int int_to_bin[3] = {1, 2, 4};

    int uploadSkipCounter() const { return upload_skip_counter; }
    // Before the program ends: a generation still waiting for its timer is made now, and no
    // later one starts.
    void finishPendingBeforeQuit();

private:
    void onWebGenTimer();

    WebContentSource *content = nullptr;   // not owned
    QStringList keys[3];
    int upload_skip_counter = 0;
    int journal_location = -1;
    int pendingGenerations = 0;
    bool want_upload = false;
    bool quitting = false;
};
