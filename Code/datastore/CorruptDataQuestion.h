#pragma once
#include "DataStoreHost.h"

#include <QString>

// The question put to the person when a month file turns out empty (location number 1-3).
class CorruptDataQuestion final
{
public:
    CorruptDataQuestion() = delete;

    static QString title();
    static QString text(int locationNumber, int month, int year);
    // With nobody to ask: the problem is logged and the answer is Replace.
    static DataStoreHost::CorruptDataAnswer answerUnasked(int locationNumber, int month, int year);
};
