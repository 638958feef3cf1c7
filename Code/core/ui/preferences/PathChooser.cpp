/*
 * Joins a checked path field and a button that opens a file or folder dialog. A chosen path goes
 * through choose(), which puts it in the field and commits it, so it passes the same way as a
 * typed one.
 */
#include "PathChooser.h"
#include "base/NivoPaths.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

PathChooser::PathChooser(const QString &key, FieldChecks::Check check, Kind kind, QWidget *parent)
    : QWidget(parent), chooserKind(kind)
{
    pathField = new CheckedField(key, std::move(check), this);
    button = new QPushButton(tr("Choose\u2026"), this);
    button->setObjectName(key + QStringLiteral("Button"));
    // Keeps Return in a dialog from pressing this button when the user only meant to finish the
    // path.
    button->setAutoDefault(false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pathField, 1);
    layout->addWidget(button, 0, Qt::AlignTop);
    setFocusProxy(pathField);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(button, &QPushButton::clicked, this, &PathChooser::openChooser);
}

void PathChooser::setChooserName(const QString &name)
{
    button->setToolTip(name);
    button->setAccessibleName(name);
}

void PathChooser::choose(const QString &path)
{
    // A cancelled dialog returns an empty path, which must leave the field and the setting as they
    // are.
    if (path.isEmpty())
        return;
    pathField->lineEdit()->setText(path);
    // Setting the text from code does not emit editingFinished, so the commit has to be explicit.
    pathField->commit();
}

void PathChooser::openChooser()
{
    const QString start = NivoPaths::expandTilde(pathField->lineEdit()->text());
    // The name given to setChooserName() lives in the tool tip and doubles as the dialog's title.
    const QString title = button->toolTip().isEmpty() ? tr("Choose") : button->toolTip();
    choose(chooserKind == Kind::Folder
               ? QFileDialog::getExistingDirectory(window(), title, start)
               : QFileDialog::getOpenFileName(window(), title, start, nameFilter));
}
