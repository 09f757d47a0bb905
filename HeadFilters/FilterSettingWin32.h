// Windows only. The effect's setting of the listener's filter file: the value
// PKEY_Virtualizer_FilterFile of the settings key, which the installer makes.
#pragma once

#include "HeadFilters/FilterInstall.h"

#include <filesystem>

class CRegistryFilterSetting final : public IFilterSetting {
public:
    bool Store(const std::filesystem::path& path, std::string& error) override;
    bool Clear(std::string& error) override;
};

// %ProgramData%\Orvane\Halvik Surround Headset: the machine's folder of the
// headset's files, which the effect (a service's process) can read.
std::filesystem::path MachineFilterFolder();
