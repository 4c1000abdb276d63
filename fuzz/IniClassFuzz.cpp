#include "codec/IniClass.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// Parses arbitrary bytes (first byte picks the comment mode), renders, and parses the rendering
// again: a rendered document must read back as itself. The value escaping must round-trip too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool commentMode = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    velmarin::IniClass ini;
    ini.CaseSensitive((data[0] & 2) != 0);
    ini.InputINI(text, commentMode);
    const std::string rendered = ini.OutputINI();

    velmarin::IniClass again;
    again.CaseSensitive(ini.CaseSensitive());
    again.InputINI(rendered, commentMode);
    if (again.OutputINI() != rendered) {
        std::abort();
    }
    again.InsertData(text, commentMode);

    // Churn: remove every other key and every third section, then the rendering must still
    // read back as itself.
    for (std::int16_t i = 0; i < 64; ++i) {
        const std::string section = again.SectionByIndex(i);
        if (!again.SectionExists(section)) {
            break;
        }
        const std::vector<std::string> keys = again.GetSection(section);
        for (std::size_t k = 1; k < keys.size(); k += 2) {
            again.RemoveKey(section, keys[k]);
        }
        if (i % 3 == 2) {
            again.RemoveSection(section);
        }
    }
    const std::string churned = again.OutputINI();
    velmarin::IniClass third;
    third.CaseSensitive(ini.CaseSensitive());
    third.InputINI(churned, commentMode);
    if (third.OutputINI() != churned) {
        std::abort();
    }

    if (velmarin::IniClass::unescape(velmarin::IniClass::escape(text)) != text) {
        std::abort();
    }
    (void)velmarin::IniClass::unescape(text);
    return 0;
}
