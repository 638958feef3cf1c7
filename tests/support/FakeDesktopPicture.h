#pragma once
#include "platform/DesktopPicture.h"

#include <QStringList>

// Records the pictures it is asked to show instead of changing a desktop.
class FakeDesktopPicture final : public DesktopPicture
{
public:
    explicit FakeDesktopPicture(QStringList *record) : shown(record) {}

    bool setPicture(const QString &path, QString *) override
    {
        shown->append(path);
        return true;
    }

private:
    QStringList *shown;   // not owned
};
