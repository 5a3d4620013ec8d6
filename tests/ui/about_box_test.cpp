// Tests of the about box, alone and opened from the main window's "Ajuda".
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "support/RecordingFrontEnd.h"
#include "windows/TFrmKrn.h"
#include "windows/TFrmSobre.h"

namespace vaz {
namespace {

std::string Utf8(const QString& s) {
    return s.toStdString();
}

template <typename T> T* Child(QWidget& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

TEST(AboutBox, DeliveredCodesShowTheMakerAndHideTheApplicationBlock) {
    TFrmSobre box;
    EXPECT_EQ(Utf8(box.windowTitle()), "Sobre o K.R.N.");
    EXPECT_EQ(box.size(), QSize(508, 287));
    EXPECT_EQ(Child<QFrame>(box, "Panel1")->geometry(), QRect(0, 0, 508, 287));
    EXPECT_EQ(Child<QFrame>(box, "Panel1")->palette().color(QPalette::Window).rgb() & 0xFFFFFF,
              qRgb(136, 196, 255) & 0xFFFFFF);

    auto* logo = Child<QLabel>(box, "img_logo");
    EXPECT_EQ(logo->geometry(), QRect(16, 18, 147, 71));
    EXPECT_EQ(logo->pixmap().size(), QSize(147, 71));

    struct Placed {
        const char* name;
        QRect geometry;
    };
    const Placed placed[] = {{"Label1", QRect(188, 8, 255, 101)},
                             {"Label2", QRect(37, 138, 437, 71)},
                             {"bt_fecha", QRect(508 - 84, 287 - 34, 75, 25)}};
    for (const Placed& p : placed)
        EXPECT_EQ(Child<QWidget>(box, p.name)->geometry(), p.geometry) << p.name;
    EXPECT_EQ(Child<QWidget>(box, "Label3")->pos(), QPoint(508 - 492, 287 - 22));

    const QString maker = Child<QLabel>(box, "Label1")->text();
    EXPECT_EQ(maker.split(QLatin1Char('\n')).size(), 6) << Utf8(maker);
    EXPECT_EQ(maker.split(QLatin1Char('\n'))[1], QStringLiteral("Telefones:"));
    EXPECT_TRUE(Child<QLabel>(box, "Label1")->font().bold());
    EXPECT_EQ(Child<QLabel>(box, "Label1")->font().pixelSize(), 13);

    EXPECT_EQ(Utf8(Child<QLabel>(box, "Label3")->text()), "vzv");
    EXPECT_TRUE(Child<QLabel>(box, "Label2")->isHidden());
    EXPECT_EQ(Utf8(Child<QPushButton>(box, "bt_fecha")->text()), "Ok");
}

TEST(AboutBox, ApplicationBlockShowsOnlyWhenTheCodesAreEqual) {
    struct Case {
        const char* variant;
        const char* application;
        bool shown;
        const char* label3;
    };
    const Case cases[] = {
        {"KRN", "KRN", true, "krn"}, {"VZV", "KRN", false, "vzv"}, {"KRN", "krn", false, "krn"}};
    for (const Case& c : cases) {
        TFrmSobre box(nullptr, QString::fromUtf8(c.variant), QString::fromUtf8(c.application));
        EXPECT_EQ(!Child<QLabel>(box, "Label2")->isHidden(), c.shown) << c.variant << "/" << c.application;
        EXPECT_EQ(Utf8(Child<QLabel>(box, "Label3")->text()), c.label3);
    }
}

TEST(AboutBox, AjudaTwiceShowsTheSameBoxAndOkOnlyHidesIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::RecordingFrontEnd boxes;
    TFrmKrn main(Utf8(dir.path()), &boxes);
    EXPECT_EQ(main.FrmSobre(), nullptr) << "created on first use";

    main.AjudaClick();
    TFrmSobre* first = main.FrmSobre();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());

    Child<QPushButton>(*first, "bt_fecha")->click();
    EXPECT_FALSE(first->isVisible());

    main.AjudaClick();
    EXPECT_EQ(main.FrmSobre(), first);
    EXPECT_EQ(main.findChildren<TFrmSobre*>().size(), 1);
    EXPECT_TRUE(first->isVisible());
}

} // namespace
} // namespace vaz
