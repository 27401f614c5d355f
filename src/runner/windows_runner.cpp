#include "runner/windows_runner.h"

#ifdef _WIN32

#include <cstdio>
#include <dwmapi.h>
#include <io.h>
#include <iostream>
#include <objbase.h>
#include <windows.h>

namespace korvane {

namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
constexpr DWORD kUseImmersiveDarkMode = 20;

constexpr wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kAppsUseLightTheme[] = L"AppsUseLightTheme";

// Reopens one standard stream on the new console; when that fails, the console's descriptor is
// duplicated onto the stream's descriptor instead.
void reopenOnConsole(FILE* stream, int descriptor) {
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stream) != 0) {
        _dup2(_fileno(stdout), descriptor);
    }
}

} // namespace

void attachConsole() {
    if (AttachConsole(ATTACH_PARENT_PROCESS) || !IsDebuggerPresent()) {
        return;
    }
    if (!AllocConsole()) {
        return;
    }
    reopenOnConsole(stdout, 1);
    reopenOnConsole(stderr, 2);
    // The C++ streams were bound to the old, unconnected files; this makes them follow the
    // reopened ones. Qt writes its messages through stderr, so it needs nothing further.
    std::ios::sync_with_stdio(true);
    std::cout.clear();
    std::cerr.clear();
}

WindowsProcess::WindowsProcess() {
    attachConsole();
    // S_FALSE (already initialised on this thread) still has to be balanced by CoUninitialize;
    // a different apartment mode (RPC_E_CHANGED_MODE) must not be.
    comInitialised_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

WindowsProcess::~WindowsProcess() {
    if (comInitialised_) {
        CoUninitialize();
    }
}

bool applyTitleBarTheme(void* nativeWindow) {
    if (nativeWindow == nullptr) {
        return false;
    }
    DWORD light = 0;
    DWORD size = sizeof(light);
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightTheme,
                                        RRF_RT_REG_DWORD, nullptr, &light, &size);
    if (status != ERROR_SUCCESS) {
        return false;
    }
    const BOOL dark = light == 0 ? TRUE : FALSE;
    return SUCCEEDED(DwmSetWindowAttribute(static_cast<HWND>(nativeWindow), kUseImmersiveDarkMode,
                                           &dark, sizeof(dark)));
}

void* titleBarThemeChangeTarget(const void* nativeMessage) {
    const auto* message = static_cast<const MSG*>(nativeMessage);
    if (message == nullptr || message->message != WM_DWMCOLORIZATIONCOLORCHANGED) {
        return nullptr;
    }
    return message->hwnd;
}

} // namespace korvane

#else

namespace korvane {

void attachConsole() {}

WindowsProcess::WindowsProcess() {
    static_cast<void>(comInitialised_);
}

WindowsProcess::~WindowsProcess() = default;

bool applyTitleBarTheme(void*) {
    return false;
}

void* titleBarThemeChangeTarget(const void*) {
    return nullptr;
}

} // namespace korvane

#endif
