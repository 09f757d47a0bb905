// Windows only. Attaching the effect to the headset's playback endpoints and
// detaching it again, as the installer, the "Attach to headset" entry and
// the uninstaller do it. Every key is in the 64-bit view, where the audio
// engine reads them, whichever build this runs in.
#pragma once

#include <string>
#include <vector>

// Where the values an attachment replaced are kept until it is undone.
inline constexpr const wchar_t* kEndpointBackupKey = L"SOFTWARE\\Orvane\\Halvik Surround Headset\\Endpoint backup";
inline constexpr const wchar_t* kRenderEndpointsKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\Render";

struct EndpointOutcome {
    std::wstring endpoint;  // the endpoint's key name, "{...}"
    bool done;
    std::wstring message;  // in words, for the person installing
};

// Writes the effect into the FxProperties of every render endpoint whose
// device names `hardwareIdPrefix` (USB\VID_xxxx&PID_yyyy, any case), in any
// state. The values it replaces are saved first, once: an endpoint that has a
// backup already keeps it, and values that name the effect already (its
// backup lost) are saved as absent, never as the driver's. An endpoint whose
// values cannot be read is reported and left alone; one where a write is
// refused is rolled back and reported, its backup kept if the rollback fails.
// No endpoint of any other device is touched.
std::vector<EndpointOutcome> AttachEffect(const std::wstring& hardwareIdPrefix, const std::wstring& effectClsid);

// Puts back every saved value byte for byte (deleting those that were absent)
// and removes the backups.
std::vector<EndpointOutcome> DetachEffect();
