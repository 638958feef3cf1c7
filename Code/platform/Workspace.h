#pragma once
#include <QString>
#include <memory>

// Opens an item the person chose for an alert: a program is started, anything else is opened
// with the application the desktop associates with it. One instance serves the program; tests
// install one that records instead.
class Workspace
{
public:
    enum class Outcome
    {
        Started,     // a program, started with no arguments
        Opened,      // handed to the desktop
        NoDesktop,   // a document, but nobody sees a desktop: not opened
        Failed,
    };

    Workspace() = default;
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;
    virtual ~Workspace() = default;

    static Workspace *sharedWorkspace();
    static Workspace *install(std::unique_ptr<Workspace> workspace);

    virtual Outcome openFile(const QString &path) = 0;
};
