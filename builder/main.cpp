// LoomzBuilder <project id> "<project folder>": builds one project's site.
#include "builder/CommandLine.h"

int main(int argc, char** argv) { return kl::RunLoomzBuilder(argc, argv); }
