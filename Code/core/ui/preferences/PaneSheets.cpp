/*
 * Opens a message box that is modal to its window and returns at once, without waiting for an
 * answer. The box deletes itself when closed, so the returned pointer is good only until then.
 * WindowMailTestSheet passes a mail test's outcome on to the same function and drops the pointer.
 */
#include "PaneSheets.h"

#include <QMessageBox>
#include <QPushButton>

QMessageBox *PaneSheets::show(QWidget *window, const QString &title, const QString &text,
                              const QString &button)
{
    auto *box = new QMessageBox(window);
    box->setObjectName(QStringLiteral("paneSheet"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(text);
    box->addButton(button, QMessageBox::AcceptRole);
    box->open();
    return box;
}

void WindowMailTestSheet::showMailTestSheet(const QString &title, const QString &text,
                                            const QString &button)
{
    PaneSheets::show(window, title, text, button);
}
