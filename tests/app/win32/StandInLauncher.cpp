// Stands in for a new Velmarin.exe in the Windows tests of ExePatcher.exe: records the folder
// it was started in and its parameter text beside itself, then marks itself healthy.
#include "platform/win32/Win32HealthMark.h"
#include "platform/win32/Win32Text.h"

#include <fstream>
#include <windows.h>

int main() {
    wchar_t self[MAX_PATH] = {};
    wchar_t folder[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    ::GetCurrentDirectoryW(MAX_PATH, folder);
    std::wstring record(self);
    record = record.substr(0, record.find_last_of(L'\\') + 1) + L"started.txt";
    std::ofstream(record.c_str(), std::ios::binary)
        << velmarin::ansiText(folder) << '\n'
        << velmarin::ansiText(::GetCommandLineW()) << '\n';
    velmarin::Win32HealthMark().markHealthy();
    return 0;
}
