#pragma once
// The call journal: when QNSIM_JOURNAL names a file, every entry-point call
// appends one line "Name(arguments)" to it, so tests can check what the
// program asked of the adapter. The arguments are the caller's text; secrets
// go in as Journal::Secret(...).
#include <string>
#include <string_view>

namespace sim::Journal {

// Appends the line; one write per line, so lines of concurrent calls never
// mix. Line breaks inside the text are written as "\n". Does nothing when
// QNSIM_JOURNAL is unset or the file cannot be opened.
void Write(std::string_view entryPoint, std::string_view arguments);

// How a secret appears in the journal: eight asterisks, nothing when empty.
std::string Secret(std::string_view secret);

} // namespace sim::Journal
