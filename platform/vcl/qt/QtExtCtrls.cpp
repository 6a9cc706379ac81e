// Binding of images, paint boxes, panels, bevels and timers.
#include "platform/vcl/qt/QtCommon.h"

#include <QFrame>
#include <QPainter>
#include <QTimer>

#include <chrono>

namespace vclqt {

namespace {
class ImageWidget : public Vcl<QWidget> {
public:
    explicit ImageWidget(TImage *image) : Vcl<QWidget>(image, nullptr) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Drawn over the picture, once its painter is done, on every way out;
        // on a picture that Enter presses wherever its focus came from.
        auto *image = dynamic_cast<TImage *>(Control);
        FocusMarkOnTop mark{this, image && image->TakesEnter()};
        if (!image)
            return;
        TGraphic *g = image->GetPicture()->GetGraphic();
        if (!g || g->GetEmpty())
            return;
        TRect r = image->DestRect();
        QPainter p(this);
        QImage img = ImageView(g->Pixels());
        auto *bmp = dynamic_cast<TBitmap *>(g);
        if (bmp && (image->GetTransparent() || bmp->GetTransparent())) {
            // The bitmap's transparent colour is not drawn.
            uint32_t key = ColorToArgb(bmp->GetTransparentColor()) & 0xFFFFFF;
            img = img.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < img.height(); ++y) {
                auto *line = reinterpret_cast<uint32_t *>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x)
                    if ((line[x] & 0xFFFFFF) == key)
                        line[x] = 0;
            }
        }
        p.drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), img);
    }
};

class PaintBoxWidget : public Vcl<QWidget> {
public:
    explicit PaintBoxWidget(TPaintBox *box) : Vcl<QWidget>(box, nullptr) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        auto *box = dynamic_cast<TPaintBox *>(Control);
        if (!box)
            return;
        QPainter p(this);
        Guard([&] { box->PaintWith(&p); });
    }
};

class PanelWidget : public Vcl<QFrame> {
public:
    explicit PanelWidget(TPanel *panel) : Vcl<QFrame>(panel, nullptr) {}

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QFrame::paintEvent(e);
        auto *panel = dynamic_cast<TPanel *>(Control);
        if (!panel || panel->GetCaption().empty())
            return;
        QPainter p(this);
        Qt::Alignment a = panel->GetAlignment() == taCenter         ? Qt::AlignHCenter
                          : panel->GetAlignment() == taRightJustify ? Qt::AlignRight
                                                                    : Qt::AlignLeft;
        p.drawText(rect().adjusted(2, 2, -2, -2), static_cast<int>(a | Qt::AlignVCenter),
                   Q(StripAccelChars(panel->GetCaption())));
    }
};
} // namespace

QWidget *NewImage(TImage *image)
{
    return new ImageWidget(image);
}
QWidget *NewPaintBox(TPaintBox *box)
{
    return new PaintBoxWidget(box);
}

QWidget *NewPanel(TPanel *panel)
{
    auto *w = new PanelWidget(panel);
    return w;
}

void PushPanel(TPanel *panel)
{
    auto *w = static_cast<QFrame *>(panel->ExistingWidget());
    if (!w)
        return;
    if (panel->GetBevelOuter() == bvNone && panel->GetBevelInner() == bvNone && panel->GetBorderStyle() == bsNone) {
        w->setFrameStyle(QFrame::NoFrame);
    } else {
        TBevelCut cut = panel->GetBevelOuter() != bvNone ? panel->GetBevelOuter() : panel->GetBevelInner();
        w->setFrameStyle(QFrame::Panel | (cut == bvLowered ? QFrame::Sunken : QFrame::Raised));
        w->setLineWidth(panel->GetBevelWidth());
    }
    w->update();
}

QWidget *NewBevel(TBevel *bevel)
{
    auto *w = new Vcl<QFrame>(bevel, nullptr);
    w->setFrameStyle(QFrame::Box | QFrame::Sunken);
    return w;
}

namespace {

// Timers of whole seconds tick on the whole seconds of the monotonic clock,
// so that the many such timers of a program wake it once a second together
// instead of each at the phase it was started at. The first tick comes on
// the first whole second at least one interval away (never early, at most
// a second late); from then on Qt's very coarse timers keep to whole seconds.
class TickTimer : public QTimer {
public:
    unsigned interval = 0;
    bool aligning = false;
};

constexpr unsigned kSecondMs = 1000;

bool OnSecondGrid(unsigned interval)
{
    return interval >= kSecondMs && interval % kSecondMs == 0 && interval <= 0x7FFFFFFFu - kSecondMs;
}

} // namespace

QTimer *NewTimer(TTimer *timer)
{
    auto *t = new TickTimer;
    QObject::connect(t, &QTimer::timeout, [t, timer] {
        if (t->aligning) {
            t->aligning = false;
            t->setTimerType(Qt::VeryCoarseTimer);
            t->start(static_cast<int>(t->interval));
        }
        Guard([&] { timer->Tick(); });
    });
    return t;
}

void StartTimer(QTimer *timer, unsigned interval)
{
    auto *t = static_cast<TickTimer *>(timer);
    interval = std::min(interval, 0x7FFFFFFFu);
    t->interval = interval;
    t->aligning = OnSecondGrid(interval);
    if (!t->aligning) {
        t->setTimerType(Qt::CoarseTimer);
        t->start(static_cast<int>(interval));
        return;
    }
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    const auto past = static_cast<unsigned>((now + interval) % kSecondMs);
    t->setTimerType(Qt::PreciseTimer);
    t->start(static_cast<int>(interval + (past ? kSecondMs - past : 0)));
}
void StopTimer(QTimer *timer)
{
    timer->stop();
}
bool TimerActive(const QTimer *timer)
{
    return timer->isActive();
}
void DeleteTimer(QTimer *timer)
{
    if (!timer)
        return;
    timer->stop();
    timer->disconnect();
    timer->deleteLater();
}
void PushTimerName(QTimer *timer, const String &name)
{
    if (timer)
        timer->setObjectName(Q(name));
}

} // namespace vclqt
