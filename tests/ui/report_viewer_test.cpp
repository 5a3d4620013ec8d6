// The text report viewer with real widgets offscreen: opened by command 5 over the main window,
// paging, zoom, close rules, save, the focus pull and two reports at once.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "base/Cp1252.h"
#include "link/InboundQueue.h"
#include "screen/RecordDispatcher.h"
#include "services/ReportCapture.h"
#include "support/RecordingFrontEnd.h"
#include "windows/QtReportSeat.h"
#include "windows/TFrmKrn.h"
#include "windows/TFrmRelato.h"
#include "windows/TScreenView.h"

namespace vaz {
namespace {

std::string Lines(int first, int count) {
    std::string text;
    for (int i = first; i < first + count; ++i)
        text += "linha " + std::to_string(i) + " a\xe7\xe3o\r\n";
    return text;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct PaintCounter : QObject {
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
    int count = 0;
};

class ReportViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        qApp->setQuitOnLastWindowClosed(false);
        main_ = std::make_unique<TFrmKrn>(dir_.path().toStdString(), &boxes_);
        main_->State().link.SetNumbers("007", "008");
        main_->show();
        main_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
        boxes_.boxes.clear(); // the missing logo
    }
    void TearDown() override { main_.reset(); }

    std::string CapturePath() const { return main_->State().startup.ExeDir + kCaptureName; }

    // One host record through the dispatcher, as the drain hands it over.
    void Feed(const std::string& data) {
        auto buffer = std::make_unique<RecordBuffer>();
        buffer->fill(0);
        const std::string record = "\x01"
                                   "007" +
                                   data;
        std::copy(record.begin(), record.end(), buffer->begin());
        RunGuarded(main_->Front(), [&] { main_->Core().Dispatcher().TrataRegistro(buffer->data()); });
    }

    // Commands 3, 4 (one per block) and 5; returns the viewer that opened.
    TFrmRelato* SendReport(const std::vector<std::string>& blocks) {
        Feed("\x1b\x18");
        for (const std::string& b : blocks)
            Feed("\x1b\x19" + b);
        Feed("\x1b\x1a");
        TFrmRelato* viewer = main_->Reports().CurrentViewer();
        Settle();
        if (viewer) {
            EXPECT_EQ(QApplication::activeWindow(), viewer);
        }
        return viewer;
    }

    // Lets posted work (the focus pull, deferred deletes) run.
    static void Settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTest::qWait(10);
        }
    }

    QTemporaryDir dir_;
    test::RecordingFrontEnd boxes_;
    std::unique_ptr<TFrmKrn> main_;
};

TEST_F(ReportViewerTest, CommandFiveOpensTheFirstPageOverTheMainWindow) {
    auto* panel = main_->findChild<QLabel*>(QStringLiteral("pn_msg"));
    Feed("\x1b\x18");
    EXPECT_TRUE(panel->isVisible());
    Feed("\x1b\x19" + Lines(1, 100));
    Feed("\x1b\x19" + Lines(101, 30));
    EXPECT_EQ(panel->text(), QString::fromUtf8("Recebendo relatório.  ( ") +
                                 QString::number((Lines(1, 130)).size()) + QStringLiteral(" )"));
    Feed("\x1b\x1a");
    EXPECT_FALSE(panel->isVisible());

    TFrmRelato* viewer = main_->Reports().CurrentViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowActive(viewer));
    EXPECT_EQ(viewer->parentWidget(), main_.get());
    ASSERT_NE(viewer->windowHandle(), nullptr);
    EXPECT_EQ(viewer->windowHandle()->transientParent(), main_->windowHandle()); // kept above the main window
    EXPECT_TRUE(viewer->isWindow());
    EXPECT_FALSE(viewer->windowFlags() & Qt::WindowStaysOnTopHint); // above this program only
    EXPECT_FALSE(viewer->isModal());
    EXPECT_EQ(viewer->windowTitle(), QString::fromUtf8("Tela de relatório"));
    EXPECT_EQ(viewer->size(), QSize(650, 472));
    EXPECT_EQ(viewer->bt_pagina()->text(), QStringLiteral("1/2"));
    EXPECT_EQ(viewer->bt_zoom()->text(), QStringLiteral("&ZOOM"));
    EXPECT_TRUE(viewer->bt_pagina()->font().bold());

    QPlainTextEdit* memo = viewer->re_relato();
    EXPECT_EQ(memo->document()->blockCount(), 67); // 66 lines and the empty one after the last break
    EXPECT_EQ(memo->document()->firstBlock().text(), QString::fromUtf8("linha 1 ação"));
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->font().pixelSize(), 13);
    EXPECT_TRUE(memo->font().bold());
    EXPECT_EQ(memo->font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(memo->palette().color(QPalette::Base), QColor(255, 255, 193));
    EXPECT_FALSE(viewer->Imprimir()->isEnabled()); // no printer was opened at connect
    EXPECT_EQ(viewer->Imprimir()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    EXPECT_EQ(viewer->Salvar()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(viewer->Fechar()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(ReportViewerTest, NavigatorMovesThroughThePagesAndZoomToggles) {
    main_->State().link.PrinterOpen = true; // as after a connect that opened the printer
    TFrmRelato* viewer = SendReport({Lines(1, 10) + "\f" + Lines(11, 70) +
                                     "\x1b"
                                     "Eultima\r\nsem fim"});
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->bt_pagina()->text(), QStringLiteral("1/3"));
    EXPECT_TRUE(viewer->Imprimir()->isEnabled());
    EXPECT_FALSE(viewer->NavigatorButton(0)->isEnabled());
    QTest::mouseClick(viewer->NavigatorButton(3), Qt::LeftButton); // last
    EXPECT_EQ(viewer->bt_pagina()->text(), QStringLiteral("3/3"));
    EXPECT_EQ(viewer->re_relato()->toPlainText(),
              QString::fromStdString(Cp1252ToUtf8(Lines(77, 4))).replace("\r\n", "\n") + "Eultima\n");
    EXPECT_FALSE(viewer->NavigatorButton(2)->isEnabled());
    QTest::mouseClick(viewer->NavigatorButton(1), Qt::LeftButton); // prior
    EXPECT_EQ(viewer->bt_pagina()->text(), QStringLiteral("2/3"));
    QTest::mouseClick(viewer->NavigatorButton(0), Qt::LeftButton); // first
    EXPECT_EQ(viewer->bt_pagina()->text(), QStringLiteral("1/3"));
    QTest::mouseClick(viewer->NavigatorButton(2), Qt::LeftButton); // next
    EXPECT_EQ(viewer->bt_pagina()->text(), QStringLiteral("2/3"));

    QTest::mouseClick(viewer->bt_zoom(), Qt::LeftButton);
    EXPECT_TRUE(viewer->windowState() & Qt::WindowMaximized);
    QTest::mouseClick(viewer->bt_zoom(), Qt::LeftButton);
    EXPECT_FALSE(viewer->windowState() & Qt::WindowMaximized);
}

TEST_F(ReportViewerTest, CloseBoxIsRefusedAndOnlyFecharClosesDeletesAndRepaints) {
    QPointer<TFrmRelato> viewer = SendReport({Lines(1, 3)});
    ASSERT_TRUE(viewer);
    EXPECT_FALSE(viewer->close()); // the close box
    Settle();
    EXPECT_TRUE(viewer);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(std::filesystem::exists(CapturePath()));

    PaintCounter paints;
    main_->ScreenView()->installEventFilter(&paints);
    QTest::keyClick(viewer.data(), Qt::Key_F, Qt::ControlModifier); // Fechar
    EXPECT_GE(paints.count, 1); // FechaRelato repainted the screen at once
    Settle();
    EXPECT_FALSE(viewer); // disposed of
    EXPECT_FALSE(std::filesystem::exists(CapturePath()));
    EXPECT_TRUE(main_->Reports().Viewers().empty());
}

TEST_F(ReportViewerTest, SalvarCopiesTheCaptureToTheChosenFile) {
    const std::string bytes = "\x1b@" + Lines(1, 5) +
                              "\f\x0f"
                              "fim";
    std::string chosen = main_->State().startup.ExeDir + "relatorio.txt";
    { std::ofstream(chosen) << "antigo"; }
    main_->Reports().onViewerCreated = [&](TFrmRelato& v) {
        v.SetSavePathChooser(
            [&](QWidget*) { return std::optional<QString>(QString::fromStdString(chosen)); });
    };
    TFrmRelato* viewer = SendReport({bytes});
    ASSERT_NE(viewer, nullptr);
    QTest::keyClick(viewer, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadFile(chosen), bytes);
    for (const auto& b : boxes_.boxes)
        ADD_FAILURE() << b.text;
}

TEST_F(ReportViewerTest, FocusGoesBackToTheViewerUntilItsCloseBoxIsPressed) {
    QPointer<TFrmRelato> viewer = SendReport({Lines(1, 3)});
    ASSERT_TRUE(viewer);
    main_->activateWindow();
    Settle();
    EXPECT_EQ(QApplication::activeWindow(), viewer.data());

    viewer->close(); // refused, but from now on the viewer lets the focus go
    main_->activateWindow();
    Settle();
    EXPECT_EQ(QApplication::activeWindow(), main_.get());
    EXPECT_TRUE(viewer->isVisible());
}

// A record handled while the viewer is open raises a modal box: the box comes first and takes
// the keys, and the viewer gets the focus back once the box is gone.
TEST_F(ReportViewerTest, MessageBoxRaisedByARecordGetsTheTyping) {
    QPointer<TFrmRelato> viewer = SendReport({Lines(1, 3)});
    ASSERT_TRUE(viewer);
    main_->Front().SetBoxSink(nullptr); // real boxes from here on

    bool boxCameUp = false;
    bool typedIntoBox = false;
    QTimer::singleShot(0, [&] {
        // Let the viewer react to losing the activation first.
        QTimer::singleShot(50, [&] {
            QWidget* box = QApplication::activeModalWidget();
            boxCameUp = qobject_cast<QMessageBox*>(box) != nullptr && QApplication::activeWindow() == box;
            if (box == nullptr || QApplication::focusWidget() == nullptr) return;
            typedIntoBox = QApplication::focusWidget()->window() == box;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
    });
    // Nobody waits forever on a box that did not get the Return.
    QTimer::singleShot(3000, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    // A block after the capture was shown: the capture reports it in an error box.
    Feed("\x1b\x19"
         "bloco\r\n");

    EXPECT_TRUE(boxCameUp);
    EXPECT_TRUE(typedIntoBox);
    ASSERT_EQ(QApplication::activeModalWidget(), nullptr); // the Return closed it
    // A window manager gives the activation back to the box's owner, the main window.
    main_->activateWindow();
    Settle();
    EXPECT_EQ(QApplication::activeWindow(), viewer.data());
}

TEST_F(ReportViewerTest, SecondReportOpensASecondViewerAndBothClose) {
    QPointer<TFrmRelato> first = SendReport({Lines(1, 3)});
    ASSERT_TRUE(first);
    QPointer<TFrmRelato> second = SendReport({Lines(100, 70)});
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_EQ(main_->Reports().CurrentViewer(), second.data());
    EXPECT_EQ(first->bt_pagina()->text(), QStringLiteral("1/1"));
    EXPECT_EQ(second->bt_pagina()->text(), QStringLiteral("1/2"));
    EXPECT_EQ(ReadFile(CapturePath()), Lines(100, 70));

    // The user may go to the first viewer; the second does not pull the focus away from it.
    first->activateWindow();
    Settle();
    EXPECT_EQ(QApplication::activeWindow(), first.data());

    // The first one's Fechar leaves the second report's file alone.
    first->FecharClick();
    Settle();
    EXPECT_FALSE(first);
    EXPECT_EQ(ReadFile(CapturePath()), Lines(100, 70));
    EXPECT_EQ(main_->Reports().CurrentViewer(), second.data());
    EXPECT_EQ(second->Report().PageText().substr(0, 9), "linha 100");
    second->FecharClick();
    Settle();
    EXPECT_FALSE(second);
    EXPECT_FALSE(std::filesystem::exists(CapturePath()));
}

} // namespace
} // namespace vaz
