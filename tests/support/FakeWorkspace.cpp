/*
 * Records each path and returns the preset answer; install hands ownership to Workspace and
 * returns a plain pointer.
 */
#include "FakeWorkspace.h"

FakeWorkspace *FakeWorkspace::install()
{
    auto fake = std::make_unique<FakeWorkspace>();
    FakeWorkspace *installed = fake.get();
    Workspace::install(std::move(fake));
    return installed;
}

Workspace::Outcome FakeWorkspace::openFile(const QString &path)
{
    opened.append(path);
    return answer;
}
