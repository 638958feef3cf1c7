#pragma once
#include "PreferencesPane.h"

#include <QList>
#include <QString>
#include <functional>

// The panes of the preferences window, in their order. A pane is added with one line in
// PreferencesPanes.cpp.
namespace PreferencesPanes {
struct Entry
{
    const char *name;       // the pane's object name ("unitsPane")
    QString title;          // shown in the list
    const char *iconName;   // a freedesktop icon name
    std::function<PreferencesPane *(const PreferencesContext &)> make;
};

QList<Entry> all();
}   // namespace PreferencesPanes
