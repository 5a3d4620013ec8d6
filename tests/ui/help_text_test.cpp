// Tests that the host's help text reaches the help window's memo through the main window.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <string>

#include "link/InboundQueue.h"
#include "terminal/Terminal.h"
#include "screen/RecordDispatcher.h"
#include "support/RecordingFrontEnd.h"
#include "windows/TFrmHelp.h"
#include "windows/TFrmKrn.h"

namespace vaz {
namespace {

void Feed(TFrmKrn& w, const std::string& record) {
    RecordBuffer buffer{};
    std::copy(record.begin(), record.end(), buffer.begin());
    w.Core().Dispatcher().TrataRegistro(buffer.data());
}

// Each carriage return adds one line, converted from code page 1252; a restart empties the memo.
TEST(HelpText, LinesReachTheMemoAndARestartEmptiesIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::RecordingFrontEnd boxes;
    TFrmKrn w(dir.path().toStdString(), &boxes);
    TFrmHelp help;
    w.SetHelpWindow(&help);

    Feed(w, "\x01"
            "007\x1a"
            "00Opera\xe7\xe3o\r\x80 10\r\x1f");
    EXPECT_EQ(help.mm_help()->toPlainText().toStdString(), "Operação\n€ 10");

    Feed(w, "\x01"
            "007\x1a"
            "00nova\r\x1f");
    EXPECT_EQ(help.mm_help()->toPlainText().toStdString(), "nova");
}

} // namespace
} // namespace vaz
