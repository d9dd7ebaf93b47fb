// Checking that an action fails with the message a user would need.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string_view>

namespace kl::test {

// Success when `action` throws EKestError whose message holds every one of
// `parts`; otherwise a failure showing the message (or that none came).
::testing::AssertionResult ThrowsErrorWith(const std::function<void()>& action,
                                           std::initializer_list<std::string_view> parts);

}  // namespace kl::test
