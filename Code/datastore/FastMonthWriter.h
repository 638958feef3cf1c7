#pragma once
#include "MonthDictionary.h"

#include <QByteArray>

// Writes a month in the standard XML property-list form straight from its values, with no
// property-list tree built: the counterpart of FastMonthReader. The bytes are the ones libplist
// writes for the same month (indentation, key order, number and data layout), with one
// exception: a negative zero is written "-0.0", where libplist writes "0.0" and so loses its
// sign. Values of types it does not know, and texts or keys holding a NUL character, make it
// give up (false); the caller then writes the month through libplist.
class FastMonthWriter final
{
public:
    FastMonthWriter() = delete;

    static bool toXml(const MonthDictionary &month, QByteArray *xml);
};
