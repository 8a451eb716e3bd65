/*
 * Checks how settings are derived from a user's custom properties and from the stored defaults,
 * and how the sound and auto-lock choices are read from their stored texts. The properties are
 * texts under short keys, while zoom buttons, sound and auto-lock come from the defaults, which
 * the tests fill through the fixture. A text that is not recognised ends in a fallback value or in
 * no value, depending on the lookup, so near misses are listed beside the accepted spellings.
 */
#include "../Platform/AppLanguageFixture.hpp"
#include "Models/Settings.hpp"
#include "Models/User.hpp"
#include "Platform/Localization.hpp"

#include "AppTexts.hpp"

#include <gtest/gtest.h>

using namespace fleet;

using SettingsTest = AppLanguageTest;

TEST_F(SettingsTest, DerivedFromTheUsersProperties)
{
    User user(7);
    user.name = "ann";
    Settings plain = Settings::fromUser(user, {});
    EXPECT_EQ(plain.id, 7);
    EXPECT_EQ(plain.name, "ann");
    EXPECT_EQ(plain.email, "Here will be an email");
    EXPECT_EQ(plain.mapLayer, MapLayerType::nexolt);
    EXPECT_TRUE(plain.isUnitIcons);
    EXPECT_TRUE(plain.isUnitNames);
    EXPECT_FALSE(plain.isTrafficJams);
    EXPECT_FALSE(plain.isGroupUnits);
    EXPECT_TRUE(plain.isShowDirection);
    EXPECT_FALSE(plain.isZoomButtons);
    EXPECT_EQ(plain.ringtone, Ringtone::arpeggio);

    struct Case {
        const char* value;
        bool isUnitIcons;
    };
    // A missing property leaves unit icons on, as checked above, but a present one has to read as
    // a number other than 0. So "7" is on, while "yes" and the empty text are off.
    for (const Case& c : {Case{"7", true}, Case{"1", true}, Case{"0", false}, Case{"yes", false}, Case{"", false}}) {
        user.customProps["m_ui"] = c.value;
        EXPECT_EQ(Settings::fromUser(user, {}).isUnitIcons, c.isUnitIcons) << c.value;
    }

    // Assigning the whole map also drops the "m_ui" left over from the loop.
    user.customProps = {{"m_mt", "1"}, {"m_ge", "2"}, {"m_gia", "1"}, {"m_ml", "13"}, {"muf", "1"}};
    defaults().set("DEFAULTS_SHOW_ZOOM_BUTTONS_KEY", true);
    defaults().set("NOTIFICATIONS_SOUND_KEY_ann", "wet.mp3");
    EXPECT_FALSE(Settings::fromUser(user, {}).isZoomButtons) << "without the user defaults, the default";
    // The sound is stored under a key that ends in the user's name, so passing "ann" is what leads
    // to "wet.mp3".
    Settings changed = Settings::fromUser(user, {true, true, true, std::string("ann"), &defaults()});
    EXPECT_TRUE(changed.isTrafficJams);
    EXPECT_TRUE(changed.isGeofences);
    EXPECT_TRUE(changed.isGeofencesAsAddresses);
    EXPECT_EQ(changed.mapLayer, MapLayerType::yandex);
    EXPECT_FALSE(changed.isShowDirection);
    EXPECT_TRUE(changed.isZoomButtons);
    EXPECT_TRUE(changed.isNotifications);
    EXPECT_EQ(changed.ringtone, Ringtone::wet);

    // The copy differs in one field, which proves that the comparison includes it.
    Settings other = changed;
    other.isShowDirection = true;
    EXPECT_NE(changed, other) << "a change of the direction alone is stored";
}

TEST_F(SettingsTest, SoundChoice)
{
    const Localization texts = test::appTexts();
    // An empty file name is a valid choice with its own case, while an unknown name gives no value
    // at all. "Arpeggio" is unknown here because it is not the file name "arpeggio.mp3".
    EXPECT_EQ(ringtoneFromFileName(""), Ringtone::notChosen);
    EXPECT_EQ(ringtoneFromFileName("arpeggio.mp3"), Ringtone::arpeggio);
    EXPECT_EQ(ringtoneFromFileName("hey-pay-some-attention.mp3"), Ringtone::heyPaySomeAttention);
    EXPECT_EQ(ringtoneFromFileName("Arpeggio"), std::nullopt);
    EXPECT_EQ(ringtoneTitle(Ringtone::notChosen, texts), texts.text("notification_no_sound"));
    EXPECT_EQ(ringtoneTitle(Ringtone::echoedDing, texts), "Echoed ding");
    EXPECT_EQ(fromRawValue<Ringtone>("Gets in the way"), Ringtone::getsInTheWay);

    defaults().set("NOTIFICATIONS_SOUND_KEY_ann", "Arpeggio");
    EXPECT_EQ(User::ringtone(&defaults(), std::string("ann")), Ringtone::arpeggio);
    // A stored empty text must stay distinct from nothing stored, which gives arpeggio in the
    // plain settings above.
    defaults().set("NOTIFICATIONS_SOUND_KEY_ann", "");
    EXPECT_EQ(User::ringtone(&defaults(), std::string("ann")), Ringtone::notChosen);
    // Without a user name the key ends right after its underscore.
    defaults().set("NOTIFICATIONS_SOUND_KEY_", "fire.mp3");
    EXPECT_EQ(User::ringtone(&defaults(), std::nullopt), Ringtone::fire);
}

TEST_F(SettingsTest, AutoLockChoice)
{
    struct Case {
        std::optional<Json> stored;
        AutoLockState state;
    };
    // Just the exact texts "on" and "off" are told apart. Another letter case, a number or no
    // entry at all ends in disabledWhileCharging.
    const Case cases[] = {
        {{}, AutoLockState::disabledWhileCharging},
        {Json("off"), AutoLockState::disabled},
        {Json("on"), AutoLockState::enabled},
        {Json("Off"), AutoLockState::disabledWhileCharging},
        {Json(1), AutoLockState::disabledWhileCharging},
        {Json("off_charging"), AutoLockState::disabledWhileCharging},
    };
    for (const auto& c : cases) {
        // A case without a stored value has to remove the key, or it would read what the case
        // before it wrote.
        if (c.stored)
            defaults().set("AUTOLOCK_VALUE_KEY", *c.stored);
        else
            defaults().remove("AUTOLOCK_VALUE_KEY");
        EXPECT_EQ(Settings::autoLockState(defaults()), c.state) << (c.stored ? c.stored->dump() : "nothing");
    }
    Settings::setAutoLockState(defaults(), AutoLockState::enabled);
    EXPECT_EQ(defaults().string("AUTOLOCK_VALUE_KEY"), "on");
}

TEST(SettingsKeys, ChangeKeysByName)
{
    EXPECT_EQ(allCases<Settings::Observed>().size(), 13u);
    // A change key has the spelling of the field it stands for. The e-mail is a field of the
    // settings but has no change key.
    EXPECT_EQ(fromRawValue<Settings::Observed>("isGeofencesAsAddresses"), Settings::Observed::isGeofencesAsAddresses);
    EXPECT_EQ(fromRawValue<Settings::Observed>("email"), std::nullopt);
}
