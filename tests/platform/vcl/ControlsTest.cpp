// Controls fire the class library's events exactly once, from code and from the user.
#include "VclTestSupport.h"

#include "platform/vcl/qt/QtBridge.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

class TFormSettings : public TForm {
public:
    Recorder &log;
    TCheckBox *chkAuto;
    TComboBox *cboMode;
    TEdit *editName;
    TPanel *panelBand;
    TRadioButton *rBtnA, *rBtnB;
    TListView *lvList;

    TFormSettings(TComponent *owner, Recorder &r) : TForm(owner), log(r)
    {
        chkAuto = new TCheckBox(this);
        chkAuto->Name = "chkAuto";
        chkAuto->Parent = this;
        chkAuto->OnClick = [this](TObject *) { log("chkAutoClick"); };
        cboMode = new TComboBox(this);
        cboMode->Name = "cboMode";
        cboMode->Parent = this;
        cboMode->Style = csDropDownList;
        cboMode->Items->Add("Auto");
        cboMode->Items->Add("Manual");
        cboMode->OnClick = [this](TObject *) { log("cboModeClick"); };
        cboMode->OnChange = [this](TObject *) { log("cboModeChange"); };
        cboMode->ItemIndex = 0;
        editName = new TEdit(this);
        editName->Name = "editName";
        editName->Parent = this;
        editName->OnChange = [this](TObject *) { log("editNameChange"); };
        editName->Text = "built";
        panelBand = new TPanel(this);
        panelBand->Parent = this;
        rBtnA = new TRadioButton(this);
        rBtnA->Parent = panelBand;
        rBtnA->OnClick = [this](TObject *) { log("rBtnAClick"); };
        rBtnB = new TRadioButton(this);
        rBtnB->Parent = panelBand;
        rBtnB->OnClick = [this](TObject *) { log("rBtnBClick"); };
        rBtnA->Checked = true;
        lvList = new TListView(this);
        lvList->Parent = this;
        lvList->ViewStyle = vsReport;
        lvList->OnSelectItem = [this](TObject *, TListItem *item, bool selected) {
            log("lvListSelectItem " + std::string(item->Caption) + (selected ? " on" : " off"));
        };
        for (const char *c : {"one", "two"})
            lvList->Items->Add()->Caption = c;
        lvList->ItemIndex = 0;
        OnCreate = [this](TObject *) {
            log("FormCreate");
            chkAuto->Checked = true;
        };
        OnShow = [this](TObject *) { log("FormShow"); };
    }
};

using ControlsTest = VclTest;

TEST_F(ControlsTest, EventsFireOnceFromCodeAndFromTheUserAndNeverWhileBuilding)
{
    Recorder log;
    auto *f = NewForm<TFormSettings>(Application, log);
    f->Show();
    EXPECT_EQ(log.Joined(), "FormCreate, chkAutoClick, FormShow");

    log.calls.clear();
    f->chkAuto->Checked = true;                                   // unchanged: nothing
    f->chkAuto->Checked = false;                                  // from code: OnClick
    static_cast<QCheckBox *>(f->chkAuto->Widget())->click();      // the user: OnClick
    f->cboMode->ItemIndex = 1;                                    // from code: nothing
    static_cast<QComboBox *>(f->cboMode->Widget())->activated(0); // the user
    f->editName->Text = "Office";                                 // from code: OnChange
    f->editName->Text = "Office";                                 // unchanged: nothing
    static_cast<QLineEdit *>(f->editName->Widget())->textEdited("Home");
    f->rBtnB->Checked = true;                                 // checks B, unchecks A without an event
    static_cast<QRadioButton *>(f->rBtnB->Widget())->click(); // already checked: nothing
    f->lvList->ItemIndex = 1;
    EXPECT_EQ(log.Joined(), "chkAutoClick, chkAutoClick, cboModeClick, cboModeChange, editNameChange, editNameChange, "
                            "rBtnBClick, lvListSelectItem one off, lvListSelectItem two on");
    EXPECT_TRUE(f->chkAuto->Checked);
    EXPECT_EQ(f->cboMode->ItemIndex, 0);
    EXPECT_EQ(std::string(f->cboMode->Text), "Auto");
    EXPECT_EQ(std::string(f->editName->Text), "Home");
    EXPECT_FALSE(f->rBtnA->Checked);
    EXPECT_TRUE(static_cast<QRadioButton *>(f->rBtnB->Widget())->isChecked());
    EXPECT_FALSE(static_cast<QRadioButton *>(f->rBtnA->Widget())->isChecked());
}

// A window's widgets come into being when it is first shown or a widget is first
// asked for, carrying everything set before; a form never shown costs none.
TEST_F(ControlsTest, WidgetsAreMadeWithTheirStateWhenTheWindowIsFirstShown)
{
    Recorder log;
    auto *f = NewForm<TFormSettings>(Application, log);
    EXPECT_EQ(f->ExistingWidget(), nullptr);
    EXPECT_EQ(f->chkAuto->ExistingWidget(), nullptr);
    EXPECT_EQ(f->rBtnA->ExistingWidget(), nullptr);
    EXPECT_TRUE(f->chkAuto->Checked);
    EXPECT_FALSE(f->chkAuto->Showing());
    f->editName->SelStart = 1;
    f->editName->SelLength = 3;
    EXPECT_EQ(f->editName->SelStart, 1);
    EXPECT_EQ(f->editName->SelLength, 3);
    f->rBtnA->BringToFront(); // stacked above its later sibling
    f->cboMode->ItemIndex = 1;
    EXPECT_EQ(std::string(f->lvList->TopItem->Caption), "one");

    f->Show();
    auto *box = static_cast<QCheckBox *>(f->chkAuto->Widget());
    ASSERT_NE(f->chkAuto->ExistingWidget(), nullptr);
    EXPECT_TRUE(f->Widget()->isVisible());
    EXPECT_EQ(box->objectName(), "chkAuto");
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->parentWidget(), f->Widget());
    auto *combo = static_cast<QComboBox *>(f->cboMode->Widget());
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), "Manual");
    auto *edit = static_cast<QLineEdit *>(f->editName->Widget());
    EXPECT_EQ(edit->text(), "built");
    EXPECT_EQ(edit->selectionStart(), 1);
    EXPECT_EQ(edit->selectedText(), "uil");
    const auto &siblings = f->panelBand->Widget()->children();
    EXPECT_GT(siblings.indexOf(f->rBtnA->Widget()), siblings.indexOf(f->rBtnB->Widget()));
    EXPECT_TRUE(static_cast<QRadioButton *>(f->rBtnA->Widget())->isChecked());
    EXPECT_EQ(static_cast<QTreeWidget *>(f->lvList->Widget())->topLevelItemCount(), 2);
    EXPECT_EQ(log.Joined(), "FormCreate, chkAutoClick, FormShow") << "making widgets fires nothing";

    // A control joining a window whose widgets exist gets its own at once.
    auto *label = new TLabel(f);
    label->Name = "lblLate";
    label->Caption = "late";
    label->Parent = f->panelBand;
    ASSERT_NE(label->ExistingWidget(), nullptr);
    EXPECT_EQ(static_cast<QLabel *>(label->ExistingWidget())->text(), "late");
    EXPECT_TRUE(label->Showing());

    // Asking a control of a hidden window for its widget makes the window's, still hidden.
    Recorder other;
    auto *hidden = NewForm<TFormSettings>(Application, other);
    QWidget *w = hidden->rBtnB->Widget();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(hidden->ExistingWidget(), nullptr);
    EXPECT_EQ(w->parentWidget(), hidden->panelBand->ExistingWidget());
    EXPECT_FALSE(hidden->ExistingWidget()->isVisible());
    EXPECT_FALSE(hidden->rBtnB->Showing());
}

// The rows on screen follow the items: filled whole at the end of an update,
// then one changed item at a time, each cell with its text and picture.
TEST_F(ControlsTest, ListViewRowsFollowTheItemsThroughARefillAndSingleChanges)
{
    auto *f = NewForm<TForm>(Application);
    auto *images = new TImageList(f);
    images->Width = 2;
    images->Height = 2;
    for (TColor colour : {clRed, clBlue}) {
        TBitmap bitmap;
        bitmap.SetSize(2, 2);
        bitmap.Canvas->Brush->Color = colour;
        bitmap.Canvas->FillRect(Rect(0, 0, 2, 2));
        images->Add(&bitmap);
    }
    auto *lv = new TListView(f);
    lv->Parent = f;
    lv->ViewStyle = vsReport;
    lv->SmallImages = images;
    for (int c = 0; c < 3; ++c)
        lv->Columns->Add();
    f->Show();
    auto *tree = static_cast<QTreeWidget *>(lv->Widget());
    // Each cell as text:picture, the picture r (red), b (blue) or - (none).
    const auto row = [tree](int r) {
        std::string s;
        QTreeWidgetItem *qi = tree->topLevelItem(r);
        for (int c = 0; c < 3; ++c) {
            const QIcon icon = qi->icon(c);
            const char *picture = icon.isNull() ? "-" : qRed(icon.pixmap(2, 2).toImage().pixel(0, 0)) > 128 ? "r" : "b";
            s += (c ? " " : "") + qi->text(c).toStdString() + ":" + picture;
        }
        return s;
    };

    for (int pass = 0; pass < 2; ++pass) { // the second refill replaces the first
        lv->Items->BeginUpdate();
        lv->Items->Clear();
        for (int i = 0; i < 3; ++i) {
            TListItem *item = lv->Items->Add();
            item->Caption = "";
            item->ImageIndex = i == 1 ? -1 : i / 2;
            item->SubItems->Add("net" + std::to_string(pass * 10 + i));
            item->SubItems->Add("");
            item->SubItemImages[1] = i == 2 ? -1 : 1;
        }
        lv->Items->EndUpdate();
    }
    lv->ItemIndex = 2;
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(row(0), ":r net10:- :b");
    EXPECT_EQ(row(1), ":- net11:- :b");
    EXPECT_EQ(row(2), ":b net12:- :-");
    EXPECT_TRUE(tree->topLevelItem(2)->isSelected());

    // Single changes reach their own row, emptied cells included.
    TListItem *second = lv->Items->Item[1];
    second->SubItems->Strings[0] = "";
    second->SubItemImages[1] = -1;
    second->ImageIndex = 0;
    lv->Items->Item[2]->SubItems->Strings[1] = "wps";
    EXPECT_EQ(row(0), ":r net10:- :b");
    EXPECT_EQ(row(1), ":r :- :-");
    EXPECT_EQ(row(2), ":b net12:- wps:-");
    EXPECT_TRUE(tree->topLevelItem(2)->isSelected());
}

TEST_F(ControlsTest, EditKeyPressCanReplaceOrDropTheKey)
{
    auto *f = NewForm<TForm>(Application);
    auto *edit = new TEdit(f);
    edit->Parent = f;
    edit->OnKeyPress = [](TObject *, char &key) {
        if (key == 'x')
            key = 0;
        else if (key >= 'a' && key <= 'z')
            key = static_cast<char>(key - 32);
    };
    f->Show();
    for (char c : std::string("axb")) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(c)));
        QCoreApplication::sendEvent(edit->Widget(), &e);
    }
    EXPECT_EQ(std::string(edit->Text), "AB");
}

// MaxBytes holds an edit's text to the bytes (UTF-8) of the record it is
// saved in, MaxLength to its characters. What the user puts in past them,
// typed, pasted (by the keys or the menu), dropped or committed by an input
// method, is refused whole, never cut: the field keeps what it had, shows
// what it keeps, and a balloon by it says why, without taking the focus. A
// text from code past the limits stays whole and can only be shortened. A
// combo box's field does the same.
TEST_F(ControlsTest, ALimitedFieldRefusesWhatDoesNotFitWholeAndSaysWhy)
{
    // One editable field of each kind, seen the same way.
    struct Field {
        const char *kind;
        std::function<TWinControl *(TForm *)> make;
        std::function<QLineEdit *(TWinControl *)> line;
        std::function<void(TWinControl *, int bytes, int length)> limit;
        std::function<void(TWinControl *, const std::string &)> userEdited;
        std::function<void(TWinControl *, std::function<void()>)> onChange;
    };
    const Field fields[] = {
        {"TEdit", [](TForm *f) -> TWinControl * { return new TEdit(f); },
         [](TWinControl *c) { return static_cast<QLineEdit *>(c->Widget()); },
         [](TWinControl *c, int bytes, int length) {
             static_cast<TEdit *>(c)->MaxBytes = bytes;
             static_cast<TEdit *>(c)->MaxLength = length;
         },
         [](TWinControl *c, const std::string &t) { static_cast<TEdit *>(c)->UserEdited(t); },
         [](TWinControl *c, std::function<void()> f) { static_cast<TEdit *>(c)->OnChange = [f](TObject *) { f(); }; }},
        {"TComboBox",
         [](TForm *f) -> TWinControl * {
             auto *combo = new TComboBox(f);
             combo->Style = csDropDown;
             combo->Items->Add("listed");
             return combo;
         },
         [](TWinControl *c) { return static_cast<QComboBox *>(c->Widget())->lineEdit(); },
         [](TWinControl *c, int bytes, int length) {
             static_cast<TComboBox *>(c)->MaxBytes = bytes;
             static_cast<TComboBox *>(c)->MaxLength = length;
         },
         [](TWinControl *c, const std::string &t) { static_cast<TComboBox *>(c)->UserEdited(t); },
         [](TWinControl *c, std::function<void()> f) {
             static_cast<TComboBox *>(c)->OnChange = [f](TObject *) { f(); };
         }},
    };
    const std::string kanji3 = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"; // three 3-byte characters
    const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC", smile = "\xF0\x9F\x98\x80";
    for (const Field &field : fields) {
        SCOPED_TRACE(field.kind);
        auto *f = NewForm<TForm>(Application);
        TWinControl *edit = field.make(f);
        edit->Parent = f;
        field.limit(edit, 6, 0);
        int changes = 0;
        field.onChange(edit, [&] { ++changes; });
        ASSERT_TRUE(ShowActive(f));
        edit->SetFocus();
        QLineEdit *line = field.line(edit);
        ASSERT_NE(line, nullptr);
        const auto press = [&](int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {}) {
            for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, key, mods, text);
                QCoreApplication::sendEvent(line, &event);
            }
        };
        const auto type = [&](const std::string &text) {
            for (const QChar ch : QString::fromUtf8(text))
                press(0, Qt::NoModifier, QString(ch));
        };
        const auto text = [&] { return std::string(edit->Text); };
        const auto shown = [&] { return line->text().toStdString(); };
        const auto balloon = [&] { return std::string(FieldBalloonText(edit)); };
        const auto paste = [&](const std::string &clip) {
            QGuiApplication::clipboard()->setText(QString::fromUtf8(clip));
            press(Qt::Key_V, Qt::ControlModifier);
        };

        // Typed: a character that does not fit is refused, and the balloon says why.
        type("ab" + e + euro); // the euro sign's three bytes do not fit
        EXPECT_EQ(text(), "ab" + e);
        EXPECT_EQ(balloon(), "This field takes no more than 6 bytes, and a character beyond plain ASCII takes 2 to 4 "
                             "of them.");
        type("c");
        EXPECT_EQ(balloon(), "") << "the next key puts it away";
        type("dx");
        EXPECT_EQ(text(), "ab" + e + "cd");
        EXPECT_EQ(shown(), text());
        EXPECT_EQ(changes, 5);

        // Pasted with the keys: what does not fit is refused whole, in the
        // middle of the text too; what fits is taken.
        const std::vector<std::pair<std::string, std::string>> pastes = {
            {"", kanji3},    // nine bytes
            {"abcd", e + e}, // eight bytes with what is there
            {"abc", smile},  // a character of two UTF-16 units does not split
            {"abcdef", "g"}, // one character at the limit
        };
        for (const auto &[had, clip] : pastes) {
            SCOPED_TRACE("pasted " + clip + " into " + had);
            edit->Text = had;
            line->setCursorPosition(std::min<int>(2, static_cast<int>(had.size())));
            const int before = changes;
            paste(clip);
            EXPECT_EQ(text(), had);
            EXPECT_EQ(shown(), had);
            EXPECT_EQ(changes, before) << "nothing changed";
            EXPECT_NE(balloon().find("no more than 6 "), std::string::npos) << balloon();
        }
        EXPECT_EQ(balloon(), "This field takes no more than 6 characters.");
        edit->Text = "abcdef";
        line->selectAll();
        paste(kanji3.substr(0, 6));
        EXPECT_EQ(text(), kanji3.substr(0, 6)) << "what fits replaces the selection";
        EXPECT_EQ(balloon(), "");
        edit->Text = "";
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        paste("abcdefgh");
        EXPECT_EQ(balloon(), "The pasted text does not fit: this field takes no more than 6 characters. Nothing was "
                             "pasted.");
        EXPECT_EQ(QApplication::focusWidget(), focus) << "the balloon takes no focus";
        EXPECT_TRUE(f->Active);

        // The menu's Paste, a drop and an input method go through the same check.
        edit->Text = "ab";
        line->insert(QString::fromUtf8(kanji3));
        EXPECT_EQ(text(), "ab");
        const auto putAway = [&] {
            press(Qt::Key_End);
            ASSERT_EQ(balloon(), "");
        };
        putAway();
        QMimeData dragged;
        dragged.setText(QString::fromUtf8(kanji3));
        // The drop goes where the drag entered.
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(line, &enter);
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(line, &drop);
        EXPECT_TRUE(drop.isAccepted()) << "dropped";
        EXPECT_EQ(text(), "ab");
        EXPECT_NE(balloon(), "");
        putAway();
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8(kanji3));
        QCoreApplication::sendEvent(line, &commit);
        EXPECT_EQ(text(), "ab");
        EXPECT_NE(balloon(), "");
        line->insert(QString::fromUtf8(smile));
        EXPECT_EQ(text(), "ab" + smile) << "what fits goes in";

        // What the binding hands over is refused whole as well.
        field.userEdited(edit, e + e + e + e);
        EXPECT_EQ(text(), "ab" + smile);
        EXPECT_EQ(shown(), text());

        // A text from code past the limits stays whole: it can be shortened, not lengthened.
        edit->Text = "abcdefgh";
        EXPECT_EQ(shown(), "abcdefgh");
        line->end(false);
        press(Qt::Key_Backspace);
        EXPECT_EQ(text(), "abcdefg");
        type("x");
        EXPECT_EQ(text(), "abcdefg");

        // MaxLength counts characters, whatever their bytes or UTF-16 units.
        field.limit(edit, 0, 4);
        edit->Text = "";
        type(e + e + e + e + e);
        EXPECT_EQ(text(), e + e + e + e);
        EXPECT_EQ(balloon(), "This field takes no more than 4 characters.");
        edit->Text = "";
        paste(smile + smile + smile + smile);
        EXPECT_EQ(text(), smile + smile + smile + smile);
        edit->Text = "";
        paste("abcde");
        EXPECT_EQ(text(), "");
        EXPECT_NE(balloon().find("no more than 4 characters"), std::string::npos) << balloon();
    }
}

TEST_F(ControlsTest, LabelsShowPlainTextWithAccelRules)
{
    struct Case {
        const char *caption;
        const char *shown;
    };
    const Case cases[] = {{"&Save", "Save"},
                          {"Tom && Jerry", "Tom & Jerry"},
                          {"<b>bold</b>", "<b>bold</b>"},
                          {"50%&&&more&", "50%&more"},
                          {"plain", "plain"}};
    auto *f = NewForm<TForm>(Application);
    auto *lbl = new TLabel(f);
    lbl->Parent = f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        lbl->Caption = c.caption;
        auto *q = static_cast<QLabel *>(lbl->Widget());
        EXPECT_EQ(q->text().toStdString(), c.shown);
        EXPECT_EQ(q->textFormat(), Qt::PlainText);
        EXPECT_EQ(std::string(lbl->Caption), c.caption);
    }
    lbl->ShowAccelChar = false;
    lbl->Caption = "A&B";
    EXPECT_EQ(static_cast<QLabel *>(lbl->Widget())->text().toStdString(), "A&B");
    lbl->Caption = "";
    EXPECT_EQ(lbl->Width, 0); // AutoSize
}

// As the class library draws it: nothing filled, an etched frame inside the
// box's rectangle (also a low one), its top line through the caption's middle
// and left out under the caption.
TEST_F(ControlsTest, GroupBoxDrawsItsFrameInsideItsRectangleOverTheParent)
{
    auto *f = NewForm<TForm>(Application);
    f->Color = static_cast<TColor>(0xF9F3E8);
    f->SetBounds(0, 0, 220, 80);
    auto *box = new TGroupBox(f);
    box->Parent = f;
    box->SetBounds(10, 10, 150, 25);
    box->Caption = "....";
    f->Show();
    const QImage shot = f->Widget()->grab().toImage();
    const int line = 10 + QFontMetrics(box->Widget()->font()).height() / 2 - 1;
    const QColor parent(232, 243, 249), shadow(160, 160, 160), light(255, 255, 255);
    struct Case {
        const char *name;
        int x, y;
        QColor colour;
    };
    const Case cases[] = {{"InsideShowsTheParent", 80, (line + 35) / 2, parent},
                          {"TopLineBesideTheCaption", 120, line, shadow},
                          {"TopLineLeftOutUnderTheCaption", 9, line, parent},
                          {"LeftLine", 10, 30, shadow},
                          {"BottomLineInsideTheBox", 80, 33, shadow},
                          {"LightLineBelowIt", 80, 34, light},
                          {"RightLineInsideTheBox", 158, 30, shadow},
                          {"OutsideTheBox", 80, 36, parent}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shot.pixelColor(c.x, c.y).name().toStdString(), c.colour.name().toStdString());
    }
}

// How near a picture comes to a colour: the smallest difference in any
// channel of its nearest pixel.
int Nearest(const QImage &picture, const QColor &colour)
{
    int best = 256;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            best = std::min(best, std::max({std::abs(c.red() - colour.red()), std::abs(c.green() - colour.green()),
                                            std::abs(c.blue() - colour.blue())}));
        }
    return best;
}

// A disabled control, or one whose parent is disabled, draws its text in the
// greyed colour whatever colour its font has; an enabled one in its font's.
TEST_F(ControlsTest, DisabledControlsDrawTheirTextGreyedWhateverTheirFontColour)
{
    auto *f = NewForm<TForm>(Application);
    f->SetBounds(0, 0, 400, 300);
    auto *panel = new TPanel(f);
    panel->Parent = f;
    panel->BevelOuter = bvNone;
    panel->SetBounds(0, 0, 400, 300);
    auto place = [&](TControl *c, int top, int height) {
        c->Parent = panel;
        c->SetBounds(10, top, 200, height);
        return c;
    };
    auto *check = place(new TCheckBox(f), 10, 17);
    check->Caption = "Enable radio measurement";
    auto *radio = place(new TRadioButton(f), 30, 17);
    radio->Caption = "Infrastructure";
    auto *button = place(new TButton(f), 50, 25);
    button->Caption = "Diagnose";
    auto *edit = static_cast<TEdit *>(place(new TEdit(f), 80, 21));
    edit->Text = "250";
    auto *list = static_cast<TListView *>(place(new TListView(f), 110, 60));
    list->ViewStyle = vsReport;
    list->ShowColumnHeaders = false;
    list->Columns->Add()->Width = 180;
    list->Items->Add()->Caption = "Home";
    auto *label = place(new TLabel(f), 180, 15);
    label->Caption = "milliseconds";
    f->Show();

    const QColor greyed(109, 109, 109);
    constexpr int kNear = 24;
    struct Control {
        const char *name;
        TControl *control;
    };
    const Control controls[] = {{"CheckBox", check}, {"RadioButton", radio}, {"Button", button},
                                {"Edit", edit},      {"ListView", list},     {"Label", label}};
    struct Case {
        const char *name;
        TColor font;
        bool enabled, panelEnabled;
    };
    const Case cases[] = {{"EnabledBlack", clBlack, true, true},
                          {"EnabledMaroon", clMaroon, true, true},
                          {"DisabledBlack", clBlack, false, true},
                          {"DisabledMaroon", clMaroon, false, true},
                          {"ParentDisabledBlack", clBlack, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        panel->Enabled = c.panelEnabled;
        for (const Control &k : controls) {
            SCOPED_TRACE(k.name);
            k.control->Font->Color = c.font;
            k.control->Enabled = c.enabled;
            QCoreApplication::processEvents();
            const QImage shot = k.control->Widget()->grab().toImage();
            const QColor font(GetRValue(c.font), GetGValue(c.font), GetBValue(c.font));
            if (c.enabled && c.panelEnabled) {
                EXPECT_LE(Nearest(shot, font), kNear) << "an enabled control's text is in its font's colour";
            } else {
                EXPECT_GT(Nearest(shot, font), kNear) << "nothing of a disabled control is in its font's colour";
                EXPECT_LE(Nearest(shot, greyed), kNear) << "its text is greyed";
            }
        }
    }
}

TEST_F(ControlsTest, TimerTicksWhileItsFormIsHidden)
{
    auto *f = NewForm<TForm>(Application);
    auto *timer = new TTimer(f);
    timer->Interval = 10;
    int ticks = 0;
    timer->OnTimer = [&](TObject *) { ++ticks; };
    ASSERT_FALSE(f->Visible);
    EXPECT_TRUE(WaitFor([&] { return ticks >= 3; }));
    timer->Enabled = false;
    EXPECT_FALSE(timer->Running());
}

// Timers of whole seconds are moved onto the whole seconds of the clock so
// that they wake the program together: never earlier than their interval.
TEST_F(ControlsTest, WholeSecondTimersNeverTickEarly)
{
    using Clock = std::chrono::steady_clock;
    auto *f = NewForm<TForm>(Application);
    struct Watched {
        TTimer *timer;
        Clock::time_point started;
        std::vector<Clock::time_point> ticks;
    };
    std::vector<Watched> timers;
    timers.reserve(2);
    for (unsigned interval : {1000u, 2000u}) {
        auto *timer = new TTimer(f);
        timer->Interval = interval;
        timers.push_back({timer, Clock::now(), {}});
        Watched &w = timers.back();
        timer->OnTimer = [&w](TObject *) { w.ticks.push_back(Clock::now()); };
        WaitFor([] { return false; }, std::chrono::milliseconds(150)); // the next starts at another phase
    }
    EXPECT_TRUE(
        WaitFor([&] { return timers[0].ticks.size() >= 3 && timers[1].ticks.size() >= 2; }, std::chrono::seconds(60)));
    for (const Watched &w : timers) {
        SCOPED_TRACE(w.timer->Interval);
        ASSERT_FALSE(w.ticks.empty());
        EXPECT_GE(w.ticks[0] - w.started, std::chrono::milliseconds(w.timer->Interval));
    }
}

// The desktop's tray is looked for once the program is idle; an icon gone by
// then is not touched (the address sanitizer run catches a use after free).
TEST_F(ControlsTest, TrayIconGoneBeforeTheProgramIsIdleIsLeftAlone)
{
    auto *f = NewForm<TForm>(Application);
    auto *gone = new TTrayIcon(f);
    gone->Visible = true;
    delete gone;
    auto *kept = new TTrayIcon(f);
    kept->Hint = "Quenor: Good";
    kept->Visible = true;
    Application->ProcessMessages();
    EXPECT_TRUE(kept->Visible);
    EXPECT_EQ(kept->ShownInSystemTray(), SystemTrayAvailable());
}

TEST_F(ControlsTest, TrayIconKeepsItsStateWithoutATray)
{
    auto *f = NewForm<TForm>(Application);
    auto *tray = new TTrayIcon(f);
    TBitmap bmp;
    bmp.SetSize(16, 16);
    tray->Icon->SetPixels(bmp.Pixels());
    tray->Hint = "Quenor: Good";
    tray->Visible = true;
    tray->BalloonTitle = "Wi-Fi Direct";
    tray->BalloonHint = "Peer asks to connect";
    tray->BalloonFlags = bfInfo;
    tray->ShowBalloonHint();
    EXPECT_EQ(std::string(tray->Hint), "Quenor: Good");
    EXPECT_TRUE(tray->Visible);
    EXPECT_EQ(tray->Icon->Width, 16);
    EXPECT_EQ(std::string(tray->BalloonTitle), "Wi-Fi Direct");
    EXPECT_EQ(tray->BalloonShowCount(), 1);
    EXPECT_FALSE(tray->ShownInSystemTray());

    Recorder log;
    tray->OnDblClick = [&](TObject *) { log("TrayDblClick"); };
    auto *menu = new TPopupMenu(f);
    menu->Items->Add(NewItem(
        "Exit", [&](TObject *) { log("OnTrayExit"); }, f));
    tray->PopupMenu = menu;
    struct PickFirst : TestDialogs {
        TMenuItem *PopupMenu(TPopupMenu &m, int, int) override { return m.Items->Items[0]; }
    } pick;
    SetDialogHook(&pick);
    PostMessageA(tray->Handle, TTrayIcon::WM_SYSTEM_TRAY_MESSAGE, 0, WM_LBUTTONDBLCLK);
    PostMessageA(tray->Handle, TTrayIcon::WM_SYSTEM_TRAY_MESSAGE, 0, WM_RBUTTONUP);
    EXPECT_TRUE(WaitFor([&] { return log.calls.size() == 2; }));
    EXPECT_EQ(log.Joined(), "TrayDblClick, OnTrayExit");
    SetDialogHook(&dialogs);
}

// A window may rebuild its menu, or go with it, while the menu is open (an
// event handled by the menu's loop): the choice runs, once, the item that
// does now what the one the user picked did (the same caption at the same
// place among its captions), and nothing when none does or the menu is gone;
// the items shown and gone are never followed (run under AddressSanitizer).
TEST_F(ControlsTest, AMenuRebuiltWhileOpenRunsTheChosenActionOnce)
{
    struct WhileOpen : TestDialogs {
        std::function<TMenuItem *(TPopupMenu &)> pick;
        TMenuItem *PopupMenu(TPopupMenu &m, int, int) override { return pick(m); }
    } hook;
    SetDialogHook(&hook);
    Recorder log;
    auto *f = NewForm<TForm>(Application);
    using Captions = std::vector<std::string>;
    const Captions usual{"Scan", "Enable Autonomous GO", "-", "Manage Profile"};
    const auto build = [&](TPopupMenu *menu, const char *tag, const Captions &captions) {
        menu->Items->Clear();
        for (const std::string &caption : captions)
            menu->Items->Add(NewItem(
                caption, [&log, caption, tag](TObject *) { log(std::string(tag) + " " + caption); }, f));
    };
    // The item the user picks, at index `at` as the menu opened, after
    // `meanwhile` ran.
    const auto picking = [](int at, std::function<void(TPopupMenu &)> meanwhile) {
        return [at, meanwhile](TPopupMenu &m) {
            TMenuItem *shown = m.Items->Items[at];
            meanwhile(m);
            return shown;
        };
    };
    const struct {
        const char *name;
        Captions captions;
        std::function<TMenuItem *(TPopupMenu &)> pick;
        const char *ran;
    } cases[] = {
        {"kept", usual, picking(1, [](TPopupMenu &) {}), "first Enable Autonomous GO"},
        {"rebuilt alike", usual, picking(1, [&](TPopupMenu &m) { build(&m, "second", usual); }),
         "second Enable Autonomous GO"},
        {"rebuilt twice", usual,
         picking(3,
                 [&](TPopupMenu &m) {
                     build(&m, "second", usual);
                     build(&m, "third", usual);
                 }),
         "third Manage Profile"},
        {"rebuilt with items before it", usual,
         picking(1,
                 [&](TPopupMenu &m) {
                     build(&m, "second", {"Scan", "Enable P2P Persist", "Enable Autonomous GO"});
                 }),
         "second Enable Autonomous GO"},
        {"rebuilt offering something else there", usual,
         picking(1,
                 [&](TPopupMenu &m) {
                     build(&m, "second", {"Scan", "Disconnect", "-", "Manage Profile"});
                 }),
         ""},
        {"rebuilt with it disabled", usual,
         picking(1,
                 [&](TPopupMenu &m) {
                     build(&m, "second", usual);
                     m.Items->Items[1]->Enabled = false;
                 }),
         ""},
        {"rebuilt with it hidden", usual,
         picking(1,
                 [&](TPopupMenu &m) {
                     build(&m, "second", usual);
                     m.Items->Items[1]->Visible = false;
                 }),
         ""},
        {"the second of two alike",
         {"Connect", "Connect"},
         picking(1,
                 [&](TPopupMenu &m) {
                     build(&m, "second", {"Connect", "Connect"});
                 }),
         "second Connect"},
        {"the second of two alike, one gone",
         {"Connect", "Connect"},
         picking(1, [&](TPopupMenu &m) { build(&m, "second", {"Connect"}); }),
         ""},
        {"deleted", usual, picking(1, [](TPopupMenu &m) { m.Items->Delete(1); }), ""},
        {"another deleted", usual, picking(1, [](TPopupMenu &m) { m.Items->Delete(0); }), "first Enable Autonomous GO"},
        {"menu destroyed", usual, picking(0, [](TPopupMenu &m) { m.Free(); }), ""},
        {"a line", usual, picking(2, [&](TPopupMenu &m) { build(&m, "second", usual); }), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *menu = new TPopupMenu(f);
        build(menu, "first", c.captions);
        hook.pick = c.pick;
        log.calls.clear();
        menu->Popup(10, 10);
        EXPECT_EQ(log.Joined(), c.ran);
    }

    // In a submenu, by the captions down to it.
    auto *menu = new TPopupMenu(f);
    const auto withSub = [&](const char *tag) {
        menu->Items->Clear();
        TMenuItem *sort = NewItem("Sort", nullptr, f);
        for (const char *caption : {"By Name", "By Signal"})
            sort->Add(NewItem(
                caption, [&log, caption, tag](TObject *) { log(std::string(tag) + " " + caption); }, f));
        menu->Items->Add(NewItem("Scan", nullptr, f));
        menu->Items->Add(sort);
    };
    withSub("first");
    hook.pick = [&](TPopupMenu &m) {
        TMenuItem *shown = m.Items->Items[1]->Items[1];
        withSub("second");
        return shown;
    };
    log.calls.clear();
    menu->Popup(10, 10);
    EXPECT_EQ(log.Joined(), "second By Signal");
    SetDialogHook(&dialogs);
}

// The toolkit's menu shown for a menu of the class layer stays open while the
// window rebuilds that menu under it, and the user's choice then comes back;
// it closes when the menu itself goes with its window.
TEST_F(ControlsTest, AShownMenuStaysOpenThroughARebuildAndClosesWithItsMenu)
{
    auto *f = NewForm<TForm>(Application);
    f->SetBounds(100, 100, 320, 240);
    ASSERT_TRUE(ShowActive(f));
    const auto build = [f](TPopupMenu *menu) {
        menu->Items->Clear();
        for (const char *caption : {"Scan", "Enable P2P Persist"})
            menu->Items->Add(NewItem(caption, nullptr, f));
    };
    const struct {
        const char *name;
        bool destroyed;
    } cases[] = {{"rebuilt", false}, {"destroyed", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *menu = new TPopupMenu(f);
        build(menu);
        const TMenuItem *shown = menu->Items->Items[1];
        bool openAfter = false, seen = false;
        QTimer watch;
        watch.setInterval(5);
        int ticks = 0;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto *open = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!open) {
                // Bounded: a menu that never shows fails below, naming it.
                if (++ticks > 6000)
                    watch.stop();
                return;
            }
            watch.stop();
            seen = true;
            const QPointer<QMenu> guard = open;
            if (c.destroyed)
                menu->Free();
            else
                build(menu);
            QCoreApplication::processEvents();
            openAfter = guard && guard->isVisible();
            if (!openAfter)
                return;
            for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QApplication::sendEvent(guard, &press);
            }
        });
        watch.start();
        const TMenuItem *chosen = vclqt::ExecPopupMenu(menu, 120, 120);
        ASSERT_TRUE(seen) << "the menu never showed";
        EXPECT_EQ(openAfter, !c.destroyed);
        EXPECT_EQ(chosen, c.destroyed ? nullptr : shown) << "the item shown where the user chose";
    }
}

// A menu takes the keyboard while it is open without the focus leaving its
// control as the class library sees it: no OnExit, no OnEnter, unless the
// focus comes back elsewhere.
TEST_F(ControlsTest, AMenuOpenAndClosedIsNoFocusChange)
{
    Recorder log;
    auto *f = NewForm<TForm>(Application);
    f->SetBounds(100, 100, 320, 240);
    TEdit *edits[2] = {};
    for (int i = 0; i < 2; ++i) {
        TEdit *e = edits[i] = new TEdit(f);
        e->Name = i == 0 ? "editA" : "editB";
        e->Parent = f;
        e->SetBounds(10, 10 + 30 * i, 100, 21);
        e->OnEnter = [&log, e](TObject *) { log(std::string(e->Name) + " enter"); };
        e->OnExit = [&log, e](TObject *) { log(std::string(e->Name) + " exit"); };
    }
    ASSERT_TRUE(ShowActive(f));
    // The menu opens (its control told that the focus left for a popup),
    // then, while it is open or as it closes, what the desktop or the window
    // does with the focus.
    const auto opened = [&] {
        QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
        QApplication::sendEvent(edits[0]->Widget(), &out);
    };
    const struct {
        const char *name;
        std::function<void()> meanwhile;
        const char *ran;
    } cases[] = {
        {"given back",
         [&] {
             QFocusEvent in(QEvent::FocusIn, Qt::PopupFocusReason);
             QApplication::sendEvent(edits[0]->Widget(), &in);
         },
         ""},
        {"moved by the window while open",
         [&] {
             edits[1]->SetFocus();
             QFocusEvent in(QEvent::FocusIn, Qt::PopupFocusReason);
             QApplication::sendEvent(edits[1]->Widget(), &in);
         },
         "editA exit, editB enter"},
        {"handed to the window's focus elsewhere as it closes",
         [&] { edits[1]->Widget()->setFocus(Qt::PopupFocusReason); }, "editA exit, editB enter"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        edits[0]->SetFocus();
        ASSERT_TRUE(WaitFor([&] { return edits[0]->Focused(); })) << "editA never took the focus";
        log.calls.clear();
        opened();
        c.meanwhile();
        EXPECT_EQ(log.Joined(), c.ran);
    }
}

TEST_F(ControlsTest, OpenDialogAnswersThroughTheHook)
{
    auto *f = NewForm<TForm>(Application);
    auto *dlg = new TSaveDialog(f);
    dlg->DefaultExt = "prof";
    dlg->Filter = "Profile files|*.prof|All|*.*";
    EXPECT_EQ(dlg->FilterPairs().size(), 2u);
    dialogs.file = [](TOpenDialog &d) {
        d.FileName = "/tmp/office";
        return true;
    };
    ASSERT_TRUE(dlg->Execute());
    EXPECT_EQ(std::string(dlg->FileName), "/tmp/office.prof");
    dialogs.file = nullptr;
    EXPECT_FALSE(dlg->Execute());
}

// The dialog lists each filter with its patterns once, whether the
// description names them or not, and a bare extension as its files.
TEST_F(ControlsTest, FileDialogFiltersShowTheirPatternsOnce)
{
    const struct {
        const char *filter;
        std::vector<std::string> shown;
    } cases[] = {
        {"Profile File (*.prof)|.prof", {"Profile File (*.prof)"}},
        {"PAC File(*.pac)|*.pac", {"PAC File (*.pac)"}},
        {"Certificate files (*.cer;*.crt)|*.cer;*.crt|All files (*)|*",
         {"Certificate files (*.cer *.crt)", "All files (*)"}},
        {"Profiles|*.prof|All|*.*", {"Profiles (*.prof)", "All (*.*)"}},
        {"Text (UTF-8)|txt", {"Text (UTF-8) (*.txt)"}},
        {"", {}},
    };
    auto *dlg = new TOpenDialog(NewForm<TForm>(Application));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter);
        dlg->Filter = c.filter;
        EXPECT_EQ(dlg->NameFilters(), c.shown);
    }
}
} // namespace
