// The database creation tool: creates the project database from the schema,
// optionally with the demo project and further SQL scripts.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kl {

// Runs the tool on its arguments (without the program name):
//   kl-createdb [--force] [--demo] [--script FILE]... [--user NAME] [--database] [DATABASE]
// DATABASE comes from the shared connection setting (the argument,
// KESTLOOMZ_DATABASE, the settings file) and defaults to ../db/KestLoomz.gdb
// (relative to the working folder); its folder is created when missing.
// A server database is created through the server (password from
// ISC_PASSWORD or the terminal) and no local folder is made for it. An existing file is kept and the tool
// fails unless --force is given, which replaces it (never while a program
// has it open). Messages go to `out` and
// `err`; returns the exit status (0 success, 1 failure, 2 usage error).
[[nodiscard]] int RunCreateDb(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kl
