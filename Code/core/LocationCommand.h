#pragma once
#include <QStringList>

// "nivostat location find TEXT" looks a place up through every decoder and prints the candidates,
// numbered, keeping them for the next set; "nivostat location set N --primary K ..." makes place N
// the candidates K of that list, as the Locations pane would, on a profile no Nivostat is running
// on.
class LocationCommand final
{
public:
    static const char *const usage;
    static const char *const summary;
    static int run(const QStringList &arguments);

    // Where find keeps the candidates for set.
    static QString candidatesPath();
};
