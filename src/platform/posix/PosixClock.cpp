#include "platform/posix/PosixClock.h"

#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace velmarin {
namespace {

// Made once: building a named locale reads the locale files each time.
const std::locale& userLocale() {
    static const std::locale locale = [] {
        try {
            return std::locale("");
        } catch (const std::runtime_error&) {
            return std::locale::classic(); // a locale named in the environment but not installed
        }
    }();
    return locale;
}

} // namespace

std::string PosixClock::localDateTimeText() const {
    const std::time_t now = std::time(nullptr);
    if (now == m_lastSecond)
        return m_lastText;
    std::tm local{};
    ::localtime_r(&now, &local);
    std::ostringstream text;
    text.imbue(userLocale());
    text << std::put_time(&local, "%x %X");
    m_lastText = text.str();
    m_lastSecond = now;
    return m_lastText;
}

} // namespace velmarin
