// Reads a PDF back as text with poppler's pdftotext: the words of each page and where they are.
#pragma once

#include <string>
#include <vector>

namespace vaz::test {

struct PdfWord {
    int page = 0; // from 1
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0; // points from the page's top left corner
    std::string text;
};

// Every word of the file, page by page, in reading order (pdftotext -bbox).
std::vector<PdfWord> PdfWords(const std::string& pdfPath);
// The text of one page (1-based) laid out as on paper (pdftotext -layout).
std::string PdfPageText(const std::string& pdfPath, int page);
// The number of pages (pdfinfo).
int PdfPageCount(const std::string& pdfPath);

} // namespace vaz::test
