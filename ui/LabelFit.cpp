/*
 * Measures text in the label's own font and shortens the name, not the finished line, until the
 * whole line fits.
 */
#include "ui/LabelFit.h"

#include "common/Utf.h"
#include "platform/vcl/Graphics.h"

#include <algorithm>

bool FitsOnOneLine(const TLabel *label, const std::string &text)
{
    TCanvas canvas;
    canvas.Font->Assign(label->EffectiveFont());
    // Accelerator marks are not drawn as text, so they must not count towards the width.
    const std::string shown = label->ShowAccelChar ? StripAccelChars(text) : text;
    return text.find('\n') == std::string::npos && canvas.TextWidth(shown) <= label->Width;
}

std::string FitOnOneLine(const TLabel *label, const std::string &name, size_t most, size_t keep,
                         const std::function<std::string(const std::string &)> &line)
{
    const auto make = [&line](const std::string &n) { return line ? line(n) : n; };
    const size_t count = qn::Utf8Length(name);
    if (count <= most) {
        const std::string whole = make(name);
        if (FitsOnOneLine(label, whole))
            return whole;
    }
    // A 10-character name with `most` 8 and `keep` npos starts at 8 characters.
    keep = std::min({count, most, keep});
    const auto first = [&name](size_t n) { return std::string(qn::Utf8Prefix(name, n)) + ".."; };
    std::string cut = make(first(keep));
    // Stops at one character even when that is still too wide.
    while (keep > 1 && !FitsOnOneLine(label, cut))
        cut = make(first(--keep));
    return cut;
}
