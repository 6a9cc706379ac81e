/*
 * Measures control texts in the font of their Qt widgets and collects those that need more pixels
 * than they have. CutTexts walks the tree below root and picks a check by the control's type:
 * labels have their own, while boxes and buttons share one and pass in the pixels the style draws
 * beside the text. Width is tested before height, and a control adds one entry at most. Describe
 * turns an entry into a line of text. The checks share only the vector handed down to them and
 * change no control.
 */
#include "tools/tour/TextFit.h"

#include "platform/vcl/StdCtrls.h"
#include "tools/tour/WindowWalk.h"

#include <QFontMetrics>
#include <QStringList>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace qntour {

namespace {

QString Q(const String &s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Walks up to the top of the tree, so a visible control on a hidden page or form counts as hidden.
// A null control counts as shown.
bool Shown(const TControl *control)
{
    for (const TControl *c = control; c; c = c->GetParent())
        if (!c->GetVisible())
            return false;
    return true;
}

int WidestLine(const QFontMetrics &fm, const QString &text)
{
    // Lines are measured one by one because horizontalAdvance does not break at a line feed: lines
    // of 40 and 65 pixels give 65, not their sum.
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// Texts reach the controls with CR LF or LF between lines.
QString Lines(const String &text)
{
    QString t = Q(text);
    t.remove(QLatin1Char('\r'));
    return t;
}

// The height all lines of a text take, one under the other.
int AllLinesHeight(const QFontMetrics &fm, const QString &text)
{
    // The rectangle is about a million pixels each way, so it never limits the text, and without a
    // single-line flag Qt breaks at each line feed.
    return fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), 0, text).height();
}

// A text of several lines is cut when the control is lower than its lines;
// a text of one line is measured across only.
void CheckLinesDown(const QFontMetrics &fm, const QString &text, int room, CutText cut, std::vector<CutText> &cuts)
{
    if (!text.contains(QLatin1Char('\n')))
        return;
    // cut came by value, so the caller's path, text and visibility are kept while the measurements
    // are replaced here. Lines exactly as high as the room still fit.
    cut.needed = AllLinesHeight(fm, text);
    cut.room = room;
    cut.wide = false;
    if (cut.needed > cut.room)
        cuts.push_back(cut);
}

void CheckLabel(TLabel *label, std::vector<CutText> &cuts)
{
    const QString text = Lines(label->DisplayText());
    if (text.isEmpty() || !label->Widget())
        return;
    const QFontMetrics fm(label->Widget()->font());
    CutText cut{PathOf(label), label->DisplayText(), 0, 0, true, Shown(label)};
    if (label->WordWrap) {
        // Each line against the width, all lines together against the height.
        const int width = std::max(1, label->Width());
        // Word wrap does not break inside a word, so a word wider than the label pushes the
        // rectangle past the given width: a 95 pixel word in an 80 pixel label needs 95 and has
        // 80. The height is left open to be compared afterwards.
        const QRect r = fm.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
        if (r.width() > width) {
            cut.needed = r.width();
            cut.room = width;
            cuts.push_back(cut);
        } else if (r.height() > label->Height()) {
            cut.needed = r.height();
            cut.room = label->Height();
            cut.wide = false;
            cuts.push_back(cut);
        }
        return;
    }
    cut.needed = WidestLine(fm, text);
    // A label that sizes itself is cut by its parent's edges instead.
    const bool sized = label->AutoSize && label->Parent;
    // The room runs from the label's left edge to the parent's right one: a client width of 300
    // and a Left of 220 leave 80. It is negative for a label that starts past that edge.
    cut.room = sized ? label->Parent->ClientWidth - label->Left : label->Width();
    if (cut.needed > cut.room) {
        cuts.push_back(cut);
        return;
    }
    CheckLinesDown(fm, text, sized ? label->Parent->ClientHeight - label->Top : label->Height(), cut, cuts);
}

// A box or button: the text beside or inside what the style draws around it.
void CheckButtonLike(TControl *control, int extra, std::vector<CutText> &cuts)
{
    const String caption = StripAccelChars(control->Caption);
    if (caption.empty() || !control->Widget())
        return;
    const QFontMetrics fm(control->Widget()->font());
    const QString text = Lines(caption);
    // With a widest line of 70, an indicator of 13 and a spacing of 6, the control needs 89 pixels
    // of its width.
    CutText cut{PathOf(control), caption, WidestLine(fm, text) + extra, control->Width(), true, Shown(control)};
    if (cut.needed > cut.room) {
        cuts.push_back(cut);
        return;
    }
    CheckLinesDown(fm, text, control->Height(), cut, cuts);
}

} // namespace

std::vector<CutText> CutTexts(TWinControl *root)
{
    std::vector<CutText> cuts;
    ForEachControl(root, [&](TControl *control) {
        QWidget *w = control->Widget();
        if (!w)
            return;
        QStyle *style = w->style();
        // The first type that matches decides; controls of other types are not measured.
        if (auto *label = dynamic_cast<TLabel *>(control)) {
            CheckLabel(label, cuts);
        } else if (dynamic_cast<TCheckBox *>(control)) {
            CheckButtonLike(control,
                            style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
                                style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w),
                            cuts);
        } else if (dynamic_cast<TRadioButton *>(control)) {
            CheckButtonLike(control,
                            style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
                                style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w),
                            cuts);
        } else if (dynamic_cast<TButton *>(control)) {
            // The frame counts twice, once for each side of the text.
            CheckButtonLike(control,
                            style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w) +
                                2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w),
                            cuts);
        }
    });
    return cuts;
}

std::string Describe(const CutText &cut)
{
    return cut.path + " \"" + cut.text + "\" needs " + std::to_string(cut.needed) + " px " +
           (cut.wide ? "across" : "down") + ", has " + std::to_string(cut.room) + (cut.shown ? "" : " (hidden)");
}

} // namespace qntour
