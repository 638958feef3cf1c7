#pragma once
#include <QString>

// Log entries the preferences switch on and off: the modem's dialogue (SMS log) and the web
// uploads (FTP log).
void logSMSEntry(const QString &text);
void logWebEntry(const QString &text);
