// The Windows headers of the backend, in the one order they need: windows.h first. No min/max
// macros, and no A/W macro that would rename the seam's MessageBox.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif

// clang-format off
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <tlhelp32.h>
#include <wincrypt.h>
#include <winhttp.h>
#include <xmllite.h>
// clang-format on

#undef MessageBox
