// Stands in for the game client in the Windows end-to-end test: appends the parameter text it
// was started with and its working folder, as "text|folder", to "client-started.txt" beside
// itself. It carries a version resource, so the release tool and the launcher's executable
// probe read its version.
#include "app/NativeAdapters.h"

#include <fstream>
#include <string>
#include <windows.h>

int main(int argc, char** argv) {
    wchar_t self[MAX_PATH] = {};
    wchar_t folder[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    ::GetCurrentDirectoryW(MAX_PATH, folder);
    std::wstring record(self);
    record = record.substr(0, record.find_last_of(L'\\') + 1) + L"client-started.txt";
    std::ofstream(record.c_str(), std::ios::binary | std::ios::app)
        << velmarin::parameterText(argc, argv) << '|' << velmarin::ansiText(folder) << "\r\n";
    return 0;
}
