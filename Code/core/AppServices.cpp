/*
 * The returned pointers are dropped on purpose: the first sharedInstance() call is what makes a
 * service, so the order of these lines is the order of creation.
 */
#include "AppServices.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/TimeBaseManager.h"
#include "datastore/WeatherAlgorithms.h"
#include "notify/MailManager.h"
#include "settings/SettingsStore.h"
#include "sources/ToolManagerDataLookup.h"

void AppServices::create()
{
    SettingsStore::sharedInstance()->registerStandardDefaults();
    Localization::sharedInstance();
    LogManager::sharedInstance();
    TimeBaseManager::sharedInstance();
    WeatherAlgorithms::sharedInstance();
    MailManager::sharedInstance();
    ToolManagerDataLookup::sharedInstance();
}
