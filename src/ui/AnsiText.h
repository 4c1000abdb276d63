#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace velmarin {

// The launcher's text is single bytes of Windows-1252; these convert where it meets Qt.
QString fromAnsi(std::string_view text);
// Characters that Windows-1252 cannot hold become '?', as the system's conversion does.
std::string toAnsi(const QString& text);

} // namespace velmarin
