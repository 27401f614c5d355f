#pragma once

#include <stdexcept>

namespace korvane {

// A report that cannot be made; the message is the reason, for "Could not create the report: ".
class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace korvane
