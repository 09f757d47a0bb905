// The debug options dialog as a user meets it on the display: real pointer
// clicks and key presses from the X server, the title bar's close button, and
// a picture of the dialog.
#include "Tonvik/DebugOptionsDialogIds.h"
#include "tests/Tonvik/DebugOptionsDialogFixture.h"
#include "tests/Tonvik/DisplayCommandWin32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using DebugOptionsDialogPointerTest = DebugOptionsDialogFixture;

TEST_F(DebugOptionsDialogPointerTest, ClicksOnBoxesAndRadioButtonsWrite)
{
    CreateKey();
    DialogSession session;
    const struct {
        int id;
        const wchar_t* value;
        DWORD written;
    } cases[] = {
        {IDC_PANORAMA, kUpmixSettingsValue, 0x30000009},
        {IDC_LOG_TO_FILE, kDebugModeValue, 0x11},
        {IDC_OUTGOING_CAPTURE, kOutgoingCaptureValue, 1},
        {IDC_PANORAMA, kUpmixSettingsValue, 0x30000001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_EQ(RunOnDisplay(ClickAt(CentreOf(session.Control(c.id)))), 0);
        EXPECT_TRUE(PollUntil([&] { return Stored(c.value) == c.written; })) << std::hex << Stored(c.value);
    }
    EXPECT_TRUE(session.Ticked(IDC_LOG_TO_FILE));
    EXPECT_FALSE(session.Ticked(IDC_LOG_TO_DEBUGGER));
    EXPECT_EQ(session.Close(), 0);
}

TEST_F(DebugOptionsDialogPointerTest, EntryChosenFromTheDroppedListIsStored)
{
    CreateKey();
    StoreDword(kUpmixSettingsValue, 0x20000001);  // music mode
    DialogSession session;
    const HWND list = session.Control(IDC_DECODER_MODE);
    ASSERT_EQ(RunOnDisplay(ClickAt(CentreOf(list))), 0);
    ASSERT_TRUE(PollUntil([&] { return SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
    COMBOBOXINFO parts{};
    parts.cbSize = sizeof parts;
    ASSERT_TRUE(SendMessageW(list, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&parts)));
    // "Movie/Standard mode", scrolled into view as a user would.
    SendMessageW(parts.hwndList, LB_SETTOPINDEX, 1, 0);
    RECT entry{};
    ASSERT_NE(SendMessageW(parts.hwndList, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&entry)), LB_ERR);
    MapWindowPoints(parts.hwndList, nullptr, reinterpret_cast<POINT*>(&entry), 2);
    ASSERT_EQ(RunOnDisplay(ClickAt({(entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2})), 0);
    EXPECT_TRUE(PollUntil([&] { return Stored(kUpmixSettingsValue) == 0x30000001u; }))
        << std::hex << Stored(kUpmixSettingsValue);
    EXPECT_EQ(session.Selected(IDC_DECODER_MODE), 1);
    EXPECT_EQ(session.Close(), 0);
}

TEST_F(DebugOptionsDialogPointerTest, EnterAndEscapeKeysLeaveItOpen)
{
    CreateKey();
    DialogSession session;
    // Focus on a box, then the keys; Alt+I behind them toggles the incoming
    // capture, so once that is stored both keys have been handled.
    ASSERT_EQ(RunOnDisplay(ClickAt(CentreOf(session.Control(IDC_SUBWOOFER)))), 0);
    ASSERT_TRUE(PollUntil([&] { return Stored(kUpmixSettingsValue) == 0x30000041u; }));
    ASSERT_EQ(RunOnDisplay("xdotool key Return key Escape key alt+i"), 0);
    EXPECT_TRUE(PollUntil([&] { return Stored(kIncomingCaptureValue) == 1u; }));
    EXPECT_FALSE(session.Finished());
    EXPECT_TRUE(IsWindowVisible(session.Window()));
    EXPECT_EQ(session.Close(), 0);
}

TEST_F(DebugOptionsDialogPointerTest, TitleBarCloseButtonEndsIt)
{
    CreateKey();
    DialogSession session;
    TITLEBARINFO bar{};
    bar.cbSize = sizeof bar;
    ASSERT_TRUE(GetTitleBarInfo(session.Window(), &bar));
    // The close button is the right-most part of the title bar that says so.
    POINT close{bar.rcTitleBar.right, (bar.rcTitleBar.top + bar.rcTitleBar.bottom) / 2};
    const auto hit = [&] {
        return SendMessageW(session.Window(), WM_NCHITTEST, 0, MAKELPARAM(close.x, close.y));
    };
    while (close.x > bar.rcTitleBar.left && hit() != HTCLOSE) {
        --close.x;
    }
    ASSERT_EQ(hit(), HTCLOSE);
    close.x -= 4;
    ASSERT_EQ(hit(), HTCLOSE);
    ASSERT_EQ(RunOnDisplay(ClickAt(close)), 0);
    EXPECT_TRUE(PollUntil([&] { return session.Finished(); }));
    EXPECT_EQ(session.Close(), 0);
    EXPECT_FALSE(IsStored(kUpmixSettingsValue) || IsStored(kDebugModeValue));
}

// Unix path of a Windows one, as Wine maps it.
std::string UnixPath(const std::wstring& path)
{
    using ToUnix = char*(CDECL*)(LPCWSTR);
    const auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (toUnix == nullptr) {
        return {};
    }
    char* unix = toUnix(path.c_str());
    std::string result = unix != nullptr ? unix : "";
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

// The picture of the dialog in docs/ is this test's debug-options-dialog.png.
TEST_F(DebugOptionsDialogPointerTest, PictureOfTheDialog)
{
    CreateKey();
    StoreString(kDebugOutputPathValue, L"C:\\HalvikLogs");
    StoreDword(kIncomingCaptureValue, 1);
    StoreDword(kUpmixSettingsValue, 0x37300001);  // movie, neutral dimension, center width 36 degrees
    StoreDword(kDebugModeValue, 0x19);
    DialogSession session;
    RECT frame{};
    GetWindowRect(session.Window(), &frame);
    const std::string folder = UnixPath(std::filesystem::current_path().wstring());
    ASSERT_FALSE(folder.empty());
    const std::string picture = folder + "/debug-options-dialog.png";
    std::filesystem::remove(std::filesystem::current_path() / L"debug-options-dialog.png");
    const std::string command = "xwd -root -silent > " + folder + "/screen.xwd && /usr/bin/python3 " ORVANE_SOURCE_DIR
                                "/tests/Tonvik/dialog_picture.py " + folder + "/screen.xwd " + picture + " " +
                                std::to_string(frame.left) + " " + std::to_string(frame.top) + " " +
                                std::to_string(frame.right - frame.left) + " " + std::to_string(frame.bottom - frame.top) +
                                " && rm " + folder + "/screen.xwd";
    ASSERT_EQ(RunOnDisplay(command), 0);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::current_path() / L"debug-options-dialog.png"));
    EXPECT_EQ(session.Close(), 0);
}

}  // namespace
