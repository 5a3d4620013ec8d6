// Tests of the demo host's customer chooser, played through the client's core and its grid builder.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DemoApplication.h"
#include "DemoGrid.h"
#include "support/CoreHarness.h"
#include "support/ScreenTraceChecks.h"

namespace vaz::host {
namespace {

class CustomerChooser : public ::testing::Test {
protected:
    void SetUp() override {
        h.state.link.SetNumbers("001", "501");
        Deliver(app.Start());
        Deliver(app.Answer("demo    demo    "));
        ASSERT_EQ(app.Current(), DemoScreen::Menu);
    }
    void Deliver(const std::vector<OutgoingRecord>& records) {
        for (const OutgoingRecord& r : records)
            if (r.to == OutgoingRecord::To::Screen) h.Feed("\x01" "001" + r.data);
    }
    // Option 5, the window closed with `choice`; returns the client's reply after its number.
    std::string Choose(std::optional<GridChoice> choice) {
        if (choice) h.gridWindows.choices.push_back(*choice);
        Deliver(app.Answer("5"));
        const auto sent = h.TakeSent();
        if (sent.size() != 1) {
            ADD_FAILURE() << sent.size() << " replies";
            return {};
        }
        return sent[0].payload.substr(3);
    }
    std::string Screen() const {
        std::string text;
        for (int r = 0; r < kRows; ++r)
            text += test::RowText(h.state.screen, r) + "\n";
        return text;
    }

    test::CoreHarness h;
    DemoApplication app{ScreenContext{{"001", "501"}, "ABCDEF012345G"}};
};

TEST_F(CustomerChooser, TheChosenCustomersCodeComesBackAndItsDataAreShown) {
    const std::string reply = Choose(GridChoice{2, 2});
    ASSERT_EQ(h.gridWindows.shown.size(), 1u);
    const GridTable& t = h.gridWindows.shown[0];
    ASSERT_EQ(t.columns.size(), 5u);
    EXPECT_EQ(t.columns[0].caption, "C\xf3" "digo");
    EXPECT_EQ(t.RowCount(), DemoCustomers().size());
    EXPECT_EQ(reply, "000103" + std::string(48 - 6, ' ')) << "the code padded to 8 x its width";

    Deliver(app.Answer(reply));
    EXPECT_EQ(app.Current(), DemoScreen::Result);
    EXPECT_NE(Screen().find("Codigo ...: 000103"), std::string::npos) << Screen();
    EXPECT_NE(Screen().find("Nome .....: Acougue Central"), std::string::npos) << Screen();
}

TEST_F(CustomerChooser, AWindowClosedOnNoCustomerIsToldSo) {
    const std::string reply = Choose(GridChoice{});
    EXPECT_EQ(reply, std::string(48, ' '));
    Deliver(app.Answer(reply));
    EXPECT_NE(Screen().find("Nenhum cliente escolhido."), std::string::npos) << Screen();
    Deliver(app.Answer(" "));
    EXPECT_EQ(app.Current(), DemoScreen::Menu) << "the result screen leads back to the menu";
}

} // namespace
} // namespace vaz::host
