// Command 6's output: the report printed as PDF on the CUPS queue, after the print dialog or not,
// or shown in the preview; "KRN Report" for a template without a name; nothing without data.
#include <QDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <fstream>

#include <gtest/gtest.h>

#include "services/ReportImport.h"
#include "support/CupsFixture.h"
#include "support/PdfText.h"
#include "windows/ReportOutput.h"
#include "windows/ReportPreview.h"

namespace vaz {
namespace {

constexpr const char* kQueue = "Relatorios";

const char* kTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport %1>
  <TfrxReportPage PaperWidth="210" PaperHeight="297">
    <TfrxReportTitle Name="T" Height="30"><TfrxMemoView Left="0" Top="0" Width="400" Height="30" Text="Titulo [TITULO]"/></TfrxReportTitle>
    <TfrxMasterData Name="M" Top="40" Height="20" DataSetName="Dados"><TfrxMemoView Left="0" Top="0" Width="400" Height="20" Text="Item [Dados.&#34;NOME&#34;]"/></TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>)";

class ReportOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        state_.ClientDataSet.AddField({"NOME", ReportFieldType::String, 20});
        state_.ReportVarNames = {"TITULO"};
        state_.ReportVarValues = {"Vendas"};
        output_ = std::make_unique<ReportOutput>(
            state_, [this](std::string_view name) { return ReportImport(state_, "").frxReportGetValue(name); }, nullptr);
    }
    void Load(const QString& reportAttributes, int rows) {
        const QString path = dir_.filePath(QStringLiteral("relato.fr3"));
        std::ofstream(path.toStdString()) << QString::fromUtf8(kTemplate).arg(reportAttributes).toStdString();
        output_->LoadTemplate(path.toStdString());
        for (int i = 0; i < rows; ++i) {
            state_.ClientDataSet.SetFieldText(1, "n" + std::to_string(i));
            state_.ClientDataSet.Post();
        }
    }
    std::string PdfText(const std::string& bytes) {
        const std::string path = dir_.filePath(QStringLiteral("job.pdf")).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return test::PdfPageText(path, 1);
    }

    QTemporaryDir dir_;
    ReportState state_;
    std::unique_ptr<ReportOutput> output_;
};

TEST_F(ReportOutputTest, PrintsAtOnceAsPdfOnTheQueue) {
    test::CupsFixture cups;
    cups.AddRawQueue(kQueue);
    Load({}, 2);
    int dialogs = 0;
    output_->SetPrintDialogHook([&](QDialog&) { return ++dialogs, true; });
    output_->Produce(ReportRequest{'P', 'N', kQueue});
    const auto job = cups.WaitForJob(kQueue, 1);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(job.data.rfind("%PDF", 0), 0u);
    EXPECT_EQ(job.title, "KRN Report"); // the template names no report
    const std::string text = PdfText(job.data);
    EXPECT_NE(text.find("Titulo Vendas"), std::string::npos) << text;
    EXPECT_NE(text.find("Item n1"), std::string::npos) << text;
}

TEST_F(ReportOutputTest, PrintDialogFirstWithT) {
    test::CupsFixture cups;
    cups.AddRawQueue(kQueue);
    Load(R"(ReportOptions.Name="Vendas do dia")", 1);
    QString offered;
    output_->SetPrintDialogHook([&](QDialog& d) {
        offered = static_cast<QPrintDialog&>(d).printer()->printerName();
        return true;
    });
    output_->Produce(ReportRequest{'P', 'T', kQueue});
    EXPECT_EQ(offered, kQueue); // the dialog opens on Impressora
    const auto job = cups.WaitForJob(kQueue, 1);
    EXPECT_EQ(job.title, "Vendas do dia");
    EXPECT_EQ(job.data.rfind("%PDF", 0), 0u);

    // Cancelling the dialog prints nothing.
    output_->SetPrintDialogHook([](QDialog&) { return false; });
    output_->Produce(ReportRequest{'P', 'T', kQueue});
    output_->Produce(ReportRequest{'P', 'N', kQueue});
    EXPECT_EQ(cups.WaitForJob(kQueue, 2).title, "Vendas do dia"); // the cancelled one made no job
    EXPECT_EQ(cups.StoredJobs(kQueue).size(), 2u);
}

TEST_F(ReportOutputTest, OtherLettersShowThePreview) {
    Load({}, 60); // more than a page of rows
    int pages = 0;
    bool modal = false;
    output_->SetPreviewHook([&](QDialog& d) {
        auto& preview = static_cast<ReportPreview&>(d);
        pages = preview.PageCount();
        modal = preview.isModal() && (preview.windowState() & Qt::WindowMaximized);
        d.close();
    });
    output_->Produce(ReportRequest{'V', 'T', kQueue});
    EXPECT_EQ(pages, 2);
    EXPECT_TRUE(modal);
}

TEST_F(ReportOutputTest, NoDataNothingPrintedOrShown) {
    test::CupsFixture cups;
    cups.AddRawQueue(kQueue);
    Load({}, 0);
    bool shown = false;
    output_->SetPreviewHook([&](QDialog& d) { shown = true, d.close(); });
    output_->Produce(ReportRequest{'V', 0, kQueue});
    output_->Produce(ReportRequest{'P', 0, kQueue});
    EXPECT_FALSE(shown);
    EXPECT_TRUE(cups.StoredJobs(kQueue).empty());
}

} // namespace
} // namespace vaz
