// Binding of labels, buttons, edits, memos, check boxes, radio buttons, combo boxes,
// group boxes and list boxes.
#include "platform/vcl/qt/QtCommon.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>
#include <QToolTip>
#include <QValidator>

namespace vclqt {

// ---- label ----

QWidget *NewLabel(TLabel *label)
{
    auto *w = new Vcl<QLabel>(label);
    // Plain text keeps QLabel from guessing at rich text, so a caption such as <b>x</b> shows as
    // typed.
    w->setTextFormat(Qt::PlainText);
    return w;
}

// Copies the label's text, wrapping and alignment into its widget, and does nothing while there is
// no widget.
void PushLabel(TLabel *label)
{
    auto *w = static_cast<QLabel *>(label->ExistingWidget());
    if (!w)
        return;
    w->setTextFormat(Qt::PlainText);
    w->setText(Q(label->DisplayText()));
    w->setWordWrap(label->GetWordWrap());
    // Qt keeps both directions in one value, so the horizontal flag is chosen here, joined with
    // the vertical one below, and set in one call. What is neither centred nor right-justified
    // goes left.
    Qt::Alignment a = label->GetAlignment() == taCenter         ? Qt::AlignHCenter
                      : label->GetAlignment() == taRightJustify ? Qt::AlignRight
                                                                : Qt::AlignLeft;
    a |= label->GetLayout() == tlCenter   ? Qt::AlignVCenter
         : label->GetLayout() == tlBottom ? Qt::AlignBottom
                                          : Qt::AlignTop;
    w->setAlignment(a);
}

namespace {
// Gives the size a text takes in a font, at least one line high. With wrapping, the lines are
// broken at the given width; without it, the room of 100000 pixels is meant to be wider than any
// caption.
TPoint MeasureLabel(const QFont &font, const QString &text, bool wordWrap, int width)
{
    QFontMetrics fm(font);
    if (wordWrap) {
        // A label may have no width yet; at least one pixel is given so that the rectangle to wrap
        // in is never empty.
        QRect r = fm.boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, text);
        return TPoint{r.width(), std::max(r.height(), fm.height())};
    }
    // A space stands in for an empty text to get the height of a line, while the width returned is
    // still 0.
    QRect r = fm.boundingRect(QRect(0, 0, 100000, 100000), 0, text.isEmpty() ? QStringLiteral(" ") : text);
    return TPoint{text.isEmpty() ? 0 : fm.horizontalAdvance(text), std::max(r.height(), fm.height())};
}
} // namespace

// Looks the size up by a key made of font name, height, style, wrapping, width and text, and calls
// MeasureLabel only on a miss. The cache is a plain static with no lock, so calls must not run at
// the same time on several threads.
TPoint LabelTextSize(const TLabel *label)
{
    // Labels are measured again on every change of caption, font, parent or
    // size, mostly with a text and font measured before; the key holds what
    // the measure depends on, so a hit makes no Qt font or string.
    static std::unordered_map<std::string, TPoint> cache;
    const TFont *font = label->EffectiveFont();
    const bool wrap = label->GetWordWrap();
    // The width matters only to a wrapping label. Taking 0 otherwise lets a label that doesn't
    // wrap find its entry again after a resize.
    const int width = wrap ? label->GetWidth() : 0;
    const TFontStyles style = font->GetStyle();
    // One bit for each style, so bold and underline together give 1 + 4 = 5 and no two
    // combinations share a number.
    const int styleBits = (style.Contains(fsBold) ? 1 : 0) | (style.Contains(fsItalic) ? 2 : 0) |
                          (style.Contains(fsUnderline) ? 4 : 0) | (style.Contains(fsStrikeOut) ? 8 : 0);
    const String text = label->DisplayText();
    // A bold, underlined font "Sans" of height -13 with the unwrapped text OK gives Sans, a null
    // character, -13,5,-0, another null character and OK. The text comes last, so whatever it
    // holds cannot be mistaken for another part of the key.
    std::string key = font->GetName();
    key += '\0';
    key += std::to_string(font->GetHeight());
    key += ',';
    key += std::to_string(styleBits);
    key += wrap ? ",w" : ",-";
    key += std::to_string(width);
    key += '\0';
    key += text;
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    const TPoint size = MeasureLabel(ToQFont(font), Q(text), wrap, width);
    // At 1024 entries the whole cache is emptied rather than aged, which bounds its memory; texts
    // still in use are simply measured again.
    if (cache.size() >= 1024)
        cache.clear();
    cache.emplace(std::move(key), size);
    return size;
}

// ---- button ----

namespace {
// The style draws a default button as it draws a focused one: the focus on it
// gets a mark of its own.
class ButtonWidget : public Vcl<QPushButton> {
public:
    explicit ButtonWidget(TButton *button) : Vcl<QPushButton>(button) {}

protected:
    // Lets the style draw the button, then adds the focus mark on top if it is the default button;
    // drawn first, the mark would be painted over. PushButton sets the default state tested here.
    void paintEvent(QPaintEvent *e) override
    {
        QPushButton::paintEvent(e);
        if (isDefault())
            PaintFocusMark(this, 3);
    }
};
} // namespace

// The clicked signal is what leads to TButton::Click here, so GenericClick is turned off. The
// control is read from the widget at each click instead of being captured, and a null or
// differently typed one is passed over.
QWidget *NewButton(TButton *button)
{
    auto *w = new ButtonWidget(button);
    w->GenericClick = false;
    QObject::connect(w, &QPushButton::clicked, [w] {
        if (auto *b = dynamic_cast<TButton *>(w->Control))
            Guard([&] { b->Click(); });
    });
    return w;
}

void PushButton(TButton *button)
{
    auto *w = static_cast<QPushButton *>(button->ExistingWidget());
    if (!w)
        return;
    w->setText(Q(button->GetCaption()));
    // This also decides whether ButtonWidget::paintEvent adds its focus mark.
    w->setDefault(button->GetLooksDefault());
}

// ---- edit ----

namespace {
// What an edit or a combo box's field takes is the control's to say (its
// limits): a change that would not fit is refused whole, and the line edit
// goes back to what it had, rather than cut where it went in.
class FieldInput : public QValidator {
public:
    // The face is the widget whose control is asked; the parent owns the validator. For an edit
    // both are the same widget, for a combo box the parent is the line edit inside the face.
    FieldInput(QWidget *face, QObject *parent) : QValidator(parent), m_face(face) {}

    // Asks TakesInput of the control behind the face. The answer is Acceptable or Invalid and not
    // Intermediate, since a text either fits or is refused; with no face or another kind of
    // control, everything is accepted.
    State validate(QString &input, int &) const override
    {
        bool taken = true;
        if (Face *face = FaceOf(m_face)) {
            if (auto *edit = dynamic_cast<TEdit *>(face->Control))
                Guard([&] { taken = edit->TakesInput(S(input)); });
            else if (auto *combo = dynamic_cast<TComboBox *>(face->Control))
                Guard([&] { taken = combo->TakesInput(S(input)); });
        }
        return taken ? Acceptable : Invalid;
    }

private:
    QWidget *m_face;
};

// The limits are the control's: the line edit cuts nothing itself.
void TakeInputThroughControl(QLineEdit *line, QWidget *face)
{
    line->setMaxLength(32767);
    // PushComboOptions comes here on each push, so a line edit that already has this validator
    // keeps it. A line edit newly made by the combo box has none and gets one.
    if (!dynamic_cast<const FieldInput *>(line->validator()))
        line->setValidator(new FieldInput(face, line));
}

// The balloon by a field: a tool tip's look in a window that takes no focus.
class FieldBalloon : public QLabel {
public:
    // The field is the parent, which makes it the balloon's owner and lets BalloonOf find it among
    // the field's children; the window flags still make it a window of its own.
    explicit FieldBalloon(QWidget *field)
        : QLabel(field, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), m_field(field)
    {
        setObjectName(QStringLiteral("FieldBalloon"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setPalette(QToolTip::palette());
        setForegroundRole(QPalette::ToolTipText);
        setBackgroundRole(QPalette::ToolTipBase);
        setAutoFillBackground(true);
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setMargin(4);
        m_timer.setSingleShot(true);
        // The timer only hides; hideEvent does the rest of the cleaning up, as for any other way
        // of closing.
        QObject::connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    }

    // Sets the text, then the size, then the place, as each depends on the one before. Called
    // while the balloon shows, it replaces the text and starts the time again.
    void Show(const QString &text)
    {
        setText(text);
        // Frame and margin count on both sides: with a frame of 1 and the margin of 4 that is 10,
        // so a text 100 pixels wide gets a balloon of 112. Beyond 320 the text wraps.
        const int frame = 2 * (frameWidth() + margin());
        setFixedWidth(std::min(fontMetrics().horizontalAdvance(text) + frame + 2, 320));
        // The height follows from the width just fixed, so the two lines can't change places.
        setFixedHeight(heightForWidth(width()));
        // Under the field, or above it where the screen ends below it.
        QPoint at = m_field->mapToGlobal(QPoint(0, m_field->height() + 2));
        if (const QScreen *screen = m_field->screen()) {
            const QRect area = screen->availableGeometry();
            // With the field's top at 1000 and its height 24, the balloon starts at 1026; if it is
            // 30 high and the area ends at 1039, it goes to 1000 - 30 - 2 = 968 instead.
            if (at.y() + height() > area.bottom())
                at.setY(m_field->mapToGlobal(QPoint(0, 0)).y() - height() - 2);
            // The inner maximum keeps the upper bound from falling below the lower one when the
            // balloon is wider than the area; std::clamp is undefined for such bounds.
            at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        }
        move(at);
        // The filter goes in only when the balloon comes up from hidden, matching its removal in
        // hideEvent. The window is noted so that eventFilter can tell its moves from those of
        // other windows.
        if (!isVisible()) {
            qApp->installEventFilter(this);
            m_window = m_field->window();
        }
        show();
        // As long as a tool tip of its length stays.
        m_timer.start(10000 + 40 * static_cast<int>(text.size()));
    }

protected:
    // Installed on the application, this sees the events of its other objects too, hence the
    // checks of the receiver below. It returns false throughout, so the key or click that hides
    // the balloon still reaches its target.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress: {
            // The user goes on; modifiers alone (the Ctrl of a paste) do not.
            const int key = static_cast<QKeyEvent *>(e)->key();
            // Qt numbers Shift, Control, Meta, Alt and the lock keys in one run, from Key_Shift to
            // Key_ScrollLock; a key outside it hides the balloon.
            if (key < Qt::Key_Shift || key > Qt::Key_ScrollLock)
                hide();
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::Wheel: hide(); break;
        case QEvent::FocusOut:
            // The focus may have been in a child of the field, such as the line edit in a combo
            // box, so children count as the field.
            if (o == m_field || m_field->isAncestorOf(qobject_cast<QWidget *>(o)))
                hide();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            // The balloon is placed in screen coordinates and doesn't follow: once the field or
            // its window moves, resizes, hides or is deactivated, it would be left in the wrong
            // place.
            if (o == m_window || o == m_field)
                hide();
            break;
        default: break;
        }
        return false;
    }

    // The timer and the event filter both end here through hide(), so removing the filter and
    // stopping the timer is done in one place.
    void hideEvent(QHideEvent *e) override
    {
        qApp->removeEventFilter(this);
        m_timer.stop();
        QLabel::hideEvent(e);
    }

private:
    QWidget *m_field;
    // A QPointer, as the window may be destroyed while its address is still kept for comparison.
    QPointer<QWidget> m_window;
    QTimer m_timer;
};

FieldBalloon *BalloonOf(const QWidget *field)
{
    return field ? field->findChild<FieldBalloon *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}
} // namespace

// Shows the text by the field, making the balloon at first use and reusing it afterwards. A field
// without a widget, or with one that isn't visible, gets none.
void ShowFieldBalloon(TWinControl *field, const String &text)
{
    QWidget *w = field->ExistingWidget();
    if (!w || !w->isVisible())
        return;
    FieldBalloon *balloon = BalloonOf(w);
    if (!balloon)
        balloon = new FieldBalloon(w);
    balloon->Show(Q(text));
}

// A hidden balloon keeps its last text, so visibility is tested too; the result is empty when none
// is showing.
String FieldBalloonText(const TWinControl *field)
{
    const FieldBalloon *balloon = BalloonOf(field->ExistingWidget());
    return balloon && balloon->isVisible() ? S(balloon->text()) : String();
}

QWidget *NewEdit(TEdit *edit)
{
    auto *w = new Vcl<QLineEdit>(edit);
    TakeInputThroughControl(w, w);
    // textEdited comes from the user's changes and not from setText, so a text set by PushEdit
    // isn't reported back as typing.
    QObject::connect(w, &QLineEdit::textEdited, [w](const QString &text) {
        if (auto *e = dynamic_cast<TEdit *>(w->Control))
            Guard([&] { e->UserEdited(S(text)); });
    });
    return w;
}

void PushEdit(TEdit *edit)
{
    auto *w = static_cast<QLineEdit *>(edit->ExistingWidget());
    if (!w)
        return;
    QSignalBlocker block(w);
    // Any password character switches to Qt's password mode; the character itself isn't handed on.
    w->setEchoMode(edit->GetPasswordChar() ? QLineEdit::Password : QLineEdit::Normal);
    w->setReadOnly(edit->GetReadOnly());
    QString text = Q(edit->GetText());
    // setText moves the cursor to the end and drops the selection and undo history, so an equal
    // text is left alone. Otherwise a push in the middle of typing would throw the cursor about.
    if (w->text() != text)
        w->setText(text);
}

// With a selection the cursor may stand at its end: if characters 1 to 3 of "hello" are selected
// from left to right, the cursor is at 4, but the start returned is 1. With no widget it is 0.
int EditSelStart(const TEdit *edit)
{
    auto *w = static_cast<QLineEdit *>(edit->ExistingWidget());
    if (!w)
        return 0;
    return w->hasSelectedText() ? w->selectionStart() : w->cursorPosition();
}

int EditSelLength(const TEdit *edit)
{
    auto *w = static_cast<QLineEdit *>(edit->ExistingWidget());
    return w ? static_cast<int>(w->selectedText().size()) : 0;
}

// A length of 0 or less just places the cursor, which also clears any selection.
void EditSetSel(TEdit *edit, int start, int length)
{
    auto *w = static_cast<QLineEdit *>(edit->ExistingWidget());
    if (!w)
        return;
    if (length > 0)
        w->setSelection(start, length);
    else
        w->setCursorPosition(start);
}

// ---- memo ----

QWidget *NewMemo(TMemo *memo)
{
    auto *w = new Vcl<QPlainTextEdit>(memo);
    // Tab moves on, as from any other control.
    w->setTabChangesFocus(true);
    // Unlike the line edit's textEdited, textChanged also fires when the program sets the text, so
    // PushMemo has to block signals for UserEdited to hear of typing alone.
    QObject::connect(w, &QPlainTextEdit::textChanged, [w] {
        if (auto *m = dynamic_cast<TMemo *>(w->Control))
            Guard([&] { m->UserEdited(S(w->toPlainText())); });
    });
    return w;
}

// Brings the memo's settings and text to the widget with its signals blocked, so that the text set
// here doesn't come back through UserEdited.
void PushMemo(TMemo *memo)
{
    auto *w = static_cast<QPlainTextEdit *>(memo->ExistingWidget());
    if (!w)
        return;
    QSignalBlocker block(w);
    w->setReadOnly(memo->GetReadOnly());
    w->setLineWrapMode(memo->GetWordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    TScrollStyle s = memo->GetScrollBars();
    // A scroll bar the memo asks for is always on; one it doesn't ask for still appears when the
    // text needs it, as the policy is not switched to off.
    w->setVerticalScrollBarPolicy(s == ssVertical || s == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    w->setHorizontalScrollBarPolicy(s == ssHorizontal || s == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    QString text = Q(memo->GetText());
    // setPlainText resets the cursor and the undo history, so the text is replaced only when it
    // differs.
    if (w->toPlainText() != text)
        w->setPlainText(text);
}

// ---- check box and radio button ----

QWidget *NewCheckBox(TCheckBox *box)
{
    auto *w = new Vcl<QCheckBox>(box);
    w->GenericClick = false;
    // clicked is raised by the user's action and not by setCheckState, so UserToggled doesn't run
    // for a state pushed from the control.
    QObject::connect(w, &QCheckBox::clicked, [w] {
        if (auto *b = dynamic_cast<TCheckBox *>(w->Control))
            Guard([&] { b->UserToggled(); });
    });
    return w;
}

void PushCheckBox(TCheckBox *box)
{
    auto *w = static_cast<QCheckBox *>(box->ExistingWidget());
    if (!w)
        return;
    QSignalBlocker block(w);
    w->setText(Q(box->GetCaption()));
    w->setTristate(box->GetAllowGrayed());
    // Checked and grayed are matched by name; what remains is shown unchecked.
    w->setCheckState(box->GetState() == cbChecked  ? Qt::Checked
                     : box->GetState() == cbGrayed ? Qt::PartiallyChecked
                                                   : Qt::Unchecked);
    // Right-to-left layout is what puts the caption to the left of the box.
    w->setLayoutDirection(box->GetAlignment() == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

QWidget *NewRadioButton(TRadioButton *button)
{
    auto *w = new Vcl<QRadioButton>(button);
    w->GenericClick = false;
    // Exclusivity is the class layer's (same parent), not Qt's.
    w->setAutoExclusive(false);
    QObject::connect(w, &QRadioButton::clicked, [w] {
        if (auto *b = dynamic_cast<TRadioButton *>(w->Control))
            Guard([&] { b->UserClicked(); });
    });
    return w;
}

void PushRadioButton(TRadioButton *button)
{
    auto *w = static_cast<QRadioButton *>(button->ExistingWidget());
    if (!w)
        return;
    QSignalBlocker block(w);
    w->setText(Q(button->GetCaption()));
    // Unchecking works because NewRadioButton turned auto-exclusion off; Qt refuses to uncheck the
    // checked button of an exclusive group.
    w->setChecked(button->GetChecked());
    w->setLayoutDirection(button->GetAlignment() == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

// ---- combo box ----

namespace {
class ComboWidget : public Vcl<QComboBox> {
public:
    explicit ComboWidget(TComboBox *c) : Vcl<QComboBox>(c) {}
    bool Dropped = false;

protected:
    // OnDropDown runs before the list opens, so items its handler pushes are in the list shown.
    // During the handler ComboDroppedDown still gives false.
    void showPopup() override
    {
        if (auto *c = dynamic_cast<TComboBox *>(Control); c && c->OnDropDown)
            Guard([&] { c->OnDropDown(c); });
        Dropped = true;
        QComboBox::showPopup();
    }
    // The flag is cleared before OnCloseUp, so a handler that asks finds the list closed.
    void hidePopup() override
    {
        QComboBox::hidePopup();
        Dropped = false;
        if (auto *c = dynamic_cast<TComboBox *>(Control); c && c->OnCloseUp)
            Guard([&] { c->OnCloseUp(c); });
    }
    // A disabled drop-down list is a disabled field, filled with the disabled
    // field's colour as edits are: the style's face of a drop-down list looks
    // the same whether it takes a choice or not.
    void paintEvent(QPaintEvent *e) override
    {
        if (isEnabled() || isEditable()) {
            QComboBox::paintEvent(e);
            return;
        }
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // The option claims to be editable just for the frame, which gives the look of a field. It
        // is set back for the label, since Qt's common style leaves out the text of an editable
        // combo box.
        option.editable = true;
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        option.editable = false;
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};
} // namespace

QWidget *NewComboBox(TComboBox *combo)
{
    auto *w = new ComboWidget(combo);
    w->GenericClick = false;
    // Without this, Enter in the field would add the typed text to the widget's list, which would
    // then no longer match the control's items.
    w->setInsertPolicy(QComboBox::NoInsert);
    QObject::connect(w, QOverload<int>::of(&QComboBox::activated), [w](int index) {
        if (auto *c = dynamic_cast<TComboBox *>(w->Control))
            Guard([&] { c->UserSelected(index); });
    });
    PushComboOptions(combo);
    return w;
}

// Sets whether the text can be edited, the input check and the length of the list. The line edit
// exists only while the widget is editable, so what hangs on it is set up here and not in
// NewComboBox.
void PushComboOptions(TComboBox *combo)
{
    auto *w = static_cast<QComboBox *>(combo->ExistingWidget());
    if (!w)
        return;
    QSignalBlocker block(w);
    bool editable = combo->GetStyle() == csDropDown || combo->GetStyle() == csSimple;
    // Acting on a change alone matters: becoming editable makes a new line edit, and each needs
    // its textEdited connected exactly once.
    if (w->isEditable() != editable) {
        w->setEditable(editable);
        if (editable && w->lineEdit()) {
            QObject::connect(w->lineEdit(), &QLineEdit::textEdited, [w](const QString &text) {
                if (auto *c = dynamic_cast<TComboBox *>(FaceOf(w)->Control))
                    Guard([&] { c->UserEdited(S(text)); });
            });
        }
    }
    if (editable && w->lineEdit())
        TakeInputThroughControl(w->lineEdit(), w);
    w->setMaxVisibleItems(combo->GetDropDownCount());
}

void PushComboItems(TComboBox *combo)
{
    auto *w = static_cast<QComboBox *>(combo->ExistingWidget());
    if (!w)
        return;
    {
        QSignalBlocker block(w);
        w->clear();
        TStrings *items = combo->GetItems();
        for (int i = 0; i < items->GetCount(); ++i)
            w->addItem(Q(items->Get(i)));
    }
    // Clearing and refilling disturbs the current index, and Qt selects the first item added to an
    // empty list, so the control's index and text are pushed again.
    PushComboIndex(combo);
}

void PushComboIndex(TComboBox *combo)
{
    auto *w = static_cast<QComboBox *>(combo->ExistingWidget());
    if (!w)
        return;
    QSignalBlocker block(w);
    w->setCurrentIndex(combo->GetItemIndex());
    // Setting the index also overwrites the field's text, so the control's own text goes in
    // afterwards. With index -1 and the text "abc", the field is first emptied and then shows
    // "abc".
    if (w->isEditable())
        w->setEditText(Q(combo->GetText()));
}

bool ComboDroppedDown(const TComboBox *combo)
{
    auto *w = dynamic_cast<ComboWidget *>(combo->ExistingWidget());
    return w && w->Dropped;
}

// ---- group box ----

namespace {
// Drawn as the class library draws it: an etched frame inside the box's own
// rectangle, its top line through the middle of the caption's first line, the
// caption over that line from x = 8, and nothing filled, so the parent shows
// through.
class GroupBoxWidget : public Vcl<QWidget> {
public:
    explicit GroupBoxWidget(TGroupBox *box) : Vcl<QWidget>(box) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!Control)
            return;
        QPainter p(this);
        const QFontMetrics fm(font());
        const QColor shadow = ToQColor(clBtnShadow), light = ToQColor(clBtnHighlight);
        // With a font 16 pixels high the top line is at 16 / 2 - 1 = 7, so a box of 100 by 60 has
        // an outer frame from y = 7, 53 high.
        const int top = fm.height() / 2 - 1;
        const QRect outer(0, top, width(), height() - top);
        // A shadow rectangle and a light one a pixel to the right and below it: the groove.
        // Lines as filled points: at a scale that is not whole, each still
        // covers a device pixel of its own.
        auto frame = [&](QRect r, const QColor &colour) {
            p.fillRect(r.left(), r.top(), r.width(), 1, colour);
            p.fillRect(r.left(), r.top(), 1, r.height(), colour);
            p.fillRect(r.right(), r.top(), 1, r.height(), colour);
            p.fillRect(r.left(), r.bottom(), r.width(), 1, colour);
        };
        const QString caption = Q(StripAccelChars(Control->GetCaption()));
        const QRect text(8, 0, caption.isEmpty() ? 0 : fm.horizontalAdvance(caption), fm.height());
        // The caption's rectangle is cut out of the clip, which leaves a gap in the top line
        // without painting a background there.
        if (!caption.isEmpty())
            p.setClipRegion(QRegion(rect()) - QRegion(text));
        // For that box the light frame spans x 1 to 99 and the shadow x 0 to 98. The shadow is
        // drawn second and wins where the two cross.
        frame(outer.adjusted(1, 1, 0, 0), light);
        frame(outer.adjusted(0, 0, -1, -1), shadow);
        if (caption.isEmpty())
            return;
        // The clip still excludes the caption's rectangle and would swallow the text.
        p.setClipping(false);
        p.setPen(isEnabled() ? palette().color(QPalette::WindowText) : ToQColor(clGrayText));
        p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
    }
};
} // namespace

QWidget *NewGroupBox(TGroupBox *box)
{
    return new GroupBoxWidget(box);
}

// A repaint is enough, as paintEvent reads the caption from the control each time.
void PushGroupBox(TGroupBox *box)
{
    if (QWidget *w = box->ExistingWidget())
        w->update();
}

// ---- list box ----

namespace {
class ListBoxWidget : public Vcl<QListWidget> {
public:
    explicit ListBoxWidget(TListBox *list) : Vcl<QListWidget>(list) {}

protected:
    // The first-row helper sees the key before the list does; the list then handles it in any
    // case.
    void keyPressEvent(QKeyEvent *e) override
    {
        ChooseFirstRowOnKey(this, e);
        Vcl<QListWidget>::keyPressEvent(e);
    }
};
} // namespace

QWidget *NewListBox(TListBox *list)
{
    auto *w = new ListBoxWidget(list);
    w->GenericClick = false;
    // This signal also fires when the program changes the row, which is why PushListBox blocks
    // signals while it works.
    QObject::connect(w, &QListWidget::currentRowChanged, [w](int row) {
        if (auto *l = dynamic_cast<TListBox *>(w->Control))
            Guard([&] { l->UserSelected(row); });
    });
    return w;
}

void PushListBox(TListBox *list)
{
    auto *w = static_cast<QListWidget *>(list->ExistingWidget());
    if (!w)
        return;
    QSignalBlocker block(w);
    TStrings *items = list->GetItems();
    // Equal counts are checked first, so item(i) exists for each index compared, and the loop
    // stops at the first difference. An unchanged list isn't rebuilt and keeps its scroll
    // position.
    bool same = w->count() == items->GetCount();
    for (int i = 0; same && i < items->GetCount(); ++i)
        same = w->item(i)->text() == Q(items->Get(i));
    if (!same) {
        w->clear();
        for (int i = 0; i < items->GetCount(); ++i)
            w->addItem(Q(items->Get(i)));
    }
    // Done in both cases, as a rebuild loses the current row and an unchanged list may still have
    // a new index; -1 means no row.
    w->setCurrentRow(list->GetItemIndex());
}

} // namespace vclqt
