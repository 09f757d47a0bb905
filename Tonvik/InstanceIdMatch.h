// Whether a device instance identifier belongs to the headset. Portable.
#pragma once

// Compares the first characters of `instanceId`, as many as `prefix` has (at
// most 260), with `prefix`, ignoring the case of ASCII letters. An identifier
// shorter than the prefix, or a null one, does not match.
bool MatchesHardwareIdPrefix(const wchar_t* instanceId, const wchar_t* prefix) noexcept;
