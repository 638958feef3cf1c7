#pragma once
#include "platform/Workspace.h"

#include <QStringList>

// A workspace that opens nothing and records what it was asked to open. install() makes it the
// program's workspace until the test profile ends.
class FakeWorkspace final : public Workspace
{
public:
    static FakeWorkspace *install();

    Outcome openFile(const QString &path) override;

    QStringList opened;
    Outcome answer = Outcome::Opened;
};
