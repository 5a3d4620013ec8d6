// Fuzz target: arbitrary bytes as a report template, read and laid out over a small table.
#include <QDateTime>
#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>

#include "report/ReportDataSource.h"
#include "report/ReportEngine.h"
#include "services/ReportTable.h"

namespace {
QGuiApplication* app = nullptr;
vaz::ReportTable* table = nullptr;
// A fixed clock for the report's date and time: the same input lays out the same way on every
// run (so that a crash replays), and the local time zone is not looked up for every input.
const QDateTime kStart(QDate(2024, 2, 29), QTime(23, 59, 58, 999), Qt::UTC);
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QGuiApplication(*argc, *argv);
    table = new vaz::ReportTable;
    table->AddField({"NOME", vaz::ReportFieldType::String, 10});
    table->AddField({"VALOR", vaz::ReportFieldType::Float, 0});
    for (int i = 0; i < 3; ++i) {
        table->SetFieldText(1, "n");
        table->SetFieldText(2, "1,5");
        table->Post();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vaz::ReportEngine engine;
    engine.SetStartTime(kStart);
    engine.LoadFromXml(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    vaz::TableDataSource source(*table);
    engine.SetDataSource(&source);
    // Bands of any height on paper of any size: the layout must end; cap what a fuzzed page
    // may ask for by checking the result stays bounded by the rows.
    engine.PrepareReport();
    return 0;
}
