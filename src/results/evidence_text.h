// Text read from the evidence (file names, partition names) as the
// program's own files hold it. Every byte of it can be read back, none of
// it is a control character that a terminal or a line splitter acts on,
// and a CSV field of it starts no spreadsheet formula. doc/formats.md
// describes the form.
#pragma once

#include <string>
#include <string_view>

// The case log's escapes, with every backslash as \\; CR, LF and TAB as \r, \n, \t;
// the other C0 controls, DEL and every byte that is no UTF-8 as \xHH; the
// C1 controls, U+2028 and U+2029 as \uXXXX. Every other character stays.
std::string evidenceText(std::string_view text);

// evidenceText with a single quote in front when it would begin with =,
// +, -, @ or a single quote: a spreadsheet shows the field as text, and a
// reader takes one leading quote off to have the text back.
std::string evidenceCsvField(std::string_view text);
