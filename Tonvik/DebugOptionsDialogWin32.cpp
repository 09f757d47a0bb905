#include "Tonvik/DebugOptionsDialogWin32.h"

#include "Tonvik/DebugOptionsChoices.h"
#include "Tonvik/DebugOptionsDialogIds.h"
#include "common/log/Logger.h"

#include <shobjidl.h>
#include <wrl/client.h>

#include <cstddef>
#include <cwchar>
#include <iterator>
#include <new>

using Microsoft::WRL::ComPtr;

namespace {

constexpr const char* kSource = "DebugOptionsDialog";

const wchar_t* EnabledText(bool on) { return on ? L"ENABLED" : L"DISABLED"; }

// The longest name of a file written into the debug output folder, with
// "OrvaneAPO.log" as long.
constexpr wchar_t kLongestFileName[] = L"sound_out.wav";

// The eight controls that exist only while the upmix decoder is enabled.
constexpr int kUpmixControls[] = {IDC_INVERTED_MATRIX, IDC_PANORAMA,     IDC_SURROUND_SHELF, IDC_AUTOBALANCE,
                                  IDC_SUBWOOFER,       IDC_DECODER_MODE, IDC_DIMENSION,      IDC_CENTER_WIDTH};

// The option boxes of the upmix group: the bit each one sets, and its line.
struct UpmixBox {
    int id;
    void (UpmixSettingsWord::*set)(bool);
    bool tickedClearsBit;
    int line;
    const wchar_t* format;
    const wchar_t* tickedText;
    const wchar_t* clearText;
};
constexpr UpmixBox kUpmixBoxes[] = {
    {IDC_INVERTED_MATRIX, &UpmixSettingsWord::SetInvertedMatrix, false, 285, L"Inverted Matrix : %s", L"ENABLED",
     L"DISABLED"},
    {IDC_PANORAMA, &UpmixSettingsWord::SetPanorama, false, 293, L"Panorama : %s", L"ENABLED", L"DISABLED"},
    {IDC_SURROUND_SHELF, &UpmixSettingsWord::SetSurroundShelf, false, 301, L"Surround Shelf Filter : %s", L"ENABLED",
     L"DISABLED"},
    {IDC_AUTOBALANCE, &UpmixSettingsWord::SetAutobalanceDisabled, true, 277, L"Autobalance : %s", L"ENABLED",
     L"DISABLED"},
    {IDC_SUBWOOFER, &UpmixSettingsWord::SetSubwooferPresent, false, 309, L"Subwoofer present : %s", L"YES", L"NO"},
};

template <std::size_t N>
void FillList(HWND list, const wchar_t* const (&entries)[N])
{
    for (const wchar_t* entry : entries) {
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    }
}

void SelectEntry(HWND list, int entry) { SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(entry), 0); }

int SelectedEntry(HWND list) { return static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0)); }

// COM for the folder picker, on this thread, for as long as the picker runs;
// a thread that already has COM keeps it as it is.
class ComApartment {
public:
    ComApartment() : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment()
    {
        if (initialized_) {
            CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool initialized_;
};

class TaskMemoryString {
public:
    TaskMemoryString() = default;
    ~TaskMemoryString() { CoTaskMemFree(text_); }
    TaskMemoryString(const TaskMemoryString&) = delete;
    TaskMemoryString& operator=(const TaskMemoryString&) = delete;

    PWSTR* Receive() { return &text_; }
    const wchar_t* Get() const { return text_; }

private:
    PWSTR text_ = nullptr;
};

}  // namespace

INT_PTR CDebugOptionsDialog::Show(HINSTANCE instance, HWND owner) noexcept
{
    try {
        CDebugOptionsDialog dialog;
        return dialog.DoModal(instance, owner);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

CDebugOptionsDialog::CDebugOptionsDialog(HKEY root) : options_(std::make_shared<const CDebugOptions>(root)) {}

INT_PTR CDebugOptionsDialog::DoModal(HINSTANCE instance, HWND owner) noexcept
{
    return DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_DEBUG_OPTIONS), owner, DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

// The object rides in the dialog's user data from WM_INITDIALOG on, so that
// each open dialog talks to its own object; messages before it are left to
// the dialog manager.
INT_PTR CALLBACK CDebugOptionsDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CDebugOptionsDialog*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        dialog->OnInitDialog(window);
        return TRUE;
    }
    auto* dialog = reinterpret_cast<CDebugOptionsDialog*>(GetWindowLongPtrW(window, DWLP_USER));
    if (dialog == nullptr) {
        return FALSE;
    }
    switch (message) {
    case WM_COMMAND:
        dialog->OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_CLOSE:
        EndDialog(window, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

void CDebugOptionsDialog::OnInitDialog(HWND window)
{
    window_ = window;
    CheckDlgButton(window_, IDC_INCOMING_CAPTURE, options_->GetIncomingCapture() ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(window_, IDC_OUTGOING_CAPTURE, options_->GetOutgoingCapture() ? BST_CHECKED : BST_UNCHECKED);
    FillList(Control(IDC_LOG_LEVEL), kLogLevelEntries);

    debug_ = DebugModeWord{options_->GetDebugMode()};
    ApplyDebugWord();
    CheckRadioButton(window_, IDC_LOG_TO_DEBUGGER, IDC_LOG_TO_FILE,
                     debug_.Output() != 0 ? IDC_LOG_TO_FILE : IDC_LOG_TO_DEBUGGER);
    SelectEntry(Control(IDC_LOG_LEVEL), debug_.Level());

    settings_ = LoadedUpmixWord(options_->GetUpmixSettings());
    FillList(Control(IDC_DECODER_MODE), kDecoderModeEntries);
    FillList(Control(IDC_DIMENSION), kDimensionEntries);
    FillList(Control(IDC_CENTER_WIDTH), kCenterWidthEntries);

    // The logger has just taken the stored level, so this line shows whether
    // it lets "Info" through.
    LogWrite(LOG_INFO, kSource, 155, this, L"Debug options dialog loaded");

    // A disabled group keeps its empty state until it is enabled.
    const bool enabled = !settings_.UpmixDisabled();
    EnableUpmixControls(enabled);
    if (enabled) {
        ShowUpmixWord();
    }

    wchar_t path[kSettingsPathCapacity];
    options_->GetOutputPath(path);
    SetDlgItemTextW(window_, IDC_OUTPUT_PATH, path);
}

void CDebugOptionsDialog::OnCommand(int id, int notification)
{
    // Enter and Escape arrive as IDOK and IDCANCEL and fall through: the
    // dialog closes only from its title bar.
    if (id == IDC_LOG_LEVEL) {
        OnLogLevelNotification();
        return;
    }
    if (id == IDC_DECODER_MODE || id == IDC_DIMENSION || id == IDC_CENTER_WIDTH) {
        if (notification == CBN_SELCHANGE) {
            if (id == IDC_DECODER_MODE) {
                OnDecoderModeChange();
            } else {
                OnListFieldChange(id);
            }
        }
        return;
    }
    if (notification != BN_CLICKED) {
        return;
    }
    switch (id) {
    case IDC_BROWSE_OUTPUT_PATH:
        OnBrowseOutputPath();
        break;
    case IDC_INCOMING_CAPTURE:
    case IDC_OUTGOING_CAPTURE:
        OnCaptureClick(id);
        break;
    case IDC_UPMIX_ENABLE:
        OnUpmixEnableClick();
        break;
    case IDC_LOG_TO_DEBUGGER:
    case IDC_LOG_TO_FILE:
        OnLogOutputClick(id == IDC_LOG_TO_FILE);
        break;
    default:
        OnUpmixBoxClick(id);
        break;
    }
}

void CDebugOptionsDialog::ShowUpmixWord()
{
    const UpmixChoices shown = UpmixChoicesToShow(settings_);
    const struct {
        int id;
        bool ticked;
    } boxes[] = {
        {IDC_UPMIX_ENABLE, shown.upmixEnabled}, {IDC_INVERTED_MATRIX, shown.invertedMatrix},
        {IDC_PANORAMA, shown.panorama},         {IDC_SURROUND_SHELF, shown.surroundShelf},
        {IDC_AUTOBALANCE, shown.autobalance},   {IDC_SUBWOOFER, shown.subwoofer},
    };
    for (const auto& box : boxes) {
        CheckDlgButton(window_, box.id, box.ticked ? BST_CHECKED : BST_UNCHECKED);
    }
    SelectEntry(Control(IDC_DECODER_MODE), shown.decoderMode);
    SelectEntry(Control(IDC_DIMENSION), shown.dimension);
    SelectEntry(Control(IDC_CENTER_WIDTH), shown.centerWidth);
}

void CDebugOptionsDialog::EnableUpmixControls(bool enable)
{
    for (int id : kUpmixControls) {
        EnableWindow(Control(id), enable);
    }
    LogWrite(LOG_DEBUG, kSource, 33, this, L"Upmix decoder is : %s", EnabledText(enable));
}

void CDebugOptionsDialog::WriteUpmixWord()
{
    settings_.SetSettingsPresent(true);
    options_->SetUpmixSettings(settings_.value);
}

void CDebugOptionsDialog::ApplyDebugWord() const
{
    LogSetLevel(debug_.Level());
    LogSetOutput(debug_.Output());
}

void CDebugOptionsDialog::WriteDebugWord()
{
    // The logger first, so that its next line re-reads the word written here.
    ApplyDebugWord();
    options_->SetDebugMode(debug_.value);
}

void CDebugOptionsDialog::OnBrowseOutputPath()
{
    {
        const ComApartment apartment;
        ComPtr<IFileDialog> picker;
        HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&picker));
        FILEOPENDIALOGOPTIONS options = 0;
        if (SUCCEEDED(hr)) {
            hr = picker->GetOptions(&options);
        }
        if (SUCCEEDED(hr)) {
            // Only a file-system folder has a path the logger and the capture
            // can use.
            hr = picker->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
        }
        if (SUCCEEDED(hr)) {
            hr = picker->Show(window_);
        }
        // The confirmed item, not the folder the picker was browsing: they
        // differ when the user confirms a subfolder selected in the list.
        ComPtr<IShellItem> folder;
        if (hr == S_OK) {
            hr = picker->GetResult(&folder);
        }
        TaskMemoryString path;
        if (SUCCEEDED(hr)) {
            hr = folder->GetDisplayName(SIGDN_DESKTOPABSOLUTEPARSING, path.Receive());
        }
        if (SUCCEEDED(hr) && path.Get() != nullptr) {
            SetOutputPath(path.Get());
        }
    }
    ApplyDebugWord();
}

void CDebugOptionsDialog::SetOutputPath(const wchar_t* path)
{
    // The logger and the captures join their file names to the folder within
    // the platform's path limit, the same size as the readers' buffer. A
    // folder without room for them would leave the log and the captures
    // without a file while the dialog showed the folder as chosen.
    const std::size_t length = std::wcslen(path);
    const bool endsInSeparator = length > 0 && path[length - 1] == L'\\';
    const std::size_t longestFilePath = length + (endsInSeparator ? 0 : 1) + std::size(kLongestFileName) - 1;
    if (longestFilePath >= kSettingsPathCapacity) {
        MessageBoxW(window_,
                    L"The chosen folder's path is too long for the log and capture files. The debug output path is "
                    L"unchanged.",
                    L"Debug options", MB_OK | MB_ICONWARNING);
        return;
    }
    options_->SetOutputPath(path);
    SetDlgItemTextW(window_, IDC_OUTPUT_PATH, path);
    LogWrite(LOG_DEBUG, kSource, 216, this, L"Output path set to: %s", path);
}

void CDebugOptionsDialog::OnCaptureClick(int id)
{
    const bool incoming = id == IDC_INCOMING_CAPTURE;
    // The stored value decides, not the box: the click flips what the effect
    // reads.
    const bool on = !(incoming ? options_->GetIncomingCapture() : options_->GetOutgoingCapture());
    if (incoming) {
        options_->SetIncomingCapture(on);
    } else {
        options_->SetOutgoingCapture(on);
    }
    CheckDlgButton(window_, id, on ? BST_CHECKED : BST_UNCHECKED);
    if (incoming) {
        LogWrite(LOG_DEBUG, kSource, 184, this, L"Incoming capture option set to : %s", EnabledText(on));
    } else {
        LogWrite(LOG_DEBUG, kSource, 192, this, L"Outgoing capture option set to : %s", EnabledText(on));
    }
}

void CDebugOptionsDialog::OnUpmixEnableClick()
{
    const bool enable = settings_.UpmixDisabled();
    settings_.SetUpmixDisabled(!enable);
    EnableUpmixControls(enable);
    if (enable) {
        ShowUpmixWord();
    } else {
        CheckDlgButton(window_, IDC_UPMIX_ENABLE, BST_UNCHECKED);
    }
    WriteUpmixWord();
}

void CDebugOptionsDialog::OnUpmixBoxClick(int id)
{
    for (const UpmixBox& box : kUpmixBoxes) {
        if (box.id != id) {
            continue;
        }
        const bool ticked = IsDlgButtonChecked(window_, id) == BST_CHECKED;
        (settings_.*box.set)(ticked != box.tickedClearsBit);
        LogWrite(LOG_DEBUG, kSource, box.line, this, box.format, ticked ? box.tickedText : box.clearText);
        WriteUpmixWord();
        return;
    }
}

void CDebugOptionsDialog::OnDecoderModeChange()
{
    const std::uint32_t mode = DecodingModeOfEntry(SelectedEntry(Control(IDC_DECODER_MODE)));
    settings_.SetDecodingMode(mode);
    if (mode == UpmixSettingsWord::kMusic) {
        LogWrite(LOG_DEBUG, kSource, 321, this, L"Selected Mode : MUSIC");
    } else if (mode == UpmixSettingsWord::kMovie) {
        LogWrite(LOG_DEBUG, kSource, 325, this, L"Selected Mode : MOVIE/STANDARD MODE");
    } else {
        LogWrite(LOG_DEBUG, kSource, 330, this, L"Selected Mode : CUSTOM");
    }
    WriteUpmixWord();
}

void CDebugOptionsDialog::OnListFieldChange(int id)
{
    const int entry = SelectedEntry(Control(id));
    // A change to no selection has no value to store.
    if (entry < 0) {
        return;
    }
    const auto value = static_cast<std::uint32_t>(entry);
    if (id == IDC_DIMENSION) {
        if (!settings_.SetDimension(value)) {
            return;
        }
        LogWrite(LOG_DEBUG, kSource, 348, this, L"Dimension set to : %s", kDimensionEntries[entry]);
    } else {
        if (!settings_.SetCenterWidth(value)) {
            return;
        }
        LogWrite(LOG_DEBUG, kSource, 361, this, L"Center Width set to : %s", kCenterWidthEntries[entry]);
    }
    WriteUpmixWord();
}

void CDebugOptionsDialog::OnLogOutputClick(bool logFile)
{
    debug_ = DebugWordForOutput(debug_, logFile);
    WriteDebugWord();
}

void CDebugOptionsDialog::OnLogLevelNotification()
{
    // Every notification, focus and drop-down included, stores the word: any
    // use of the log controls switches debug mode on.
    debug_ = DebugWordForLevelEntry(debug_, SelectedEntry(Control(IDC_LOG_LEVEL)));
    WriteDebugWord();
}
