#include "system/modBrowserEmulation.h"

#include <cstdint>
#include <exception>

namespace velmarin {

namespace {

constexpr const char* kUserKey =
    "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
constexpr const char* kMachineKey =
    "SOFTWARE\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\FEATURE_BROWSER_EMULATION";
// Standards mode of version 9, whatever document type the page declares.
constexpr std::uint32_t kEmulationMode = 9999;

std::string littleEndian(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// The registry's answers are not looked at: a key that will not open gets no value, and the
// next write is tried.
void writeValue(RegistryPort& registry, std::uint32_t root, const char* subKey,
                const std::string& name) {
    RegKey key = 0;
    registry.openKey(root, subKey, key);
    registry.setValue(key, name, reg::Dword, littleEndian(kEmulationMode));
    registry.closeKey(key);
}

} // namespace

void SetBrowserEmulation(RegistryPort& registry, LogSink& log, const std::string& clientExeName,
                         const std::string& launcherName) {
    try {
        const std::string client = clientExeName + ".exe";
        const std::string launcher = launcherName + ".exe";
        writeValue(registry, reg::CurrentUser, kUserKey, client);
        writeValue(registry, reg::CurrentUser, kUserKey, launcher);
        writeValue(registry, reg::LocalMachine, kMachineKey, client);
        writeValue(registry, reg::LocalMachine, kMachineKey, launcher);
    } catch (const std::exception& error) {
        log.WriteLog("Error while trying to set the BrowserEmulation registry value - " +
                     std::string(error.what()));
    }
}

} // namespace velmarin
