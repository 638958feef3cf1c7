#pragma once
#include <QString>
#include <QVariantList>

// The texts of one alert message, kept as data (a row beside each kind): each one a key of the
// localization table whose %@ places the kind's AlertMessage fills in.
struct AlertText
{
    const char *subject;
    const char *body;
    const char *bodyFahrenheit;   // the body for a person reading degrees F, else null
    const char *mailSent;         // the log lines of the mail's outcome (the address last)
    const char *mailFailed;
    const char *sms;      // the text message
    const char *smsLog;   // its log line (the number last)
};

// What an alert sends when it fires: one of the texts and what goes into its %@ places.
struct AlertMessage
{
    const AlertText *text = nullptr;
    QVariantList body;
    QVariantList subject;   // empty: the subject has no places
    QVariantList log;       // before the address or the number
    QVariantList sms;
    bool fahrenheit = false;   // the body in degrees F
};
