// The settings watcher against the real (Wine) registry: the values it loads,
// the change notification the processing thread polls, and its log lines.
#include "APO/APOPropertiesWin32.h"
#include "tests/common/settings/SettingsKeyFixture.h"
#include "tests/support/LogRecorder.h"

#include <gmock/gmock.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing::ElementsAre;

const char* const kSource = "APOProperties";

std::vector<int> Lines()
{
    std::vector<int> lines;
    for (const LoggedLine& l : LoggedLines()) {
        if (l.source == kSource)
            lines.push_back(l.line);
    }
    return lines;
}

class APOPropertiesTest : public SettingsKeyFixture {
protected:
    void SetUp() override
    {
        SettingsKeyFixture::SetUp();
        ClearLoggedLines();
    }

    // Polls as the processing thread does, one call per period, until a
    // change is taken in; the registry signals the event from its own side,
    // so the bound is generous.
    bool PollUntilChange()
    {
        for (int period = 0; period < 20000; ++period) {
            properties_.PollForChange();
            if (CountLogged(kSource, 109) > 0)
                return true;
            Sleep(1);
        }
        return false;
    }

    CAPOProperties properties_;
};

TEST_F(APOPropertiesTest, RegistrationLoadsEveryValue)
{
    CreateKey();
    StoreDword(kVirtualizerEnabledValue, 7);
    StoreDword(kUpmixSettingsValue, 0x37000003);
    StoreDword(kIncomingCaptureValue, 1);
    StoreDword(kOutgoingCaptureValue, 1);
    StoreString(kDebugOutputPathValue, L"C:\\diag");
    StoreDword(kDebugModeValue, 0x1B);
    properties_.RegisterNotificationCallback();
    EXPECT_THAT(Lines(), ElementsAre(130, 152));
    EXPECT_TRUE(properties_.IsVirtualizerEnabled());
    EXPECT_EQ(properties_.GetUpmixSettings(), 0x37000003u);
    EXPECT_TRUE(properties_.IsIncomingCaptureOn());
    EXPECT_TRUE(properties_.IsOutgoingCaptureOn());
    EXPECT_STREQ(properties_.OutputPath(), L"C:\\diag");
    // Debug mode on: the logger gets the word's output and level.
    EXPECT_EQ(RecordedLogOutput(), 1);
    EXPECT_EQ(RecordedLogLevel(), 5);

    properties_.UnregisterNotificationCallback();
    EXPECT_THAT(Lines(), ElementsAre(130, 152, 157, 167));
}

TEST_F(APOPropertiesTest, ASwitchWrittenByTheTrayIsSeenAtTheNextPoll)
{
    CreateKey();
    properties_.RegisterNotificationCallback();
    EXPECT_FALSE(properties_.IsVirtualizerEnabled());
    properties_.PollForChange();
    EXPECT_EQ(CountLogged(kSource, 109), 0) << "no change, no line";

    StoreDword(kVirtualizerEnabledValue, 1);
    ASSERT_TRUE(PollUntilChange());
    EXPECT_TRUE(properties_.IsVirtualizerEnabled());
    const LoggedLine& line = LoggedLines().back();
    EXPECT_EQ(line.level, 3);
    EXPECT_EQ(line.text, L"Change has occurred.");
    EXPECT_EQ(line.object, &properties_);

    // Re-armed: the next change is seen as well.
    ClearLoggedLines();
    StoreDword(kVirtualizerEnabledValue, 0);
    ASSERT_TRUE(PollUntilChange());
    EXPECT_FALSE(properties_.IsVirtualizerEnabled());
}

TEST_F(APOPropertiesTest, SeveralChangesBeforeAPollAreOneChangeAndTheLastValuesWin)
{
    CreateKey();
    properties_.RegisterNotificationCallback();
    StoreDword(kVirtualizerEnabledValue, 1);
    StoreDword(kUpmixSettingsValue, 0x11);
    StoreDword(kVirtualizerEnabledValue, 0);
    StoreDword(kUpmixSettingsValue, 0x23000001);
    StoreDword(kVirtualizerEnabledValue, 1);
    ASSERT_TRUE(PollUntilChange());
    properties_.PollForChange();
    EXPECT_EQ(CountLogged(kSource, 109), 1);
    EXPECT_TRUE(properties_.IsVirtualizerEnabled());
    EXPECT_EQ(properties_.GetUpmixSettings(), 0x23000001u);
}

// The tray program writes while the processing thread re-arms the watch: the
// last of a run of changes must be taken in whenever it lands, also between
// the re-arm's read and its registration, since no later change may come.
TEST_F(APOPropertiesTest, TheLastOfARunOfChangesIsTakenInWheneverItLands)
{
    CreateKey();
    properties_.RegisterNotificationCallback();
    constexpr int kRuns = 12;
    constexpr DWORD kChangesPerRun = 60;
    DWORD stored = 0;
    for (int run = 0; run < kRuns; ++run) {
        std::atomic<bool> writing{true};
        std::thread tray([&stored, &writing, run] {
            for (DWORD i = 0; i < kChangesPerRun; ++i) {
                stored = static_cast<DWORD>(run) * kChangesPerRun + i + 1;
                StoreDword(kUpmixSettingsValue, stored);
                // Uneven gaps, so that the writes land at every point of the
                // poller's cycle.
                volatile DWORD spin = 0;
                while (spin < (i * 7919u) % 5000u)
                    spin = spin + 1;
            }
            writing = false;
        });
        while (writing.load())
            properties_.PollForChange();
        tray.join();
        for (int period = 0; period < 1000 && properties_.GetUpmixSettings() != stored; ++period) {
            properties_.PollForChange();
            Sleep(1);
        }
        ASSERT_EQ(properties_.GetUpmixSettings(), stored) << "run " << run << ": the last change was lost";
    }
}

TEST_F(APOPropertiesTest, CaptureNeedsDebugModeAndSwitchingItOffLeavesTheLogger)
{
    CreateKey();
    StoreDword(kIncomingCaptureValue, 1);
    StoreDword(kOutgoingCaptureValue, 1);
    StoreDword(kDebugModeValue, 0x1A);  // bit 0 clear
    properties_.RegisterNotificationCallback();
    EXPECT_FALSE(properties_.IsIncomingCaptureOn());
    EXPECT_FALSE(properties_.IsOutgoingCaptureOn());
    EXPECT_EQ(RecordedLogLevel(), -1) << "the logger is not touched";
    EXPECT_EQ(RecordedLogOutput(), -1);

    StoreDword(kDebugModeValue, 0x1B);
    ASSERT_TRUE(PollUntilChange());
    EXPECT_TRUE(properties_.IsIncomingCaptureOn());
    EXPECT_EQ(RecordedLogLevel(), 5);

    ClearLoggedLines();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsSubkey, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, &key),
              ERROR_SUCCESS);
    RegDeleteValueW(key, kDebugModeValue);
    RegCloseKey(key);
    ASSERT_TRUE(PollUntilChange());
    EXPECT_FALSE(properties_.IsIncomingCaptureOn());
    EXPECT_FALSE(properties_.IsOutgoingCaptureOn());
    EXPECT_EQ(RecordedLogLevel(), -1) << "debug mode off keeps the logger's level";
}

TEST_F(APOPropertiesTest, MissingKeyLeavesEverythingOffAndEveryPollReportsTheWait)
{
    properties_.RegisterNotificationCallback();
    EXPECT_THAT(Lines(), ElementsAre(130, 138, 152));
    EXPECT_EQ(LoggedLines()[1].text, L"Error in RegOpenKeyEx: (2)");
    EXPECT_EQ(LoggedLines()[1].level, 1);
    EXPECT_FALSE(properties_.IsVirtualizerEnabled());
    EXPECT_EQ(properties_.GetUpmixSettings(), 0u);
    EXPECT_STREQ(properties_.OutputPath(), L"");

    ClearLoggedLines();
    // The key appearing later changes nothing: nothing watches it.
    CreateKey();
    StoreDword(kVirtualizerEnabledValue, 1);
    properties_.PollForChange();
    properties_.PollForChange();
    EXPECT_THAT(Lines(), ElementsAre(106, 106));
    EXPECT_EQ(LoggedLines()[0].text, L"Error in WaitForSingleObject: (6)");
    EXPECT_FALSE(properties_.IsVirtualizerEnabled());
}

// An uninstall and reinstall while audio plays: the key goes and comes back
// with new values, and the watch follows it to the new key, also when no
// period polled while it was gone and a key of its name is there at every look.
TEST_F(APOPropertiesTest, AKeyDeletedAndCreatedAgainIsWatchedAgain)
{
    for (const bool pollWhileGone : {true, false}) {
        SCOPED_TRACE(pollWhileGone ? "polled while gone" : "back before the next poll");
        DeleteKey();
        ClearLoggedLines();
        CreateKey();
        StoreDword(kVirtualizerEnabledValue, 1);
        properties_.RegisterNotificationCallback();
        ASSERT_TRUE(properties_.IsVirtualizerEnabled());
        DeleteKey();
        if (pollWhileGone) {
            for (int period = 0; period < 1000 && CountLogged(kSource, 117) == 0; ++period)
                properties_.PollForChange();
            EXPECT_EQ(CountLogged(kSource, 117), 1);
            EXPECT_TRUE(properties_.IsVirtualizerEnabled()) << "a missing key keeps what was read";
        }

        CreateKey();
        StoreDword(kUpmixSettingsValue, 0x37000003);
        for (int period = 0; period < 1000 && properties_.GetUpmixSettings() == 0; ++period)
            properties_.PollForChange();
        EXPECT_EQ(properties_.GetUpmixSettings(), 0x37000003u);
        EXPECT_FALSE(properties_.IsVirtualizerEnabled());
        EXPECT_EQ(CountLogged(kSource, 117), 1);
        EXPECT_EQ(CountLogged(kSource, 118), 1);

        // Armed on the new key: its next change is seen as well.
        ClearLoggedLines();
        StoreDword(kVirtualizerEnabledValue, 1);
        ASSERT_TRUE(PollUntilChange());
        EXPECT_TRUE(properties_.IsVirtualizerEnabled());
    }
}

// The engine's control thread that registers the watch may end at any time;
// its end is no change of the settings.
TEST_F(APOPropertiesTest, TheEndOfTheRegisteringThreadIsNoChange)
{
    CreateKey();
    std::thread control([this] { properties_.RegisterNotificationCallback(); });
    control.join();
    ClearLoggedLines();
    for (int period = 0; period < 50; ++period) {
        properties_.PollForChange();
        Sleep(1);
    }
    EXPECT_EQ(CountLogged(kSource, 109), 0);
    StoreDword(kVirtualizerEnabledValue, 1);
    ASSERT_TRUE(PollUntilChange());
    EXPECT_TRUE(properties_.IsVirtualizerEnabled());
}

TEST_F(APOPropertiesTest, UnregisteringEndsTheWatch)
{
    CreateKey();
    properties_.RegisterNotificationCallback();
    properties_.UnregisterNotificationCallback();
    ClearLoggedLines();
    StoreDword(kVirtualizerEnabledValue, 1);
    properties_.PollForChange();
    EXPECT_THAT(Lines(), ElementsAre(106));
    EXPECT_FALSE(properties_.IsVirtualizerEnabled());
}

}  // namespace
