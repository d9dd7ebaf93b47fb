// The converter set up exactly as LoomzBuilder sets it up, for tests that
// check what the builder's pages get.
#pragma once

namespace kl {
class TKWQuenbyXHTML;
}

namespace kl::test {

// Applies the builder's own converter settings (no copy of them).
void UseBuilderOptions(TKWQuenbyXHTML& converter);

}  // namespace kl::test
