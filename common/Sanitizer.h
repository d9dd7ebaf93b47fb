// Whether this build runs under the address sanitizer: code that would
// manage memory its own way (pools, a prepared heap) leaves it to the
// sanitizer's heap then, so every block stays checked.
#pragma once

namespace kl {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace kl
