// Benchmarks of the formatted report: 10 000 sales rows, a group every 50 rows with its sums,
// from the received files to the prepared report, and on to a PDF file.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "DemoReport.h"
#include "base/Cp1252.h"
#include "report/ReportDataSource.h"
#include "report/ReportEngine.h"
#include "report/ReportRenderer.h"
#include "services/ReportImport.h"

namespace {

constexpr int kRows = 10000;
constexpr int kPerGroup = 50;

struct Files {
    QTemporaryDir dir;
    std::string definition = vaz::host::SalesReportDefinition();
    std::string data = vaz::host::SalesReportData(kRows, kPerGroup);

    // The two files as the reception leaves them (the import deletes them).
    void Write() const {
        std::ofstream(dir.filePath("relato.rrl").toStdString(), std::ios::binary) << definition;
        std::ofstream(dir.filePath("relato.dat").toStdString(), std::ios::binary) << data;
    }
};

// Import (definition, template cut out and loaded, 10 000 rows converted) and preparation.
void Prepare(vaz::ReportState& state, vaz::ReportEngine& engine, const Files& files) {
    files.Write();
    vaz::ReportImport import(state, files.dir.path().toStdString(),
                             [&](const std::string& path) { engine.LoadFromFile(QString::fromStdString(path)); });
    import.ImportaRelatorio();
    engine.SetVariableLookup([&](const QString& name) -> std::optional<QString> {
        auto v = import.frxReportGetValue(name.toStdString());
        if (!v) return std::nullopt;
        return QString::fromStdString(vaz::Cp1252ToUtf8(*v));
    });
    if (!engine.PrepareReport()) throw std::runtime_error("no report");
}

void BM_FilesToPreparedReport(benchmark::State& bench) {
    Files files;
    size_t pages = 0;
    for (auto _ : bench) {
        vaz::ReportState state;
        vaz::ReportEngine engine;
        vaz::TableDataSource source(state.ClientDataSet);
        engine.SetDataSource(&source);
        Prepare(state, engine, files);
        pages = engine.Prepared().pages.size();
    }
    bench.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_FilesToPreparedReport)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FilesToPdf(benchmark::State& bench) {
    Files files;
    const QString pdf = files.dir.filePath("relato.pdf");
    for (auto _ : bench) {
        vaz::ReportState state;
        vaz::ReportEngine engine;
        vaz::TableDataSource source(state.ClientDataSet);
        engine.SetDataSource(&source);
        Prepare(state, engine, files);
        if (!vaz::ExportReportPdf(engine.Prepared(), pdf)) throw std::runtime_error("no pdf");
    }
    bench.counters["pdf_bytes"] = static_cast<double>(std::filesystem::file_size(pdf.toStdString()));
}
BENCHMARK(BM_FilesToPdf)->Unit(benchmark::kMillisecond)->MinTime(4.0);

// One page of a 200-page report drawn as the preview draws it at 100 % (the sales report with
// the rows that make 200 pages): the cost of showing a page the view scrolls to.
void BM_PreviewPageAt100(benchmark::State& bench) {
    constexpr int kPages = 200;
    vaz::ReportState state;
    vaz::ReportEngine engine;
    vaz::TableDataSource source(state.ClientDataSet);
    engine.SetDataSource(&source);
    Files sample;
    Prepare(state, engine, sample); // 10 000 rows: how many pages they make
    const size_t rows = static_cast<size_t>(kRows) * kPages / engine.Prepared().pages.size();
    Files files;
    files.data = vaz::host::SalesReportData(static_cast<int>(rows), kPerGroup);
    Prepare(state, engine, files);
    const auto& pages = engine.Prepared().pages;
    const vaz::PreparedPage& page = pages[pages.size() / 2];
    for (auto _ : bench) {
        QImage image = vaz::RenderPageImage(page, 1.0, 1.0);
        benchmark::DoNotOptimize(image.constBits());
    }
    bench.counters["pages"] = static_cast<double>(pages.size());
    bench.counters["items"] = static_cast<double>(page.items.size());
}
BENCHMARK(BM_PreviewPageAt100)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    vaz::InstallReportFontSubstitutes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
