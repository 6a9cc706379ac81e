// qntestwindow: a window of one colour that covers the screen, and says
// what it was given (for the tests of a desktop's screen sharing and of the
// input that comes back to it).
//   qntestwindow RRGGBB
// prints "qntestwindow: shown WxH" once the desktop shows it, a line when
// it gets the keyboard's focus ("qntestwindow: focus"), and one for each
// press of a pointer button ("qntestwindow: press X Y") and of a key
// ("qntestwindow: key NAME").
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

namespace {

class ColourWindow : public QRasterWindow {
public:
    explicit ColourWindow(QColor colour) : m_colour(colour) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(QPoint(0, 0), size()), m_colour);
        if (!m_said) {
            m_said = true;
            // After the first paint: the next frame the desktop shows has it.
            std::printf("qntestwindow: shown %dx%d\n", width(), height());
            std::fflush(stdout);
        }
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        const QPointF p = e->position();
        std::printf("qntestwindow: press %d %d\n", qRound(p.x()), qRound(p.y()));
        std::fflush(stdout);
    }
    void focusInEvent(QFocusEvent *) override
    {
        std::printf("qntestwindow: focus\n");
        std::fflush(stdout);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        std::printf("qntestwindow: key %s\n", QKeySequence(e->key()).toString().toUtf8().constData());
        std::fflush(stdout);
    }

private:
    QColor m_colour;
    bool m_said = false;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qntestwindow RRGGBB\n");
        return 2;
    }
    const QColor colour(QString("#") + argv[1]);
    if (!colour.isValid()) {
        std::fprintf(stderr, "qntestwindow: not a colour: %s\n", argv[1]);
        return 2;
    }
    ColourWindow window(colour);
    window.setTitle("qntestwindow");
    // Without a window manager nothing makes a window full-screen: it is
    // made as large as the screen itself.
    window.setGeometry(window.screen()->geometry());
    window.showFullScreen();
    return app.exec();
}
