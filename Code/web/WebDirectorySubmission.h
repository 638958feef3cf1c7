#pragma once
#include <QString>

// Asks for the published pages to be listed in the directory of users' weather pages: the
// address and the notes go by e-mail to the listing service.
namespace WebDirectorySubmission {
struct Outcome
{
    bool sent = false;
    QString title;   // of the alert that reports it
    QString message;
};

// Addresses of 7 characters or fewer (no more than a bare "http://") are refused unsent.
Outcome webDirectoryOK(const QString &url, const QString &notes);
}   // namespace WebDirectorySubmission
