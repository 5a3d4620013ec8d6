// The reference for the start-up benchmark: the least a Qt 6 program of our kind shows, a main
// window of the client's size with a menu bar of five commands and an empty status bar, centred.
#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    for (const char* text : {"Conecta", "Parâmetros", "PrintScreen", "Sair", "Ajuda"})
        window.menuBar()->addAction(QString::fromUtf8(text));
    window.statusBar()->setSizeGripEnabled(false);
    window.resize(658, 464);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    return app.exec();
}
