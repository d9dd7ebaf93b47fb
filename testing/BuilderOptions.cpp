/*
 * Forwards to ConfigureBuilderConverter, so tests get exactly the builder's settings.
 */
#include "testing/BuilderOptions.h"

#include "builder/ConverterAdapter.h"
#include "converter/Converter.h"

namespace kl::test {

void UseBuilderOptions(TKWQuenbyXHTML& converter) { ConfigureBuilderConverter(converter); }

}  // namespace kl::test
