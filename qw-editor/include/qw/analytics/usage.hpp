#pragma once
// The JSON string writer every outgoing message shares, and the usage event of a fatal fault.
#include <string>
#include <string_view>

namespace qw {

// The text as a JSON string literal: quote, backslash and line feed escaped, other control
// characters as \u00XX, everything else copied.
std::string json_quote(std::string_view text);

// A fault message shortened for privacy: each quotation replaced by its quote marks around "…"
// (an unclosed one drops the rest), then at most 300 characters.
std::string shortened_fault_message(std::string_view message);

// The "$exception" event of a fatal fault: its shortened message " at " its location, and the
// program's frames of the backtrace. Gives up rather than hang the ending program.
void record_crash(std::string_view version, std::string_view message, std::string_view location,
                  std::string_view backtrace);

}  // namespace qw
