// Every window the program creates, on the shipped simulated world, shows
// each control inside its window and clear of the others, no picture over a
// label or another picture, each list header whole, no scroll bar a list
// needs only for the other's room, its group boxes clear of its border, its
// disabled controls and fields greyed and its outline whole, as the tour
// pictures it: each page of the paged windows in front in turn. So it does
// whatever palette the desktop hands out: under a dark desktop's, its radio
// buttons and check boxes show their marks, its buttons, fields and lists
// their texts, and drawn at 1.25, 1.5 and 1.75 device pixels a point, its
// lists and group boxes their frames whole. The windows once seen with a
// fault are named in a table, with the state that showed it.
#include "ProgramFixture.h"

#include "direct/WiFiDirectForm.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Vcl.h"
#include "platform/vcl/qt/QtBridge.h"
#include "shell/LinkInfoForm.h"
#include "shell/LinkInfoWirelessPage.h"
#include "shell/MainForm.h"
#include "station/ProfileEdit8021XPage.h"
#include "station/ProfileEditForm.h"
#include "tests/support/WaitUntil.h"
#include "tools/tour/Geometry.h"
#include "tools/tour/Looks.h"
#include "tools/tour/TextFit.h"
#include "tools/tour/WindowWalk.h"
#include "ui/BaseForm.h"
#include "ui/QnImage.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

namespace {

using namespace std::chrono_literals;

// What the check finds in a window with `page` in front.
std::vector<std::string> GeometryFaults(TCustomForm *form, const TFrame *page)
{
    std::vector<std::string> faults;
    for (const qntour::Misplaced &m : qntour::MisplacedControls(form, page))
        faults.push_back(qntour::Describe(m));
    for (const qntour::CutHeader &cut : qntour::CutHeaders(form, page))
        faults.push_back(qntour::Describe(cut));
    for (const qntour::NeedlessBar &bar : qntour::NeedlessScrollBars(form, page))
        faults.push_back(qntour::Describe(bar));
    for (const qntour::EnabledLook &look : qntour::DisabledDrawnEnabled(form, page))
        faults.push_back(qntour::Describe(look));
    for (const qntour::EnabledField &field : qntour::DisabledFieldsDrawnEnabled(form, page))
        faults.push_back(qntour::Describe(field));
    for (const qntour::OutlineGap &gap : qntour::OutlineGaps(form))
        faults.push_back(qntour::Describe(gap));
    return faults;
}

// The application's palette while it lives, handed over as a desktop hands
// it, before the windows are made; the one before is put back.
class DesktopPalette {
public:
    explicit DesktopPalette(const QPalette &palette)
    {
        vclqt::EnsureApplication();
        m_kept = QApplication::palette();
        QApplication::setPalette(palette);
    }
    ~DesktopPalette() { QApplication::setPalette(m_kept); }
    DesktopPalette(const DesktopPalette &) = delete;
    DesktopPalette &operator=(const DesktopPalette &) = delete;

private:
    QPalette m_kept;
};

// What reads otherwise than under the class layer's own palette, and the
// frames that a scale which is not whole breaks.
std::vector<std::string> DesktopFaults(TCustomForm *form, const TFrame *page)
{
    std::vector<std::string> faults;
    for (const qntour::HardToRead &control : qntour::HardToReadControls(form, page))
        faults.push_back(qntour::Describe(control));
    for (double scale : {1.25, 1.5, 1.75})
        for (const qntour::BrokenFrame &frame :
             qntour::BrokenFrames(form, page, qntour::ScaledPicture(form->Widget(), scale)))
            faults.push_back(qntour::Describe(frame));
    return faults;
}

class Geometry : public shelltest::ProgramTest {
protected:
    // Shows the window with the page in front, opened as the tour opens it.
    // A page whose tab the shipped settings do not show is checked as the
    // tour's pass with other settings pictures it, through the page switch.
    void ShowAsPictured(TCustomForm *form, TFrame *page)
    {
        form->Show();
        if (page && !qntour::OpenPage(form, page))
            qntour::SwitchToPage(page);
        Settle(30ms);
    }
};

TEST_F(Geometry, EveryWindowAndPageAsTheTourPicturesIt)
{
    const DesktopPalette dark(qntour::DarkDesktopPalette());
    StartLinked();
    if (HasFatalFailure())
        return;

    int pictures = 0;
    qntour::ForEachWindowPage([&](TCustomForm *form, TFrame *page) {
        SCOPED_TRACE(form->Name() + "." + (page ? page->Name() : std::string("(no pages)")));
        ShowAsPictured(form, page);
        ++pictures;
        for (const std::string &fault : GeometryFaults(form, page))
            ADD_FAILURE() << fault;
        for (const std::string &fault : DesktopFaults(form, page))
            ADD_FAILURE() << fault;
    });
    EXPECT_GT(pictures, 50);
}

// The link-information window's poller fills the status line while the window shows.
void StatusLineFilled()
{
    const TLabel *line = FormLinkInfo->FrameLinkInfoWireless->lblStatus;
    ASSERT_TRUE(testsupport::WaitUntil([line] { return std::string(line->Caption).find("<-->") != std::string::npos; },
                                       30s, {.poll = 10ms, .between = [] { Application->ProcessMessages(); }}))
        << "the status line never shows the link";
}

// A peer whose name has more than the ring label's 8 characters.
void LongRingName()
{
    TLabel *label = FormWiFiDirect->lblDevice[0];
    label->Caption = ShortDeviceLabel(label, "ABCDEFGHIJ");
    label->Visible = true;
}

// The editor's 802.1X page with a certificate to sign on with: no password.
void CertificateMethod()
{
    TFrameProfileEdit8021X &page = *FormProfileEdit->FrameProfileEdit8021X;
    page.cBoxEAPMethod->ItemIndex = 1;
    page.cBoxEAPMethodChange(page.cBoxEAPMethod);
    ASSERT_FALSE(page.editAuthenPassword->Enabled);
}

_WIFI_DIRECT_TOPOPOGY Peer(const char *name, UCHAR category)
{
    _WIFI_DIRECT_TOPOPOGY peer{};
    peer.ulStringLen = static_cast<ULONG>(std::strlen(name));
    std::memcpy(peer.chDeviceName, name, peer.ulStringLen);
    peer.nPrimaryDeviceType[1] = category;
    peer.nRule = WIFI_DIRECT_IS_DEVICE;
    return peer;
}

// This computer a group owner of its own, and three devices around it, the
// last a group owner with a member, drawn from ring position `first`.
void DevicesAround(int first)
{
    TFormWiFiDirect &w = *FormWiFiDirect;
    // On, as its switch shows it.
    w.m_bEnableWiFiDirect = 1;
    w.ImgWiFiDirectOn->Visible = true;
    w.ImgWiFiDirectOff->Visible = false;
    w.lblHintToEnable->Visible = false;
    w.MyDeviceData.nRule = WIFI_DIRECT_IS_GO;
    w.MyDeviceData.EntryStatus |= ENTRYSTATUS_GOREADY;
    _WIFI_DIRECT_TOPOPOGY printer = Peer("Office Printer", 3);
    printer.nRule = WIFI_DIRECT_IS_GO;
    printer.vecSubDeviceList.push_back(Peer("Travel Camera", 4));
    printer.nNumOfSubMember = 1;
    w.m_vecTopology = {Peer("Living Room TV", 7), Peer("Anna's Phone", 10), printer};
    w.m_nVecTopologySize = 3;
    w.m_nIndexInVecForDevice0 = first;
    w.m_nIndexInVecForDevice2_0 = 0;
    w.UpdateTopology();
    w.ShowMyInfo();
}

// The windows whose controls their window cut or that lay over each other,
// each in the state that showed it, on the shipped world connected to an
// access point whose name is 21 characters long. `label` names a label whose
// text must stand whole as well.
TEST_F(Geometry, MendedWindowsShowEveryControlWhole)
{
    struct Row {
        const char *name;
        const char *form;
        const char *page;
        const char *label;
        void (*setUp)();
    };
    const Row rows[] = {
        {"SiteSurveyListAboveConnect", "FormSiteSurvey", nullptr, nullptr, nullptr},
        {"ProfileInfoBesideActivate", "FormProfile", nullptr, nullptr, nullptr},
        {"WiFiDirectProfilesActivateWhole", "FormWiFiDirectProfile", nullptr, nullptr, nullptr},
        {"MediaSharingFolderButtonWhole", "FormWiFiDirectMediaSharing", nullptr, nullptr, nullptr},
        {"WizardWpsRowsAboveItsButtons", "FormWiFiDirectSetting", "FrameWiFiDirectSettingWPS", nullptr, nullptr},
        {"EditorDot1xPageAboveItsButtons", "FormProfileEdit", "FrameProfileEdit8021X", nullptr, nullptr},
        {"EditorEapFastPacListWhole", "FormProfileEdit", "FrameProfileEditEAPFast", nullptr, nullptr},
        {"EditorSsoRowsInTheirPanel", "FormProfileEdit", "FrameProfileEditSSO", nullptr, nullptr},
        {"EditorAdvancedPageAboveItsButtons", "FormProfileEdit", "FrameProfileEditAdvanced", nullptr, nullptr},
        {"AboutRowsAndAddressInTheirBoxes", "FormAbout", nullptr, nullptr, nullptr},
        {"ThroughputRowsClearOfTheirBoxes", "FormLinkInfo", "FrameLinkInfoThroughput", nullptr, nullptr},
        {"StatisticRadioButtonsApart", "FormLinkInfo", "FrameLinkInfoStatistic", nullptr, nullptr},
        {"LongNameStatusLineOnOneLine", "FormLinkInfo", "FrameLinkInfoWireless", "lblStatus", StatusLineFilled},
        {"LongNameMainWindowLabel", "FormMain", nullptr, "lblSSID", nullptr},
        {"LongNameRingLabel", "FormWiFiDirect", nullptr, "lblDevice0", LongRingName},
        {"TidHeadersWhole", "Form80211nSetting", "Frame80211nSetting", nullptr, nullptr},
        {"EnrolleeHeadersWhole", "FormSelEnrollee", nullptr, nullptr, nullptr},
        {"HotspotTabPictureWhole", "FormHotSpot", "FrameHotSpotMain", nullptr, nullptr},
        {"EditorKeyPageKeepsTheBorder", "FormProfileEdit", "FrameProfileEditKey", nullptr, nullptr},
        {"EditorWirelessPageKeepsTheBorder", "FormProfileEdit", "FrameProfileEditWireless", nullptr, nullptr},
        {"DeviceInformationBelowTheBand", "FormWFADispDevDetailInfo", nullptr, nullptr, nullptr},
        {"SiteSurveyListBelowTheBand", "FormSiteSurvey", nullptr, nullptr, nullptr},
        {"FiveProfilesWithoutABarUnderThem", "FormProfile", nullptr, nullptr, nullptr},
        {"BlockAckTablesClearOfTheCorners", "Form80211nSetting", "Frame80211nSetting", nullptr, nullptr},
        {"CertificateDetailsClearOfTheCorners", "FormAdvanced", "FrameAdvancedCertManagement", nullptr, nullptr},
        {"CertificateSignOnPasswordGreyed", "FormProfileEdit", "FrameProfileEdit8021X", nullptr, CertificateMethod},
        {"DevicesAroundAGroupOwner", "FormWiFiDirect", nullptr, "lblDevice2", [] { DevicesAround(-1); }},
        {"GroupInTheMiddleWithItsMember", "FormWiFiDirect", nullptr, "lblDevice2_0", [] { DevicesAround(0); }},
    };
    std::string scenario = shelltest::ShippedScenario();
    const std::string home = "QuenorHome", longName = "ABCDEFGHIJKLMNOPQRSTU";
    for (size_t at; (at = scenario.find(home)) != std::string::npos;)
        scenario.replace(at, home.size(), longName);
    // Five profiles: more than the profile list shows at once.
    for (const char *network : {"CafeOpen", "ShopGuest", "OfficePrinter", "Basement"})
        scenario += std::string("\n[Profile.") + network + "]\nSSID=" + network + "\nSecurity=Open\n";
    Start(scenario);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(Pump([] { return !std::string(FormMain->lblSSID->Caption).empty(); }, 30s));
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TCustomForm *form = qntour::FormNamed(r.form);
        ASSERT_NE(form, nullptr) << r.form;
        TFrame *page = r.page ? qntour::PageNamed(form, r.page) : nullptr;
        ASSERT_TRUE(!r.page || page) << r.page;
        const bool wasVisible = form->Visible;
        ShowAsPictured(form, page);
        if (r.setUp)
            r.setUp();
        Settle(30ms);
        for (const std::string &fault : GeometryFaults(form, page))
            ADD_FAILURE() << fault;
        if (r.label)
            for (const qntour::CutText &cut : qntour::CutTexts(form))
                if (cut.path.ends_with(std::string(".") + r.label))
                    ADD_FAILURE() << qntour::Describe(cut);
        if (!wasVisible)
            form->Hide();
    }
}

// The check itself: a fault of each kind is found (a needless scroll bar, a
// picture over a name among them), a control where it belongs is not.
TEST(GeometryCheck, FindsEachKindOfFault)
{
    std::unique_ptr<TForm> form(NewForm<TForm>(nullptr));
    form->Name = "FormProbe";
    form->SetBounds(0, 0, 400, 400);
    auto place = [&](TControl *c, TWinControl *parent, const char *name, int left, int top, int width, int height) {
        c->Name = name;
        c->Parent = parent;
        c->SetBounds(left, top, width, height);
        return c;
    };
    place(new TButton(form.get()), form.get(), "BtnWhole", 10, 10, 60, 25);
    place(new TButton(form.get()), form.get(), "BtnOutside", 360, 10, 60, 25);
    place(new TButton(form.get()), form.get(), "BtnUnder", 10, 40, 60, 25);
    place(new TButton(form.get()), form.get(), "BtnOver", 50, 50, 60, 25);
    // Alternatives stacked in one place: the front one shows.
    place(new TEdit(form.get()), form.get(), "editFirst", 120, 10, 60, 21);
    place(new TEdit(form.get()), form.get(), "editSecond", 120, 10, 60, 21);
    // A transparent label is its text: room to spare beside it overlaps nothing.
    auto *label = static_cast<TLabel *>(place(new TLabel(form.get()), form.get(), "lblShort", 190, 10, 200, 15));
    label->AutoSize = false;
    label->Transparent = true;
    label->Caption = "Short";
    place(new TButton(form.get()), form.get(), "BtnBesideText", 300, 5, 50, 25);

    auto *box = static_cast<TGroupBox *>(place(new TGroupBox(form.get()), form.get(), "grpBox", 10, 80, 180, 80));
    box->Caption = "Box";
    place(new TButton(form.get()), box, "BtnInBox", 10, 20, 60, 25);
    place(new TButton(form.get()), box, "BtnOnTheFrame", 1, 48, 60, 25);
    place(new TButton(form.get()), form.get(), "BtnHeldByTheBox", 100, 110, 60, 25);
    place(new TButton(form.get()), form.get(), "BtnOverTheBoxCorner", 170, 140, 60, 25);

    auto *image =
        static_cast<TQnImage *>(place(new TQnImage(form.get()), form.get(), "BtnCutPicture", 240, 80, 24, 26));
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(40, 40);
    image->Picture->Assign(bitmap.get());

    // A page under a button the window keeps over its pages.
    auto *page = static_cast<TFrame *>(place(new TFrame(form.get()), form.get(), "FramePage", 0, 170, 400, 130));
    place(new TEdit(form.get()), page, "editOnTheLine", 10, 100, 150, 21);
    place(new TEdit(form.get()), page, "editAbove", 10, 60, 150, 21);
    place(new TButton(form.get()), form.get(), "BtnOverPages", 320, 268, 60, 25);

    auto *list = static_cast<TListView *>(place(new TListView(form.get()), form.get(), "lvNarrow", 240, 110, 150, 50));
    list->ViewStyle = vsReport;
    list->Columns->Add()->Width = 20;
    list->Columns->Add()->Width = 200;
    list->Columns->Items[0]->Caption = "Long header";
    list->Columns->Items[1]->Caption = "The last column's header, much wider than the list shows of it";

    // Lists of more rows than they show: one whose columns would fit but
    // for its vertical scroll bar, one whose columns fit beside it.
    for (const auto &[name, left, columns] : {std::tuple{"lvNeedlessBar", 10, 140}, std::tuple{"lvNoBar", 170, 100}}) {
        auto *rows = static_cast<TListView *>(place(new TListView(form.get()), form.get(), name, left, 305, 150, 54));
        rows->ViewStyle = vsReport;
        rows->ShowColumnHeaders = false;
        rows->Columns->Add()->Width = columns;
        for (int i = 0; i < 8; ++i)
            rows->Items->Add()->Caption = "Row";
    }

    // A name under a picture, and under the see-through part of one.
    auto *name = static_cast<TLabel *>(place(new TLabel(form.get()), form.get(), "lblName", 10, 375, 100, 15));
    name->AutoSize = false;
    name->Transparent = true;
    name->Caption = "Device name";
    TPixelBuffer pixels;
    pixels.Resize(20, 20, 0x00000000);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x)
            pixels.At(x, y) = 0xFF2060A0; // the left half drawn, the right see-through
    for (const auto &[picture, left] : {std::pair{"ImgOverTheName", 20}, std::pair{"ImgBesideTheName", 100}}) {
        auto *image = static_cast<TImage *>(place(new TImage(form.get()), form.get(), picture, left, 367, 20, 20));
        auto drawn = std::make_unique<TBitmap>();
        drawn->SetPixels(pixels);
        image->Picture->Assign(drawn.get());
    }

    form->Show();
    // The lists lay out their rows and bars.
    Application->ProcessMessages();
    std::set<std::string> found;
    for (const qntour::Misplaced &m : qntour::MisplacedControls(form.get(), page))
        found.insert((m.fault == qntour::Fault::OverPicture ? "drawing " : "") + m.path);
    for (const qntour::CutHeader &cut : qntour::CutHeaders(form.get(), page))
        found.insert(cut.path + "[" + std::to_string(cut.column) + "]");
    for (const qntour::NeedlessBar &bar : qntour::NeedlessScrollBars(form.get(), page))
        found.insert(std::string(bar.across ? "bar under " : "bar beside ") + bar.path);
    EXPECT_EQ(found, (std::set<std::string>{"FormProbe.BtnOutside", "FormProbe.BtnOver",
                                            "FormProbe.grpBox.BtnOnTheFrame", "FormProbe.BtnOverTheBoxCorner",
                                            "FormProbe.BtnCutPicture", "FormProbe.FramePage.editOnTheLine",
                                            "FormProbe.lvNarrow[0]", "FormProbe.lvNarrow[1]",
                                            "bar under FormProbe.lvNeedlessBar", "drawing FormProbe.ImgOverTheName"}));
}

// The checks of looks, of the title band and of the border: a disabled
// control drawn in its font's colour, a disabled field filled as when
// enabled, an outline a filled control hides, a control across the band's
// lower edge, a group box right beside a corner of the outline are found; a
// greyed control or field, a panel that draws nothing on the edge, a control
// below the band and a box clear of the border are not.
TEST(LooksCheck, FindsWhatDoesNotLookAsItIs)
{
    std::unique_ptr<TFormBase> form(NewForm<TFormBase>(nullptr));
    form->Name = "FormProbe";
    // A 200 by 160 background: an outline, a title band down to row 29, the
    // window's own colour below it, and the colour key in three corners.
    auto background = std::make_unique<TBitmap>();
    background->SetSize(200, 160);
    TCanvas *canvas = background->Canvas;
    const auto fill = [&](int left, int top, int right, int bottom, TColor colour) {
        canvas->Brush->Color = colour;
        canvas->FillRect(TRect{left, top, right, bottom});
    };
    fill(0, 0, 200, 160, RGB(58, 110, 156));
    fill(1, 1, 199, 30, RGB(214, 231, 243));
    fill(1, 30, 199, 159, kSkinBackgroundColor);
    fill(0, 0, 2, 2, RGB(255, 0, 0));
    fill(198, 0, 200, 2, RGB(255, 0, 0));
    fill(192, 144, 200, 160, RGB(255, 0, 0));
    form->ImgBackground->Picture->Assign(background.get());
    const auto place = [&](TControl *c, const char *name, int left, int top, int width, int height) {
        c->Name = name;
        c->Parent = form.get();
        c->SetBounds(left, top, width, height);
        return c;
    };
    auto *filled = static_cast<TPanel *>(place(new TPanel(form.get()), "PanelFilled", 0, 60, 40, 30));
    auto *plain = static_cast<TPanel *>(place(new TPanel(form.get()), "PanelPlain", 160, 60, 40, 30));
    for (TPanel *panel : {filled, plain}) {
        panel->BevelOuter = bvNone;
        panel->Caption = "";
    }
    filled->ParentBackground = false;
    filled->Color = clWhite;
    plain->ParentColor = true;
    place(new TGroupBox(form.get()), "grpAcrossTheBand", 50, 24, 100, 20)->Caption = "Across";
    // The outline turns at the lower right corner, right beside a box.
    place(new TGroupBox(form.get()), "grpAlongTheCorner", 150, 136, 41, 20)->Caption = "Cut";
    // Disabled fields: one greyed, one filled as when enabled.
    TControl *greyedField = place(new TEdit(form.get()), "editGreyed", 50, 112, 40, 21);
    TControl *whiteField = place(new TEdit(form.get()), "editWhiteWhenDisabled", 100, 112, 40, 21);
    greyedField->Enabled = false;
    whiteField->Enabled = false;
    const char *const boxes[] = {"chBoxEnabled", "chBoxGreyed", "chBoxDarkWhenDisabled"};
    TControl *box = nullptr;
    for (int i = 0; i < 3; ++i) {
        box = place(new TCheckBox(form.get()), boxes[i], 50, 50 + 20 * i, 100, 17);
        box->Caption = "Enable";
        box->Enabled = i == 0;
    }
    form->FormCreate(form.get());
    form->Show();
    // What the class layer drew before disabled controls were greyed.
    QWidget *dark = box->Widget();
    QPalette palette = dark->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, Qt::black);
    dark->setPalette(palette);
    // What the class layer drew before disabled fields were greyed.
    QPalette field = whiteField->Widget()->palette();
    field.setColor(QPalette::Disabled, QPalette::Base, field.color(QPalette::Active, QPalette::Base));
    whiteField->Widget()->setPalette(field);

    std::set<std::string> found;
    for (const qntour::Misplaced &m : qntour::MisplacedControls(form.get()))
        found.insert((m.fault == qntour::Fault::AcrossBand ? "band "
                      : m.fault == qntour::Fault::BoxCut   ? "box "
                                                           : "placed ") +
                     m.path);
    for (const qntour::EnabledLook &look : qntour::DisabledDrawnEnabled(form.get()))
        found.insert("look " + look.path);
    for (const qntour::EnabledField &field : qntour::DisabledFieldsDrawnEnabled(form.get()))
        found.insert("field " + field.path);
    for (const qntour::OutlineGap &gap : qntour::OutlineGaps(form.get()))
        found.insert("gap " + qntour::Describe(gap));
    EXPECT_EQ(found, (std::set<std::string>{"placed FormProbe.PanelFilled", "band FormProbe.grpAcrossTheBand",
                                            "box FormProbe.grpAlongTheCorner", "look FormProbe.chBoxDarkWhenDisabled",
                                            "field FormProbe.editWhiteWhenDisabled",
                                            "gap FormProbe does not show its outline at x=0, y=60..89"}));
}

} // namespace
