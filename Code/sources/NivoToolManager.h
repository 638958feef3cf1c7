#pragma once
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class DecoderIdentityScan;

// The registry of decoders: the identity scan of the decoder folder, the lookup of a decoder
// by name, the location lookup through every decoder, and the restart script ("kicker").
class NivoToolManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NivoToolManager)
public:
    static constexpr int toolManagerVersion = 103;
    static constexpr int defaultIdentityMilliseconds = 10000;
    static constexpr int defaultLookupMilliseconds = 60000;

    // The first call, when no scan was started, scans the decoder folder and returns once it is
    // done (the event loop keeps running meanwhile, user input excluded).
    static NivoToolManager *sharedInstance();
    static void resetSharedInstance();
    // The shared instance when it exists, without scanning (nullptr before the first use).
    static NivoToolManager *existingInstance();
    // The shared instance, created without a scan when there is none: start-up starts the scan
    // itself and goes on when it has finished, so that nothing waits on the main thread.
    static NivoToolManager *unscannedInstance();
    explicit NivoToolManager(QObject *parent = nullptr);
    ~NivoToolManager() override;

    // Test seams: the time limits of an identity query and of one decoder's lookup.
    static void setIdentityMilliseconds(int milliseconds);
    static void setLookupMilliseconds(int milliseconds);

    // Starts the identity queries of the decoder folder side by side, each within its time
    // limit; scanFinished follows once all have ended (before this returns when there is
    // nothing to ask).
    void startScan();
    // Ends a running scan at once, registering nothing more; scanFinished follows.
    void stopScan();
    bool isScanning() const { return scanning; }
    // startScan and the wait for its end.
    void scanDecoderFolder();
    QString getToolPath(const QString &name) const;   // empty when no decoder has the name
    int getNumberOfDecoders() const { return int(toolsArray.size()); }
    const QList<QVariantMap> &registeredDecoders() const { return toolsArray; }

    static QString removeNewlines(const QString &text);
    static bool decode_int(const QString &output, const QString &key, int *int_return);
    static bool decode_float(const QString &output, const QString &key, float *float_return);
    static bool decode_string(const QString &output, const QString &key, QString *string_return);

    // Registers the decoder when its identity output (raw) names it and speaks protocol 1.
    void decode_version(const QString &output, const QString &fileName);
    void addtoValidToolsList(const QString &path, const QString &name, const QString &version,
                             const QString &author, const QString &comment);

    // Asks every decoder, in registry order, for the places matching the search text. Returns
    // when all have answered or run out of time; the event loop keeps running meanwhile, user
    // input excluded. A lookup asked for while one runs returns no rows.
    QList<QVariantMap> getLocationLookup(const QString &searchText);
    void get_lookup_result(const QString &searchText, int tool_id, QList<QVariantMap> *result);
    void decodeLocationResult(QList<QVariantMap> *result, const QString &output, int decoder_ref);
    bool isLookupRunning() const { return lookupRunning; }

    // The restart script, when the kicker setting is on; started once per run.
    void launchKicker();
    void quitKicker();
    bool isKickerRunning() const;
    qint64 kickerProcessId() const;

Q_SIGNALS:
    void scanFinished();
    void incrementLocationLookupIndicator();   // once per decoder asked
    void finishLocationLookupIndicator();      // after the last one

private:
    void finishScan();
    void decodeNormalisedLocationResult(QList<QVariantMap> *result, const QString &normalised,
                                        int decoder_ref);
    QString readLookupFile(const QString &path) const;

    std::unique_ptr<QProcess> kickerTask;
    std::unique_ptr<DecoderIdentityScan> identityScan;
    QList<QVariantMap> toolsArray;
    QString extToolPath;
    QStringList dirContent;
    bool scanning = false;
    bool lookupRunning = false;
};
