#include "ui/LabelFit.h"

#include "platform/vcl/Graphics.h"

#include <algorithm>

namespace {

// Characters of UTF-8 text (a byte that is no continuation byte starts one).
size_t CharCount(const std::string &text)
{
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The first n characters, never a split one.
std::string FirstChars(const std::string &text, size_t n)
{
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == n)
            return text.substr(0, i);
    return text;
}

} // namespace

bool FitsOnOneLine(const TLabel *label, const std::string &text)
{
    TCanvas canvas;
    canvas.Font->Assign(label->EffectiveFont());
    const std::string shown = label->ShowAccelChar ? StripAccelChars(text) : text;
    return text.find('\n') == std::string::npos && canvas.TextWidth(shown) <= label->Width;
}

std::string FitOnOneLine(const TLabel *label, const std::string &name, size_t most,
                         const std::function<std::string(const std::string &)> &line)
{
    const auto make = [&line](const std::string &n) { return line ? line(n) : n; };
    const size_t count = CharCount(name);
    if (count <= most) {
        const std::string whole = make(name);
        if (FitsOnOneLine(label, whole))
            return whole;
    }
    size_t keep = std::min(count, most);
    std::string cut = make(FirstChars(name, keep) + "..");
    while (keep > 1 && !FitsOnOneLine(label, cut))
        cut = make(FirstChars(name, --keep) + "..");
    return cut;
}
