#pragma once
#include "datastore/DataSelector.h"

#include <QMap>
#include <QRect>
#include <QString>
#include <optional>

// The frames of the nine graph windows in five sets the person saves and a first-run set.
// A set is a settings group (windowPositions1 ... 5, factoryWindowPositions) with one readable
// "x y w h" text per window (tempWinPos ...).
namespace WindowPositions {

using Frames = QMap<DataSelector, QRect>;

QString frameKey(DataSelector selector);   // tempWinPos ... RHWinPos; empty for others
QString frameString(const QRect &frame);
std::optional<QRect> parseFrame(const QString &text);
// The group of a set: 1-5 the person's sets, 0 the first-run set; empty for other tags.
QString setName(int tag);
constexpr int factorySet = 0;

bool hasSet(int tag);
void storeSet(int tag, const Frames &frames);
// The frames a set holds (a window without a readable frame is left out).
Frames readSet(int tag);
// On first run: the frames as laid out become the first-run set and each of the five sets.
bool checkIfNeedSaveDefaultWindowSet(const Frames &frames);

}   // namespace WindowPositions
