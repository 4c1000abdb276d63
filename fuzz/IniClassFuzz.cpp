#include "codec/IniClass.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A rendered document must parse back to a document that renders the same.
void requireReadsBackAsItself(const velmarin::IniClass& doc, bool commentMode) {
    const std::string rendered = doc.OutputINI();
    velmarin::IniClass reread;
    reread.CaseSensitive(doc.CaseSensitive());
    reread.InputINI(rendered, commentMode);
    if (reread.OutputINI() != rendered) {
        std::abort();
    }
}

} // namespace

// Parses arbitrary bytes (the first byte picks comment mode and case rule), checks that the
// rendering reads back, merges, removes keys and sections, checks again, and round-trips the
// value escaping.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool commentMode = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    velmarin::IniClass ini;
    ini.CaseSensitive((data[0] & 2) != 0);
    ini.InputINI(text, commentMode);
    requireReadsBackAsItself(ini, commentMode);

    ini.InsertData(ini.OutputINI() + "\n" + text, commentMode);
    for (std::int16_t i = 0; i < 64; ++i) {
        const std::string section = ini.SectionByIndex(i);
        if (!ini.SectionExists(section)) {
            break;
        }
        const std::vector<std::string> keys = ini.GetSection(section);
        for (std::size_t k = 1; k < keys.size(); k += 2) {
            ini.RemoveKey(section, keys[k]);
        }
        if (i % 3 == 2) {
            ini.RemoveSection(section);
        }
    }
    requireReadsBackAsItself(ini, commentMode);

    if (velmarin::IniClass::unescape(velmarin::IniClass::escape(text)) != text) {
        std::abort();
    }
    (void)velmarin::IniClass::unescape(text);
    return 0;
}
