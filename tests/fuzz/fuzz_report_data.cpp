// Fuzz target: arbitrary bytes as a report data file, loaded into a table of every column type.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "services/ReportImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vaz::ReportState state;
    using T = vaz::ReportFieldType;
    for (T type : {T::String, T::Integer, T::Float, T::Date, T::Time}) state.ClientDataSet.AddField({"C", type, 8});
    state.ReportVarNames = {"V"};
    state.ReportVarValues = {""};
    try {
        vaz::LoadReportData(std::string_view(reinterpret_cast<const char*>(data), size), state);
    } catch (const vaz::EReportDataError&) {
    }
    const vaz::ReportTable& t = state.ClientDataSet;
    // Each row takes at least one entry of four bytes (code, length, a value byte).
    if (t.RowCount() * 4 > size + 4 || state.ReportVarValues[0].size() > vaz::kMaxReportValue) {
        std::fprintf(stderr, "more came out than went in\n");
        std::abort();
    }
    return 0;
}
