#pragma once
#include "notify/MailTestSheet.h"

#include <QString>

class QMessageBox;
class QWidget;

// The sheets the panes show on the preferences window: a message with one button, modal to
// the window only, that does not hold up the program while it is open.
namespace PaneSheets {
QMessageBox *show(QWidget *window, const QString &title, const QString &text,
                  const QString &button = QStringLiteral("OK"));
}   // namespace PaneSheets

// The outcome of a test mail, as a sheet on the window.
class WindowMailTestSheet final : public MailTestSheet
{
public:
    explicit WindowMailTestSheet(QWidget *onWindow) : window(onWindow) {}
    void showMailTestSheet(const QString &title, const QString &text,
                           const QString &button) override;

private:
    QWidget *window = nullptr;   // not owned
};
