#pragma once

#include <QString>
#include <string_view>

namespace korvane {

// A UTF-8 text of the data layer as Qt takes it: the reports' layouts and the screens alike.
inline QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace korvane
