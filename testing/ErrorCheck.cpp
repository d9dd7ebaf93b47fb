/*
 * Runs the action and judges only an EKestError: each part must appear somewhere in its message,
 * in any order.
 */
#include "testing/ErrorCheck.h"

#include "common/KestError.h"

namespace kl::test {

::testing::AssertionResult ThrowsErrorWith(const std::function<void()>& action,
                                           std::initializer_list<std::string_view> parts) {
    try {
        action();
    } catch (const EKestError& e) {
        const std::string_view message = e.what();
        for (const std::string_view part : parts) {
            // The first missing part ends the check, and the failure quotes both it and the whole
            // message.
            if (message.find(part) == std::string_view::npos) {
                return ::testing::AssertionFailure() << "the message lacks \"" << part << "\": " << message;
            }
        }
        return ::testing::AssertionSuccess();
    }
    // Reached when the action returned normally; exceptions of any other type pass through
    // uncaught.
    return ::testing::AssertionFailure() << "no EKestError was thrown";
}

}  // namespace kl::test
