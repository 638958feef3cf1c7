#pragma once
#include <QString>

// Where the upload finds the server password (the user's secret store), implemented above.
class FTPPasswordProvider
{
public:
    virtual ~FTPPasswordProvider() = default;
    // False with a reason when there is no password.
    virtual bool readPassword(QString *password, QString *error) = 0;
};
