#pragma once
#include <QString>

// The window that shows the outcome of the preferences' test mail.
class MailTestSheet
{
public:
    virtual void showMailTestSheet(const QString &title, const QString &text,
                                   const QString &button) = 0;

protected:
    ~MailTestSheet() = default;
};
