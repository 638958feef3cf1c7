#pragma once
#include "PreferencesPane.h"

// Stands for a pane whose controls are not part of the program yet.
class PlaceholderPane final : public PreferencesPane
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlaceholderPane)
public:
    PlaceholderPane(const PreferencesContext &context, const QString &text);
};
