#pragma once
#include <QStringList>

// "nivostat password smtp|ftp": reads a password from standard input (without echo on a
// terminal) and puts it in the secret store, where the mail sender and the web upload find it.
namespace PasswordCommand {
int run(const QStringList &arguments);
}
