#pragma once
#include "alerts/CurrentData.h"
#include "datastore/DataSelector.h"

#include <QString>
#include <QVariantMap>
#include <functional>

// What the rule windows need of the running program: the unit texts of the person's units and
// the way a rule's test e-mail and test SMS go out.
struct RuleWindowServices
{
    std::function<QString(DataSelector)> unitsString;
    std::function<QString(DataSelector)> unitsDeltaString;
    // The rule's test e-mail and test text message, sent as location 1 would send them.
    std::function<void(const QVariantMap &rule, const CurrentData &data)> sendTestMessages;
};
