// Windows only. OrvaneInstallSteps.exe: the installer's steps that touch the
// system, each in one testable place, run by the installer, the "Attach to
// headset" entry and the uninstaller:
//   settings-key on|off   create the settings key with its grants
//   attach [--no-restart|--tell] attach the effect to the headset's endpoints
//   detach [--no-restart]        restore every endpoint's original effects
// Exit status: 0 done everywhere it applied, 1 something refused (said on
// standard output), 2 no endpoint of the headset exists yet, 64 bad usage.
// --tell also shows the report in a message box: the Start-menu entry's
// console closes as soon as the step ends.
#include "installer/AudioServiceRestartWin32.h"
#include "installer/EndpointEffectsWin32.h"
#include "installer/SettingsKeySetupWin32.h"

#include "Tonvik/HeadsetIdentity.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr const wchar_t* kEffectClsid = L"{6E2B1C44-93A7-4D05-8F1E-7A3C52D9B018}";

// The USB identity without the interface part: every endpoint of the
// device names it.
std::wstring HeadsetDevicePrefix()
{
    std::wstring prefix = HeadsetHardwareIdPrefix;
    return prefix.substr(0, prefix.rfind(L"&MI_"));
}

// What a step did, printed, and kept for --tell.
class CReport {
public:
    void Say(const std::wstring& line)
    {
        std::wprintf(L"%ls\n", line.c_str());
        text_ += line + L"\n";
    }
    int Outcomes(const std::vector<EndpointOutcome>& outcomes)
    {
        int status = 0;
        for (const EndpointOutcome& outcome : outcomes) {
            Say(L"Endpoint " + outcome.endpoint + L": " + outcome.message);
            if (!outcome.done)
                status = 1;
        }
        return status;
    }
    void Show(int status) const
    {
        MessageBoxW(nullptr, text_.c_str(), L"Attach to headset",
                    MB_OK | (status == 1 ? MB_ICONEXCLAMATION : MB_ICONINFORMATION));
    }

private:
    std::wstring text_;
};

int Usage()
{
    std::fwprintf(stderr, L"usage: OrvaneInstallSteps settings-key on|off | attach [--no-restart|--tell] | "
                          L"detach [--no-restart]\n");
    return 64;
}

int PrepareSettings(const std::wstring& switchState)
{
    if (switchState != L"on" && switchState != L"off")
        return Usage();
    const std::wstring failure = PrepareSettingsKey(switchState == L"on");
    if (failure.empty())
        return 0;
    std::wprintf(L"The settings key could not be prepared: %ls.\n", failure.c_str());
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 3 && std::wcscmp(argv[1], L"settings-key") == 0)
        return PrepareSettings(argv[2]);
    const std::wstring option = argc == 3 ? argv[2] : L"";
    const bool restart = option != L"--no-restart", tell = option == L"--tell";
    if ((argc != 2 && argc != 3) || (argc == 3 && restart && !tell))
        return Usage();
    const std::wstring command = argv[1];
    if (tell && command != L"attach")
        return Usage();
    CReport report;
    std::vector<EndpointOutcome> outcomes;
    if (command == L"attach") {
        outcomes = AttachEffect(HeadsetDevicePrefix(), kEffectClsid);
        if (outcomes.empty()) {
            report.Say(L"The headset has no playback endpoint yet: the effect will be attached when it is first "
                       L"plugged in (Start menu, \"Attach to headset\").");
            if (tell)
                report.Show(2);
            return 2;
        }
    } else if (command == L"detach") {
        outcomes = DetachEffect();
    } else {
        return Usage();
    }
    const int status = report.Outcomes(outcomes);
    if (restart && !outcomes.empty()) {
        const std::wstring failure = RestartAudioService();
        if (!failure.empty())
            report.Say(L"The Windows Audio service could not be restarted (" + failure +
                       L"); restart the computer to hear the change.");
    }
    if (tell)
        report.Show(status);
    return status;
}
