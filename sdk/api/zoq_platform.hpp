// ZOQ SDK: Platform layer: system headers and the operating-system services the SDK needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#ifdef _WIN32
// The few system functions the SDK and the generated program call, declared in a namespace of
// their own. The system headers would put thousands of functions and macros at global scope,
// where they hide or rewrite the script's own names.
namespace zoq_win32 {
using BOOL = int;
using UINT = unsigned int;
using DWORD = unsigned long;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using HLOCAL = void*;
using HMODULE = struct zoq_win32_module*;
using HWND = struct zoq_win32_window*;
using FARPROC = long long(__stdcall*)();
inline constexpr UINT CP_UTF8 = 65001;
inline constexpr DWORD LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x00000800;
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_ICONERROR = 0x00000010;
extern "C" {
__declspec(dllimport) BOOL __stdcall SetConsoleOutputCP(UINT code_page);
__declspec(dllimport) BOOL __stdcall SetConsoleCP(UINT code_page);
__declspec(dllimport) DWORD __stdcall GetModuleFileNameW(HMODULE module, LPWSTR name, DWORD size);
__declspec(dllimport) HMODULE __stdcall GetModuleHandleW(LPCWSTR name);
__declspec(dllimport) int __stdcall WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR text, int size,
                                                        char* result, int result_size, const char* fallback,
                                                        BOOL* used_fallback);
__declspec(dllimport) int __stdcall MultiByteToWideChar(UINT code_page, DWORD flags, const char* text, int size,
                                                        LPWSTR result, int result_size);
__declspec(dllimport) HMODULE __stdcall LoadLibraryExW(LPCWSTR name, void* file, DWORD flags);
__declspec(dllimport) FARPROC __stdcall GetProcAddress(HMODULE module, const char* name);
__declspec(dllimport) BOOL __stdcall FreeLibrary(HMODULE module);
__declspec(dllimport) LPWSTR __stdcall GetCommandLineW();
__declspec(dllimport) HLOCAL __stdcall LocalFree(HLOCAL memory);
__declspec(dllimport) HWND __stdcall GetConsoleWindow();
__declspec(dllimport) int __stdcall MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
__declspec(dllimport) BOOL __stdcall SetDllDirectoryW(LPCWSTR path);
__declspec(dllimport) UINT __stdcall timeBeginPeriod(UINT period);
}
} // namespace zoq_win32
#else
#include <unistd.h>
#endif

namespace zoq_platform {

// Prepares the process before anything else runs: UTF-8 console code pages on Windows.
inline void initialize_process_environment() {
#ifdef _WIN32
    zoq_win32::SetConsoleOutputCP(zoq_win32::CP_UTF8);
    zoq_win32::SetConsoleCP(zoq_win32::CP_UTF8);
#endif
}

// The path of the running executable, empty when the system does not tell.
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
inline std::filesystem::path executable_path [[gnu::used]] () {
#ifdef _WIN32
    std::wstring buffer(32768, L'\0');
    const zoq_win32::DWORD size =
        zoq_win32::GetModuleFileNameW(nullptr, buffer.data(), static_cast<zoq_win32::DWORD>(buffer.size()));
    buffer.resize(size);
    return std::filesystem::path(buffer);
#else
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
#endif
}
#else
std::filesystem::path executable_path();
#endif

} // namespace zoq_platform
