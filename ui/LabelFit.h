#pragma once
// Texts cut to one line of a label, as wide as the label is: a name too
// wide keeps its first characters and "..", and the label's hint keeps the
// whole text.
#include "platform/vcl/StdCtrls.h"

#include <cstddef>
#include <functional>
#include <string>

// The line that shows `name` whole, or cut by characters: line(name) when it
// is at most `most` characters and fits the label's width; otherwise
// line(first + "..") with the most characters of name, at most `keep` (npos:
// `most`), that fit (one at least). line makes the label's whole line of a
// name (the name alone by default).
std::string FitOnOneLine(const TLabel *label, const std::string &name, size_t most = std::string::npos,
                         size_t keep = std::string::npos,
                         const std::function<std::string(const std::string &)> &line = {});

// Whether text stands on one line of the label without being cut.
bool FitsOnOneLine(const TLabel *label, const std::string &text);
