// The effect's version and the maker's notice, for the version resource and
// the registration record alike (plain macros: the resource compiler reads
// this file too).
#pragma once

#define ORVANE_APO_VERSION 1, 0, 36, 0
#define ORVANE_APO_VERSION_TEXT "1.0.36.0"
#define ORVANE_APO_COPYRIGHT "Copyright (C) 2026 Orvane. All rights reserved."
#define ORVANE_APO_COPYRIGHT_W L"Copyright (C) 2026 Orvane. All rights reserved."
