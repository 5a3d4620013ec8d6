// Fuzz target: arbitrary bytes as a report definition file; only its own errors may come out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "services/ReportImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const vaz::ReportDefinition d = vaz::ParseReportDefinition(text);
        // The template never holds more than the file gave it (plus a CR per line).
        if (d.templateText.size() > 2 * size + 2) {
            std::fprintf(stderr, "template longer than its file\n");
            std::abort();
        }
    } catch (const vaz::EReportDefinitionError&) {
    }
    return 0;
}
