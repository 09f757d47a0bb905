// The output folder button with a scripted stand-in for the system's folder
// picker: what is stored, shown and logged when the user confirms, cancels or
// the picker cannot be made.
#include "Tonvik/DebugOptionsDialogIds.h"
#include "tests/Tonvik/DebugOptionsDialogFixture.h"
#include "tests/Tonvik/FakeFolderPickerWin32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DebugOptionsDialogPickerTest : public DebugOptionsDialogFixture {
protected:
    // Each case of a table starts again from the stored log settings and an
    // empty log.
    void StartWithLogToFile()
    {
        DeleteKey();
        StoreLogToFile();
        std::filesystem::remove(logFolder_ / L"OrvaneAPO.log");
    }
};

constexpr FILEOPENDIALOGOPTIONS kAskedFor = FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM;

std::wstring StoredPath()
{
    wchar_t path[kSettingsPathCapacity];
    ReadSettingsPath(HKEY_LOCAL_MACHINE, kTraySettingsAccess, kDebugOutputPathValue, path);
    return path;
}

TEST_F(DebugOptionsDialogPickerTest, StoresAndShowsTheConfirmedFolderOnly)
{
    const std::wstring before = logFolder_.wstring();
    const struct {
        const char* name;
        HRESULT create;
        HRESULT show;
        std::wstring result;
        std::wstring folder;
        std::wstring stored;  // and shown
        bool logged;
    } cases[] = {
        // The user selected a subfolder in the list and confirmed it while the
        // picker was still showing its parent.
        {"confirmed subfolder", S_OK, S_OK, L"C:\\diag\\captures", L"C:\\diag", L"C:\\diag\\captures", true},
        // With a backslash and "sound_out.wav" or "OrvaneAPO.log", 259
        // characters: the longest path a file in it may have.
        {"confirmed, longest folder its files fit in", S_OK, S_OK, L"C:\\" + std::wstring(242, L'p'), L"C:\\",
         L"C:\\" + std::wstring(242, L'p'), true},
        {"confirmed, longest folder ending in a backslash", S_OK, S_OK, L"C:\\" + std::wstring(242, L'p') + L"\\",
         L"C:\\", L"C:\\" + std::wstring(242, L'p') + L"\\", true},
        {"cancelled", S_OK, HRESULT_FROM_WIN32(ERROR_CANCELLED), L"C:\\diag", L"C:\\diag", before, false},
        {"picker missing", REGDB_E_CLASSNOTREG, S_OK, L"C:\\diag", L"C:\\diag", before, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartWithLogToFile();
        PickerScript script;
        script.create = c.create;
        script.show = c.show;
        script.result = c.result;
        script.folder = c.folder;
        FakeFolderPickerFactory factory(script);
        DialogSession session(&factory);
        const std::size_t opened = LogLines().size();

        session.Click(IDC_BROWSE_OUTPUT_PATH);
        EXPECT_EQ(StoredPath(), c.stored);
        EXPECT_EQ(session.Text(IDC_OUTPUT_PATH), c.stored);
        ExpectLogged(session, opened,
                     c.logged ? Logged{{216, "Output path set to: " + std::string(c.stored.begin(), c.stored.end())}}
                              : Logged{});
        if (SUCCEEDED(c.create)) {
            EXPECT_EQ(script.shows, 1);
            EXPECT_EQ(script.options, script.initialOptions | kAskedFor);
            EXPECT_EQ(script.owner, session.Window()) << "the picker is modal to the dialog";
        }
        EXPECT_EQ(script.liveObjects, 0) << "the picker and its items are released";
        EXPECT_EQ(session.Close(), 0);
    }
}

TEST_F(DebugOptionsDialogPickerTest, PathTooLongForTheLogAndCaptureFilesIsRefusedWithAMessage)
{
    const struct {
        const char* name;
        std::wstring result;
    } cases[] = {
        {"260 characters: cannot be read back", L"C:\\" + std::wstring(257, L'p')},
        {"259 characters: read back, but no file name fits", L"C:\\" + std::wstring(256, L'p')},
        {"one character too long for its files", L"C:\\" + std::wstring(243, L'p')},
        {"ending in a backslash, one character too long", L"C:\\" + std::wstring(243, L'p') + L"\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartWithLogToFile();
        PickerScript script;
        script.result = c.result;
        FakeFolderPickerFactory factory(script);
        DialogSession session(&factory);
        const std::size_t opened = LogLines().size();

        // The click runs until the message is dismissed: post it, find the
        // message, answer it.
        PostMessageW(session.Control(IDC_BROWSE_OUTPUT_PATH), BM_CLICK, 0, 0);
        HWND message = nullptr;
        ASSERT_TRUE(PollUntil([&] {
            message = FindWindowExW(nullptr, nullptr, L"#32770", L"Debug options");
            while (message != nullptr &&
                   (message == session.Window() || GetWindowThreadProcessId(message, nullptr) != session.ThreadId())) {
                message = FindWindowExW(nullptr, message, L"#32770", L"Debug options");
            }
            return message != nullptr && IsWindowVisible(message);
        }));
        EXPECT_EQ(GetWindow(message, GW_OWNER), session.Window());
        PostMessageW(message, WM_COMMAND, IDOK, 0);
        // Once the message is gone the click runs to its end before the dialog
        // takes the next message.
        ASSERT_TRUE(PollUntil([&] { return !IsWindow(message); }));
        SendMessageW(session.Window(), WM_NULL, 0, 0);

        EXPECT_EQ(StoredPath(), logFolder_.wstring());
        EXPECT_EQ(session.Text(IDC_OUTPUT_PATH), logFolder_.wstring());
        EXPECT_TRUE(LogLines(opened).empty());
        // The log still has a file: the next line reaches it.
        session.Click(IDC_INCOMING_CAPTURE);
        ExpectLogged(session, opened, {{184, "Incoming capture option set to : ENABLED"}});
        EXPECT_EQ(script.liveObjects, 0);
        EXPECT_EQ(session.Close(), 0);
    }
}

TEST_F(DebugOptionsDialogPickerTest, LoggerRereadsTheStoredWordAfterThePickerInEveryCase)
{
    for (HRESULT show : {S_OK, HRESULT_FROM_WIN32(ERROR_CANCELLED)}) {
        SCOPED_TRACE(show == S_OK ? "confirmed" : "cancelled");
        StartWithLogToFile();
        PickerScript script;
        script.show = show;
        script.result = logFolder_.wstring();
        FakeFolderPickerFactory factory(script);
        DialogSession session(&factory);
        // Another writer sends the log to the debugger meanwhile; only a
        // logger that configures again after the picker follows it.
        StoreDword(kDebugModeValue, 0x09);
        session.Click(IDC_BROWSE_OUTPUT_PATH);
        const std::size_t before = LogLines().size();
        session.Click(IDC_INCOMING_CAPTURE);
        EXPECT_EQ(LogLines().size(), before);
        EXPECT_EQ(session.Close(), 0);
    }
}

// The system's own folder picker, as Wine has it, driven through its window.
class SystemFolderPicker {
public:
    // Clicks the dialog's "..." button and waits for the picker it opens.
    explicit SystemFolderPicker(const DialogSession& session) : session_(session)
    {
        PostMessageW(session.Control(IDC_BROWSE_OUTPUT_PATH), BM_CLICK, 0, 0);
        EXPECT_TRUE(PollUntil([this] { return Find(); })) << "no folder picker over the dialog";
    }

    // Types `path` into its name field and confirms with its default button.
    void Confirm(const std::wstring& path) const
    {
        const HWND name = FindChild(L"Edit");
        ASSERT_NE(name, nullptr);
        SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
        PostMessageW(GetDlgItem(FindPane(), IDOK), BM_CLICK, 0, 0);
        WaitGone();
    }
    void Cancel() const
    {
        PostMessageW(GetDlgItem(FindPane(), IDCANCEL), BM_CLICK, 0, 0);
        WaitGone();
    }

private:
    bool Find()
    {
        for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); w != nullptr;
             w = FindWindowExW(nullptr, w, L"#32770", nullptr)) {
            if (w != session_.Window() && GetWindow(w, GW_OWNER) == session_.Window() && IsWindowVisible(w)) {
                window_ = w;
                return FindPane() != nullptr;
            }
        }
        return false;
    }
    // The buttons and the name field sit in one pane of the picker.
    HWND FindPane() const
    {
        const HWND name = FindChild(L"Edit");
        return name != nullptr ? GetParent(name) : nullptr;
    }
    HWND FindChild(const wchar_t* className) const
    {
        struct Search {
            const wchar_t* className;
            HWND found;
        } search{className, nullptr};
        EnumChildWindows(
            window_,
            [](HWND child, LPARAM param) -> BOOL CALLBACK {
                auto* s = reinterpret_cast<Search*>(param);
                wchar_t name[64] = {};
                GetClassNameW(child, name, 64);
                if (IsWindowVisible(child) && std::wstring(name) == s->className) {
                    s->found = child;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    void WaitGone() const
    {
        EXPECT_TRUE(PollUntil([this] { return !IsWindow(window_); })) << "the picker stayed open";
        // The click's handler ends before the dialog takes its next message.
        SendMessageW(session_.Window(), WM_NULL, 0, 0);
    }

    const DialogSession& session_;
    HWND window_ = nullptr;
};

TEST_F(DebugOptionsDialogPickerTest, SystemPickerConfirmedStoresTheFolderAndCancelledNothing)
{
    StoreLogToFile();
    const std::filesystem::path chosen = logFolder_ / L"chosen";
    std::filesystem::create_directory(chosen);
    DialogSession session;
    const std::size_t opened = LogLines().size();

    SystemFolderPicker(session).Cancel();
    EXPECT_EQ(StoredPath(), logFolder_.wstring());
    EXPECT_TRUE(LogLines(opened).empty());

    SystemFolderPicker(session).Confirm(chosen.wstring());
    EXPECT_EQ(StoredPath(), chosen.wstring());
    EXPECT_EQ(session.Text(IDC_OUTPUT_PATH), chosen.wstring());
    // The cancel had the logger read its settings again, so the line already
    // follows the new path.
    EXPECT_EQ(LogLines(opened).size(), 0u);
    ExpectLogged(session, chosen, 0, {{216, "Output path set to: " + chosen.string()}});
    EXPECT_EQ(session.Close(), 0);
}

}  // namespace
