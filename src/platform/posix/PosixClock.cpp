#include "platform/posix/PosixClock.h"

#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace velmarin {
namespace {

std::locale userLocale() {
    try {
        return std::locale("");
    } catch (const std::runtime_error&) {
        return std::locale::classic(); // a locale named in the environment but not installed
    }
}

} // namespace

std::string PosixClock::localDateTimeText() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::ostringstream text;
    text.imbue(userLocale());
    text << std::put_time(&local, "%x %X");
    return text.str();
}

} // namespace velmarin
