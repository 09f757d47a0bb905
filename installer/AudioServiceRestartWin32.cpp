#include "installer/AudioServiceRestartWin32.h"

#include <windows.h>

namespace {

std::wstring Failed(const wchar_t* step)
{
    return std::wstring(step) + L" failed with error " + std::to_wstring(GetLastError());
}

// Waits up to about 20 s for the service to reach `state`.
bool WaitForState(SC_HANDLE service, DWORD state)
{
    for (int tries = 0; tries < 100; ++tries) {
        SERVICE_STATUS status{};
        if (!QueryServiceStatus(service, &status))
            return false;
        if (status.dwCurrentState == state)
            return true;
        Sleep(200);
    }
    return false;
}

}  // namespace

std::wstring RestartAudioService()
{
    const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (manager == nullptr)
        return Failed(L"opening the service manager");
    const SC_HANDLE service =
        OpenServiceW(manager, L"audiosrv", SERVICE_STOP | SERVICE_START | SERVICE_QUERY_STATUS);
    std::wstring failure;
    if (service == nullptr) {
        failure = Failed(L"opening the audiosrv service");
    } else {
        SERVICE_STATUS status{};
        if (!ControlService(service, SERVICE_CONTROL_STOP, &status) && GetLastError() != ERROR_SERVICE_NOT_ACTIVE)
            failure = Failed(L"stopping audiosrv");
        else if (!WaitForState(service, SERVICE_STOPPED))
            failure = L"audiosrv did not stop";
        else if (!StartServiceW(service, 0, nullptr))
            failure = Failed(L"starting audiosrv");
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return failure;
}
