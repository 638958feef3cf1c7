#pragma once
#include "WeatherFetchCycle.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class AprsUpload;
class HttpUpload;
class NivoDataManager;
struct PublishedReading;

// Uploads each measured reading of the chosen place to the weather networks that are switched
// on and set up, and sets them up again as their settings change.
class NetworkWiring final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkWiring)
public:
    using DataManagerLookup = std::function<NivoDataManager *(int index)>;

    explicit NetworkWiring(DataManagerLookup dataManagers, QObject *parent = nullptr);
    ~NetworkWiring() override;

    void start();
    void stop();
    // Lets the uploads under way finish (each within its time limit) and then calls done;
    // false when none is under way and done is not called.
    bool finishBeforeQuit(std::function<void()> done);
    void readingStored(int locationIndex, WeatherFetchCycle::ReadingKind kind);

private:
    struct Upload
    {
        int locationIndex = 0;
        QString key;
        std::function<QUrl(const PublishedReading &)> request;
        std::unique_ptr<HttpUpload> sender;
    };
    void startCwop();
    void settingChanged(const QString &key);
    bool busy() const;
    void uploadIdle();

    DataManagerLookup dataManagers;
    std::vector<Upload> uploads;
    std::unique_ptr<AprsUpload> cwop;
    int cwopLocation = 0;
    QString callSign;
    double latitude = 0;
    double longitude = 0;
    QTimer restartLater;   // several keys written together: one restart
    bool started = false;
    std::function<void()> whenIdle;
};
