#pragma once
#include <QStringList>

// "nivostat doctor [--online]": checks a profile and the machine and says in plain words what is
// wrong; 0 when all is well, 1 when something needs the user, 2 for a bad argument.
namespace DoctorCommand {
extern const char *const usage;
extern const char *const summary;
int run(const QStringList &arguments);
}   // namespace DoctorCommand
