#pragma once
#include "SettingKey.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// The checks a setting's value passes before it is stored, shared by the preferences and the
// command line. Each check gives a message for the person (shown beside the field, or printed),
// or an empty text when the program can use the value.
namespace SettingValidation {
// One address or nothing; no line breaks, no lists.
QString emailAddress(const QString &text);
// Digits, with spaces, dashes, brackets and a leading "+"; or nothing.
QString telephoneNumber(const QString &text);
// An address with one of the schemes (lower case), a host, and no login in it.
QString url(const QString &text, const QStringList &schemes, bool mayBeEmpty = true);
// A folder that exists and can be written, or can be made under one that can.
QString folder(const QString &text);
// An existing file (with one of the suffixes, when given), or nothing.
QString existingFile(const QString &text, const QStringList &suffixes = {});
// A device under /dev, or nothing.
QString devicePath(const QString &text);
// Anything on one line.
QString oneLine(const QString &text);
// A number from minimum to maximum (a whole one when whole is set).
QString number(const QString &text, double minimum, double maximum, bool whole);
// One of the given words (any case), or nothing.
QString oneOf(const QString &text, const QStringList &words);

// The rule attached to a key in the settings table (SettingsTable.h).
struct Rule
{
    enum class Check
    {
        Any,
        OneLine,
        Email,
        Telephone,
        Url,
        Folder,
        File,
        Device,
        Range,
        Choice
    };
    Check check = Check::Any;
    QStringList words;   // the schemes of an address, the suffixes of a file, the choices
    double minimum = 0;
    double maximum = 0;
};
Rule ruleOf(AnySettingKey key);

// The text as a value of the key: read by the key's kind ("YES"/"NO", 1/0, true/false for a
// bool; a whole number for an index; a number for a float) and held to its rule. False with
// the message when the text is not a value of the key.
bool parse(AnySettingKey key, const QString &text, QVariant *value, QString *message);
// The message for a text typed for the key, or an empty text.
QString check(AnySettingKey key, const QString &text);
}   // namespace SettingValidation
