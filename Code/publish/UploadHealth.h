#pragma once
#include <QString>

// The log lines of one weather network's uploads: each cause of failure once, however many
// readings it hits, and the recovery once.
class UploadHealth final
{
public:
    explicit UploadHealth(QString serviceName) : service(std::move(serviceName)) {}

    void failed(const QString &cause);
    void worked();
    const QString &name() const { return service; }

private:
    QString service;
    QString lastCause;
    bool everWorked = false;
};
