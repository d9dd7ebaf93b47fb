// The settings LoomzBuilder converts item texts with, kept with the converter
// so every user of them (the builder, tests, the fuzz target) shares one copy.
#pragma once

namespace kl {

class TKWQuenbyXHTML;

// Sets the options the builder converts with: XHTML 1.0 Transitional,
// hyperlinks through the hyperlink list only, tables and lists as such,
// headings from h2 (the page has the h1), notes at the end of each item,
// every font of a Mac font table, body
// fragments without head, and the default font Arial,Helvetica,sans-serif at
// 10 points as one rule.
void ConfigureBuilderConverter(TKWQuenbyXHTML& converter);

}  // namespace kl
