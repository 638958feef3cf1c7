#pragma once
#include "SettingKey.h"

// Every settings key as a typed constant named as the key itself: Keys::Scale is the index
// "Scale", Keys::Location1InUse the bool "Location1InUse". Per-place keys also come as families
// indexed by the place: Keys::LocationInUse.ofIndex(0) is Keys::Location1InUse.
namespace Keys {
#define NIVO_SETTING(keyName, keyKind, keyDefault)                                                 \
    inline constexpr SettingKey<SettingKind::keyKind> keyName{#keyName};
// A rule under a name that is no key does not compile.
#define NIVO_RULE(keyName, keyRule) static_assert(keyName.isValid());
#include "SettingsTable.h"
#undef NIVO_RULE
#undef NIVO_SETTING

template <typename KeyType> using PlaceKeys = SettingKeyFamily<KeyType, 3>;

// The place's keys.
inline constexpr PlaceKeys<StringKey> Location{{Location1, Location2, Location3}};
inline constexpr PlaceKeys<StringKey> LocationSearch{
    {Location1search, Location2search, Location3search}};
inline constexpr PlaceKeys<BoolKey> LocationInUse{{Location1InUse, Location2InUse, Location3InUse}};
// The source address and decoder of the primary, second and third decoder.
inline constexpr PlaceKeys<StringKey> LocationURL{{Location1_URL, Location2_URL, Location3_URL}};
inline constexpr PlaceKeys<StringKey> LocationURL2{
    {Location1_URL2, Location2_URL2, Location3_URL2}};
inline constexpr PlaceKeys<StringKey> LocationURL3{
    {Location1_URL3, Location2_URL3, Location3_URL3}};
inline constexpr PlaceKeys<StringKey> LocationDecoderName{
    {Location1decoderName, Location2decoderName, Location3decoderName}};
inline constexpr PlaceKeys<StringKey> LocationDecoderName2{
    {Location1decoderName2, Location2decoderName2, Location3decoderName2}};
inline constexpr PlaceKeys<StringKey> LocationDecoderName3{
    {Location1decoderName3, Location2decoderName3, Location3decoderName3}};
// The address and decoder of the primary, second and third source, in that order.
struct SourceKeys
{
    PlaceKeys<StringKey> address;
    PlaceKeys<StringKey> decoder;
};
inline constexpr SourceKeys LocationSources[3] = {{LocationURL, LocationDecoderName},
                                                  {LocationURL2, LocationDecoderName2},
                                                  {LocationURL3, LocationDecoderName3}};
// The place's line colour.
inline constexpr PlaceKeys<FloatKey> LocationColourRed{
    {Location1ColourRed, Location2ColourRed, Location3ColourRed}};
inline constexpr PlaceKeys<FloatKey> LocationColourGreen{
    {Location1ColourGreen, Location2ColourGreen, Location3ColourGreen}};
inline constexpr PlaceKeys<FloatKey> LocationColourBlue{
    {Location1ColourBlue, Location2ColourBlue, Location3ColourBlue}};
inline constexpr PlaceKeys<ColourKeys> LocationColour{
    {{Location1ColourRed, Location1ColourGreen, Location1ColourBlue},
     {Location2ColourRed, Location2ColourGreen, Location2ColourBlue},
     {Location3ColourRed, Location3ColourGreen, Location3ColourBlue}}};
inline constexpr PlaceKeys<BoolKey> showGraph{{showGraph1, showGraph2, showGraph3}};
inline constexpr PlaceKeys<StringKey> wpLocNotes{{wpLoc1Notes, wpLoc2Notes, wpLoc3Notes}};
inline constexpr PlaceKeys<BoolKey> imageryOn{{imageryOn1, imageryOn2, imageryOn3}};
inline constexpr PlaceKeys<StringKey> imageryURL{{imageryURL1, imageryURL2, imageryURL3}};
inline constexpr PlaceKeys<IndexKey> imageryUpdateMenu{
    {imageryUpdateMenu1, imageryUpdateMenu2, imageryUpdateMenu3}};

inline constexpr ColourKeys backgroundColour{backgroundColourRed, backgroundColourGreen,
                                             backgroundColourBlue};
inline constexpr ColourKeys missingDataColour{missingDataColourRed, missingDataColourGreen,
                                              missingDataColourBlue};
inline constexpr ColourKeys dockTextColour{dockTextRed, dockTextGreen, dockTextBlue};

// The keys of one of the ice, rain and clear-sky alerts.
struct AlertKeys
{
    IndexKey locationMenu;
    BoolKey email;
    BoolKey sms;
    BoolKey launch;
    StringKey launchPath;
};
inline constexpr AlertKeys iceAlertKeys{iceAlertLocationMenu, iceAlertEmail, iceAlertSMS,
                                        iceAlertLaunch, iceAlertLaunchPath};
inline constexpr AlertKeys rainAlertKeys{rainAlertLocationMenu, rainAlertEmail, rainAlertSMS,
                                         rainAlertLaunch, rainAlertLaunchPath};
inline constexpr AlertKeys skyAlertKeys{skyAlertLocationMenu, skyAlertEmail, skyAlertSMS,
                                        skyAlertLaunch, skyAlertLaunchPath};

// The two e-mail addresses, 1 and 2.
inline constexpr SettingKeyFamily<StringKey, 2> Email{{Email1, Email2}};
// The five window-position sets, 1-5.
inline constexpr SettingKeyFamily<DictionaryKey, 5> windowPositions{
    {windowPositions1, windowPositions2, windowPositions3, windowPositions4, windowPositions5}};
}   // namespace Keys
