#pragma once
#include "web/FTPPasswordProvider.h"
#include "web/WebContentSource.h"

#include <QObject>
#include <functional>
#include <memory>

class NivoDataManager;

// The web pages' view of the program: key strings from the places, the graph pictures, the
// statistics and journal, the status bar and the FTP password. The owner hands in the places'
// stores and the status bar, and calls cycleFinished at the end of each weather cycle.
class WebContentAdapter final : public QObject, public WebContentSource, public FTPPasswordProvider
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebContentAdapter)
public:
    using PlaceStore = std::function<NivoDataManager *(int locationIndex)>;
    using StatusText = std::function<void(const QString &text)>;

    WebContentAdapter(PlaceStore store, StatusText status, QObject *parent = nullptr);
    ~WebContentAdapter() override;

    QStringList keyStrings(int locationIndex) override;
    std::unique_ptr<WebPictures> graphPictures() override;
    QString statisticsText() override;
    QString statisticsHTML() override;
    QString journalHTML(int locationIndex) override;
    void setStatusBarText(const QString &text) override;
    void setGeneratingPages(bool generating) override;

    bool readPassword(QString *password, QString *error) override;

    // A generation still due is made now; a running upload may finish, within its time limit.
    // False when nothing runs (done is not called), else done is called when it has ended.
    bool finishBeforeQuit(std::function<void()> done);
    // The pages are made and uploaded when they are due.
    void cycleFinished();

private:
    PlaceStore store;
    StatusText status;
};
