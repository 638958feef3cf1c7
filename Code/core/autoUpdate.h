#pragma once
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// The update check: now and then reads the project's update document, a property list naming
// the newest version ("vers") and its announcement ("versInfo"), and announces a version newer
// than this one, each version once, across restarts too. The read never holds up the program.
class autoUpdate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(autoUpdate)
public:
    static constexpr int runningVersion = 187;
    static constexpr int cyclesBetweenChecks = 30;
    static constexpr int timeLimitMs = 30000;

    explicit autoUpdate(QObject *parent = nullptr);
    ~autoUpdate() override;

    // Starts a check unless checks are off, no address is set, or one is running.
    void checkForUpdate();
    // The address the check reads: the updateURL setting, when it is https (or http to this
    // machine); empty otherwise.
    static QUrl updateAddress();
    // The newest version a document names and its text; false when it names none.
    static bool readDocument(const QByteArray &bytes, int *version, QString *text);

Q_SIGNALS:
    void updateAnnounced(int version, const QString &text);
    void checkFinished();   // after every check that was started, announced or not

private:
    void documentArrived();

    QNetworkAccessManager *network = nullptr;   // child
    QPointer<QNetworkReply> running;
};
