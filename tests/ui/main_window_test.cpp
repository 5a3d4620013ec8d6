// Tests of the main window, its front end, the help window and the general error handler, with
// real widgets on the offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <stdexcept>
#include <thread>

#include "screen/CellGeometry.h"
#include "support/RecordingFrontEnd.h"
#include "windows/KrnApplication.h"
#include "windows/TFrmHelp.h"
#include "windows/TFrmKrn.h"
#include "windows/TScreenView.h"
#include "support/CaseName.h"

namespace vaz {
namespace {

using test::PrintTo;

constexpr QRgb kPetroleo = qRgb(0, 128, 128);
constexpr QRgb kAmarelo = qRgb(255, 255, 0);
constexpr QRgb kBlack = qRgb(0, 0, 0);

std::string Utf8(const QString& s) {
    return s.toStdString();
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool WriteLogo(const QString& path) {
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(qRgb(200, 0, 0));
    return logo.save(path, "BMP");
}

// A program directory of its own, with its own vazavovu.ini and a loadable logo beside it.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(WriteLogo(LogoPath()));
        qApp->setQuitOnLastWindowClosed(false);
    }

    QString LogoPath() const { return dir_.filePath(QStringLiteral("logo.bmp")); }

    // A profile whose logo loads, plus the given lines of section "Parametros".
    std::unique_ptr<TFrmKrn> Open(const std::string& lines = "") {
        return OpenWithProfile("[Parametros]\r\nLogoBmp=" + Utf8(LogoPath()) + "\r\n" + lines);
    }

    std::unique_ptr<TFrmKrn> OpenWithProfile(const std::string& profile) {
        EXPECT_TRUE(
            WriteFile(dir_.filePath(QStringLiteral("vazavovu.ini")), QByteArray::fromStdString(profile)));
        return OpenAsIs();
    }

    std::unique_ptr<TFrmKrn> OpenAsIs() { return std::make_unique<TFrmKrn>(Utf8(dir_.path()), &boxes_); }

    QTemporaryDir dir_;
    test::RecordingFrontEnd boxes_;
};

template <typename T> T* Child(QObject& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

QRgb PixelOf(QWidget& w, int x, int y) {
    return w.grab().toImage().pixel(x, y) & 0xFFFFFF;
}

TEST_F(MainWindowTest, IdleWindowHasItsCaptionMenuAndPanels) {
    auto w = Open();
    EXPECT_EQ(Utf8(w->windowTitle()), "Zederozi Vavireridizi (K.R.N.)");
    EXPECT_TRUE(boxes_.boxes.empty());

    struct Item {
        const char* name;
        const char* text;
        bool enabled;
    };
    const Item items[] = {{"Conexao", "Conecta", true},
                          {"Parametros", "Parâmetros", true},
                          {"Printscreen", "PrintScreen", false},
                          {"Sair", "Sair", true},
                          {"Ajuda", "Ajuda", true}};
    auto* menu = Child<QMenuBar>(*w, "MainMenu");
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), std::size(items));
    for (size_t i = 0; i < std::size(items); ++i) {
        QAction* a = actions[static_cast<int>(i)];
        EXPECT_EQ(Utf8(a->objectName()), items[i].name);
        EXPECT_EQ(Utf8(a->text()), items[i].text) << items[i].name;
        EXPECT_EQ(a->isEnabled(), items[i].enabled) << items[i].name;
        EXPECT_EQ(a->menu(), nullptr) << items[i].name << " is a command, not a drop-down";
    }

    struct Panel {
        const char* text;
        int width;
        Qt::Alignment alignment;
    };
    const Panel panels[] = {{"Ver: 9.0", 60, Qt::AlignLeft},
                            {"", 30, Qt::AlignHCenter},
                            {"", 405, Qt::AlignHCenter},
                            {"Term:      Imp:   ", 68, Qt::AlignLeft}};
    auto* bar = Child<QStatusBar>(*w, "StatusBar");
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < 4; ++i) {
        auto* label = bar->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i));
        ASSERT_NE(label, nullptr) << i;
        EXPECT_EQ(Utf8(label->text()), panels[i].text) << i;
        if (i < 3)
            EXPECT_EQ(label->width(), panels[i].width) << i;
        else
            EXPECT_GE(label->minimumWidth(), panels[i].width) << "the last panel may reach the edge";
        EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, panels[i].alignment) << i;
    }
}

TEST_F(MainWindowTest, HiddenComponentsWaitWithTheirSettings) {
    auto w = Open();
    struct Hidden {
        const char* name;
        QRect geometry;
    };
    const Hidden hidden[] = {{"pn_msg", QRect(137, 299, 366, 28)}, {"Panel3", QRect(136, 202, 366, 77)}};
    for (const Hidden& h : hidden) {
        auto* widget = Child<QWidget>(*w, h.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->isHidden()) << h.name;
        EXPECT_EQ(widget->geometry(), h.geometry) << h.name;
        EXPECT_EQ(widget->palette().color(QPalette::Window).rgb() & 0xFFFFFF, qRgb(255, 255, 193) & 0xFFFFFF);
    }
    EXPECT_EQ(Utf8(Child<QLabel>(*w, "pn_msg")->text()), "Mensagem");
    // The control that takes the focus off the fields while a screen is sent: 6 x 21, beside
    // the cells and inside the screen area, never over them.
    auto* edTx = Child<QLineEdit>(*w, "ed_tx");
    EXPECT_TRUE(edTx->isHidden());
    EXPECT_EQ(edTx->size(), QSize(6, 21));
    EXPECT_FALSE(edTx->geometry().intersects(QRect(0, kGridTop, kGridWidth, kGridBottom - kGridTop)));
    w->show();
    EXPECT_TRUE(w->ScreenView()->rect().contains(edTx->geometry())) << "seen where it is shown";
    w->State().startup.CloseAllowed = 1;
    w->close();
    auto* panel3 = Child<QWidget>(*w, "Panel3");
    for (const char* inside : {"Gauge1", "lb_msg_txrx", "bt_cancela"})
        EXPECT_NE(panel3->findChild<QWidget*>(QString::fromUtf8(inside)), nullptr) << inside;
    EXPECT_EQ(Utf8(Child<QPushButton>(*w, "bt_cancela")->text()), "&Cancela");
}

TEST_F(MainWindowTest, ScreenAreaHoldsTheGridAndTheWindowIsCentred) {
    auto w = Open();
    w->show();
    EXPECT_EQ(w->size(), QSize(658, 464));
    EXPECT_GE(w->ScreenView()->width(), 640);
    EXPECT_GE(w->ScreenView()->height(), 385);
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((w->frameGeometry().center() - centre).manhattanLength(), 4);
    w->State().startup.CloseAllowed = 1;
    w->close();
}

struct ColourCase {
    const char* name;
    const char* profile; // nullptr: no profile file at all
    QRgb colour;
};

class MainWindowColour : public MainWindowTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(MainWindowColour, BackgroundFollowsCorTela) {
    const ColourCase& c = GetParam();
    auto w = c.profile == nullptr ? OpenAsIs() : Open(c.profile);
    EXPECT_EQ(w->State().startup.ScreenColour, c.colour & 0xFFFFFF);
    EXPECT_EQ(w->Background(), c.colour & 0xFFFFFF);
    // Below the logo, the area shows the colour itself.
    EXPECT_EQ(PixelOf(*w->ScreenView(), 600, 380), c.colour & 0xFFFFFF);
}

INSTANTIATE_TEST_SUITE_P(Table, MainWindowColour,
                         ::testing::Values(ColourCase{"NoProfile", nullptr, kPetroleo},
                                           ColourCase{"NoKey", "", kPetroleo},
                                           ColourCase{"NotANumber", "CorTela=azul\r\n", kPetroleo},
                                           ColourCase{"Preto", "CorTela=0\r\n", kBlack},
                                           ColourCase{"Azul", "CorTela=5\r\n", qRgb(0, 0, 255)},
                                           ColourCase{"Amarelo", "CorTela=8\r\n", kAmarelo},
                                           ColourCase{"Nine", "CorTela=9\r\n", kBlack},
                                           ColourCase{"Twelve", "CorTela=12\r\n", kBlack},
                                           ColourCase{"MinusOne", "CorTela=-1\r\n", kBlack}),
                         [](const auto& info) { return info.param.name; });

TEST_F(MainWindowTest, LogoTakesItsPlaceAndSizeFromTheProfile) {
    auto w = Open("LogoLinha=20\r\nLogoColuna=10\r\nLogoAltura=50\r\nLogoLargura=100\r\n");
    auto* logo = Child<QLabel>(*w, "Image1");
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_EQ(logo->geometry(), QRect(10, 20, 100, 50));
    EXPECT_FALSE(logo->pixmap().isNull());
    EXPECT_FALSE(logo->isHidden());
}

TEST_F(MainWindowTest, AbsurdLogoSizeIsBounded) {
    auto w = Open("LogoAltura=1000000\r\nLogoLargura=-7\r\n");
    auto* logo = Child<QLabel>(*w, "Image1");
    EXPECT_LE(logo->height(), 4096);
    EXPECT_EQ(logo->width(), 0);
    w->ScreenView()->grab(); // painting the scaled logo must not try to allocate the absurd size
}

struct LogoFailure {
    const char* name;
    const char* file;   // the logo file written into the program directory, or nullptr
    QByteArray content; // its bytes
};

class MainWindowLogoFailure : public MainWindowTest, public ::testing::WithParamInterface<LogoFailure> {};

TEST_P(MainWindowLogoFailure, IsReportedAndStartUpGoesOn) {
    const LogoFailure& c = GetParam();
    const QString name = dir_.filePath(QStringLiteral("broken.bmp"));
    if (c.file != nullptr) {
        ASSERT_TRUE(WriteFile(name, c.content));
    }
    auto w = OpenWithProfile("[Parametros]\r\nLogoBmp=" + Utf8(name) + "\r\nCorTela=8\r\n");

    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].kind, BoxKind::Error);
    const std::string head = "Não foi possível carregar a imagem \"" + Utf8(name) + "\"\r";
    const std::string& text = boxes_.boxes[0].text;
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_GT(text.size(), head.size()) << "the loader's own reason follows";

    EXPECT_TRUE(Child<QLabel>(*w, "Image1")->pixmap().isNull());
    // Every later step of the start-up still ran.
    EXPECT_EQ(w->Background(), kAmarelo & 0xFFFFFF);
    EXPECT_EQ(Utf8(Child<QAction>(*w, "Conexao")->text()), "Conecta");
    EXPECT_EQ(Utf8(w->findChild<QLabel*>(QStringLiteral("StatusPanel3"))->text()), "Term:      Imp:   ");
}

INSTANTIATE_TEST_SUITE_P(Table, MainWindowLogoFailure,
                         ::testing::Values(LogoFailure{"Missing", nullptr, {}},
                                           LogoFailure{"NotAPicture", "text", "isto não é uma imagem\n"},
                                           LogoFailure{"Truncated", "bmp", QByteArray("BM\x10\x00", 4)}),
                         [](const auto& info) { return info.param.name; });

TEST_F(MainWindowTest, RelativeLogoNameIsTakenFromTheCurrentDirectory) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    ASSERT_TRUE(WriteLogo(elsewhere.filePath(QStringLiteral("kvlogo.bmp"))));
    ASSERT_TRUE(WriteLogo(dir_.filePath(QStringLiteral("kvlogo.bmp"))));
    const QString previous = QDir::currentPath();
    struct Case {
        QString cwd;
        bool loads;
    };
    // Beside the program alone is not enough: the default name is relative to the current directory.
    const Case cases[] = {{elsewhere.path(), true}, {QDir::tempPath(), false}};
    for (const Case& c : cases) {
        boxes_.boxes.clear();
        ASSERT_TRUE(QDir::setCurrent(c.cwd));
        auto w = OpenWithProfile("");
        EXPECT_EQ(!Child<QLabel>(*w, "Image1")->pixmap().isNull(), c.loads) << Utf8(c.cwd);
        EXPECT_EQ(boxes_.boxes.size(), c.loads ? 0u : 1u) << Utf8(c.cwd);
    }
    QDir::setCurrent(previous);
}

TEST_F(MainWindowTest, CloseIsRefusedUntilSair) {
    auto w = Open();
    w->show();
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    w->CloseMainWindow();
    EXPECT_TRUE(w->isVisible()) << "closing from the program obeys the same rule";

    Child<QAction>(*w, "Sair")->trigger();
    EXPECT_EQ(w->State().startup.CloseAllowed, 1);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(MainWindowTest, MenuCommandsLeaveTheIdleWindowUsable) {
    auto w = Open();
    w->show();
    for (const char* name : {"Conexao", "Parametros", "Printscreen", "Ajuda"}) {
        Child<QAction>(*w, name)->trigger();
        EXPECT_TRUE(w->isVisible()) << name;
        EXPECT_FALSE(w->State().link.LinkUp) << name;
    }
    // With an empty profile no transmit key is set, so the connect is refused before any socket.
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "Falta tecla de Tx. !!!");
    w->State().startup.CloseAllowed = 1;
    w->close();
}

TEST_F(MainWindowTest, CancelButtonAsksTheTransferToStop) {
    auto w = Open();
    EXPECT_FALSE(w->State().transfer.CancelRequested);
    Child<QPushButton>(*w, "bt_cancela")->click();
    EXPECT_TRUE(w->State().transfer.CancelRequested);
}

TEST_F(MainWindowTest, FrontEndWritesStatusPanelsAndIgnoresOthers) {
    auto w = Open();
    w->Front().SetStatusPanel(StatusPanel::Activity, "Tx");
    w->Front().SetStatusPanel(StatusPanel::Help, "Para HELP tecle ALT+H");
    w->Front().SetStatusPanel(static_cast<StatusPanel>(4), "fora");
    w->Front().SetStatusPanel(static_cast<StatusPanel>(-1), "fora");
    // The numbers are the host's bytes, code page 1252 (0x80 is the euro sign there, not Latin-1's).
    w->Front().SetStatusPanel(StatusPanel::Numbers, "Term: \xE9" "0\x80   Imp: \xC7");
    const char* expected[] = {"Ver: 9.0", "Tx", "Para HELP tecle ALT+H", "Term: é0€   Imp: Ç"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Utf8(w->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i))->text()), expected[i]);
}

TEST_F(MainWindowTest, WorkPostedFromAnotherThreadRunsOnTheMainThread) {
    auto w = Open();
    QThread* ranOn = nullptr;
    std::thread poster([&] { w->Front().PostToMain([&] { ranOn = QThread::currentThread(); }); });
    poster.join();
    EXPECT_EQ(ranOn, nullptr) << "queued, not run in the posting thread";
    w->Front().ProcessEvents();
    EXPECT_EQ(ranOn, qApp->thread());
}

TEST(QtFrontEndBoxes, TitleIconAndLineBreaks) {
    struct Case {
        BoxKind kind;
        const char* title;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {{BoxKind::Error, "Erro", QMessageBox::Critical},
                          {BoxKind::Warning, "Aviso", QMessageBox::Warning},
                          {BoxKind::Information, "Informação", QMessageBox::Information},
                          {BoxKind::Plain, "Zederozi Vavireridizi (K.R.N.)", QMessageBox::NoIcon}};
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8(QtFrontEnd::BoxTitle(c.kind, nullptr)), c.title);
        EXPECT_EQ(QtFrontEnd::BoxIcon(c.kind), c.icon) << c.title;
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Loja Central"));
    QWidget child(&window);
    EXPECT_EQ(Utf8(QtFrontEnd::BoxTitle(BoxKind::Plain, &child)), "Loja Central");

    EXPECT_EQ(Utf8(QtFrontEnd::BoxText("Erro na conexão !!!\rConnection refused")),
              "Erro na conexão !!!\nConnection refused");
    EXPECT_EQ(Utf8(QtFrontEnd::BoxText("a\r\nb\r\rc")), "a\nb\n\nc");
}

// The screen is painted only while connected, cell by cell at the grid's places.
TEST_F(MainWindowTest, ScreenCellsArePaintedOnlyWhileConnected) {
    auto w = Open("CorTela=7\r\n");
    TScreenView& view = *w->ScreenView();
    ScreenModel& screen = w->State().screen;
    struct Cell {
        int col;
        uint8_t back;
        QRgb colour;
    };
    const Cell cells[] = {{0, '1', qRgb(0, 0, 255)},
                          {1, '2', qRgb(0, 128, 0)},
                          {2, '3', qRgb(0, 255, 255)},
                          {3, '4', qRgb(255, 0, 0)},
                          {4, '5', qRgb(255, 0, 255)},
                          {5, '6', kAmarelo},
                          {6, '7', qRgb(255, 255, 255)},
                          {7, 'x', kBlack},
                          {8, '0', kBlack}};
    for (const Cell& c : cells)
        screen.BackPlane[c.col] = c.back;

    for (const Cell& c : cells)
        EXPECT_EQ(PixelOf(view, 8 * c.col + 4, 8), kPetroleo & 0xFFFFFF) << c.col;

    w->State().link.LinkUp = true;
    const QImage shot = view.grab().toImage();
    for (const Cell& c : cells) {
        EXPECT_EQ(shot.pixel(8 * c.col, 1) & 0xFFFFFF, c.colour & 0xFFFFFF) << "top-left of cell " << c.col;
        EXPECT_EQ(shot.pixel(8 * c.col + 7, 16) & 0xFFFFFF, c.colour & 0xFFFFFF) << "bottom-right " << c.col;
    }
    EXPECT_EQ(shot.pixel(4, 0) & 0xFFFFFF, kPetroleo & 0xFFFFFF)
        << "the row above the grid keeps the window's colour";
    w->State().link.LinkUp = false;
}

TEST_F(MainWindowTest, CharactersUnderAFieldAreLeftToTheField) {
    auto w = Open();
    ScreenModel& screen = w->State().screen;
    for (int col : {0, 1}) {
        screen.TextPlane[col] = 'W';
        screen.ForePlane[col] = '7';
        screen.BackPlane[col] = '1';
    }
    w->State().fields.FieldCellMap[1] = 0; // field 0 covers cell (0, 1)
    w->State().link.LinkUp = true;
    const QImage shot = w->ScreenView()->grab().toImage();
    w->State().link.LinkUp = false;

    auto whitePixels = [&](int col) {
        int n = 0;
        for (int y = 1; y <= 16; ++y)
            for (int x = 8 * col; x < 8 * col + 8; ++x)
                n += (shot.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
        return n;
    };
    EXPECT_GT(whitePixels(0), 0) << "an uncovered character is drawn";
    EXPECT_EQ(whitePixels(1), 0) << "a covered one is not";
}

TEST(HelpWindow, StartsHiddenAndEmpty) {
    TFrmHelp help;
    EXPECT_TRUE(help.isHidden());
    EXPECT_TRUE(help.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(help.size(), QSize(603, 422));
    ASSERT_NE(help.mm_help(), nullptr);
    EXPECT_TRUE(help.mm_help()->isReadOnly());
    EXPECT_TRUE(help.mm_help()->toPlainText().isEmpty());
    EXPECT_EQ(help.findChild<QPlainTextEdit*>(QStringLiteral("mm_help")), help.mm_help());
}

// The bevel is a flat band of the panel's colour, 4 pixels wide, round the text: no light or
// shadow edge anywhere in it.
TEST(HelpWindow, BevelIsAFlatSpaceRoundTheText) {
    TFrmHelp help;
    help.show();
    auto* panel = help.findChild<QFrame*>(QStringLiteral("Panel1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), help.rect());
    EXPECT_EQ(help.mm_help()->geometry(), panel->rect().adjusted(4, 4, -4, -4));
    const QImage image = panel->grab().toImage();
    const QRgb colour = panel->palette().color(QPalette::Window).rgb();
    int other = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool band = x < 4 || y < 4 || x >= image.width() - 4 || y >= image.height() - 4;
            if (band && image.pixel(x, y) != colour) ++other;
        }
    EXPECT_EQ(other, 0) << "pixels of the band not in the panel's colour";
}

TEST(HelpWindow, EnterClosesItAndOtherKeysDoNot) {
    struct Case {
        Qt::Key key;
        bool closes;
    };
    const Case cases[] = {
        {Qt::Key_Return, true}, {Qt::Key_Enter, true}, {Qt::Key_A, false}, {Qt::Key_Down, false}};
    for (const Case& c : cases) {
        TFrmHelp help;
        int closed = 0;
        help.SetOnClose([&] { ++closed; });
        help.mm_help()->setPlainText(QStringLiteral("F2 - Consulta\nF3 - Inclui"));
        help.show();
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(help.mm_help(), &press);
        EXPECT_EQ(help.isVisible(), !c.closes) << c.key;
        EXPECT_EQ(closed, c.closes ? 1 : 0) << c.key;
        EXPECT_EQ(Utf8(help.mm_help()->toPlainText()), "F2 - Consulta\nF3 - Inclui") << c.key;
    }
}

TEST(HelpWindow, MainWindowClearsItsText) {
    QTemporaryDir dir;
    test::RecordingFrontEnd boxes;
    TFrmKrn w(Utf8(dir.path()), &boxes);
    TFrmHelp help;
    w.SetHelpWindow(&help);
    help.mm_help()->setPlainText(QStringLiteral("texto antigo"));
    w.ClearHelp();
    EXPECT_TRUE(help.mm_help()->toPlainText().isEmpty());
}

// The general error handler: an exception escaping one event is shown and the next event runs.
class Thrower : public QObject {
public:
    std::function<void()> onEvent;
    int handled = 0;
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        ++handled;
        if (onEvent) onEvent();
        return true;
    }
};

TEST(GeneralErrorHandler, ExceptionInAnEventBecomesABoxAndTheProgramGoesOn) {
    auto* app = dynamic_cast<KrnApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    FrontEnd* previous = &app->ErrorFrontEnd();
    test::RecordingFrontEnd boxes;
    app->SetFrontEnd(&boxes);

    struct Case {
        const char* name;
        std::function<void()> fault;
        const char* text;
    };
    const Case cases[] = {
        {"StdException", [] { throw std::runtime_error("Falha de conversão"); }, "Falha de conversão"},
        {"OtherThrow", [] { throw 42; }, "Erro desconhecido !!!"},
    };
    for (const Case& c : cases) {
        boxes.boxes.clear();
        Thrower faulty, next;
        faulty.onEvent = c.fault;
        // Through the event loop, as a click or a timer arrives...
        QCoreApplication::postEvent(&faulty, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&next, new QEvent(QEvent::User));
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(next.handled, 1) << c.name << ": the following event still ran";
        // ...and sent directly.
        QEvent direct(QEvent::User);
        QCoreApplication::sendEvent(&faulty, &direct);
        ASSERT_EQ(boxes.boxes.size(), 2u) << c.name;
        for (const auto& box : boxes.boxes) {
            EXPECT_EQ(box.kind, BoxKind::Error) << c.name;
            EXPECT_EQ(box.text, c.text) << c.name;
        }
        EXPECT_EQ(faulty.handled, 2) << c.name;
    }
    app->SetFrontEnd(previous);
}

} // namespace
} // namespace vaz
