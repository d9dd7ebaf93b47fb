// The one exception type of the system: a failure with a message text.
#pragma once

#include <stdexcept>
#include <string>

namespace kl {

// Thrown inside every module; each program catches it at its own boundary
// (builder load steps, converter log, FTP false result, editor message box).
class EKestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace kl
