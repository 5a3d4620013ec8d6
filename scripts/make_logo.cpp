// Draws the default logo resources/kvlogo.bmp (325 x 292, 24-bit BMP) so that it can be remade.
//
// Build and run from the repository root:
//   g++ -std=c++20 -fPIC scripts/make_logo.cpp -o /tmp/make_logo $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_logo resources/kvlogo.bmp
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cstdio>

namespace {

constexpr int kWidth = 325;
constexpr int kHeight = 292;

void DrawBackground(QPainter& p) {
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0.0, QColor(16, 48, 96));
    sky.setColorAt(1.0, QColor(0, 128, 128));
    p.fillRect(0, 0, kWidth, kHeight, sky);
    p.setPen(QPen(QColor(255, 255, 193), 3));
    p.drawRect(6, 6, kWidth - 13, kHeight - 13);
}

void DrawText(QPainter& p, const QString& text, int top, int height, int pixelSize, QColor colour) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRect(0, top, kWidth, height), Qt::AlignCenter, text);
}

// A small terminal screen between the two names: the program is a terminal, after all.
void DrawTerminal(QPainter& p) {
    const QRect screen(92, 112, 141, 78);
    p.setPen(QPen(QColor(200, 200, 200), 4));
    p.setBrush(Qt::black);
    p.drawRoundedRect(screen, 6, 6);
    p.setPen(QColor(0, 255, 0));
    QFont font(QStringLiteral("Liberation Mono"));
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.drawText(screen.adjusted(10, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("> _\n9.0"));
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const char* out = argc > 1 ? argv[1] : "kvlogo.bmp";
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    DrawBackground(p);
    DrawText(p, QStringLiteral("K.R.N."), 22, 80, 64, QColor(255, 255, 0));
    DrawTerminal(p);
    DrawText(p, QStringLiteral("vazavovu"), 200, 56, 40, QColor(255, 255, 255));
    p.end();
    if (!image.save(QString::fromLocal8Bit(out), "BMP")) {
        std::fprintf(stderr, "cannot write %s\n", out);
        return 1;
    }
    return 0;
}
