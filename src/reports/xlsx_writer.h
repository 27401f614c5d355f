#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane {

// A small writer for the workbooks of the reports (Office Open XML SpreadsheetML, .xlsx). It
// knows exactly what the reports use: inline text cells, numeric cells, one fixed stylesheet,
// column widths, row heights, merged ranges and the page setup. No formulas, no shared strings,
// no dates as serial numbers, no reading.

// Cell formats of the fixed stylesheet, by index.
namespace xlsx_style {
inline constexpr int plain = 0;
inline constexpr int company = 1;      // bold 15
inline constexpr int bold = 2;         // bold 10
inline constexpr int headRight = 3;    // white bold on navy, right-aligned, wrapped
inline constexpr int whole = 4;        // "#,##0", row line
inline constexpr int oneDecimal = 5;   // "#,##0.0", row line
inline constexpr int fourDecimals = 6; // "0.0000", row line
inline constexpr int mt = 7;           // "#,##0.000", row line
inline constexpr int twoDecimals = 8;  // "0.00", row line
inline constexpr int note = 9;         // small grey
inline constexpr int totalMt = 10;     // bold "#,##0.000" on grey, lines above and below
inline constexpr int totalWhole = 11;  // bold "#,##0" on grey, lines above and below
inline constexpr int totalLabel = 12;  // bold text on grey, lines above and below
inline constexpr int headLeft = 13;    // white bold on navy, left-aligned, wrapped
inline constexpr int gold = 14;        // gold text, row line
inline constexpr int signature = 15;   // bold with a line above
} // namespace xlsx_style

// A cell value: a double, or an integer that is written without a decimal point.
using XlsxNumber = std::variant<double, std::int64_t>;

struct XlsxCell {
    std::optional<std::string> text; // a text cell when there is no value; absent counts as ""
    std::optional<XlsxNumber> value; // present: a number cell
    int style = xlsx_style::plain;
};

// One worksheet under construction. Rows and columns are 0-based and may be sparse; a negative
// row or column is refused with std::out_of_range.
class XlsxSheet {
public:
    explicit XlsxSheet(std::string sheetName) : name(std::move(sheetName)) {}

    // Puts a cell at (row, col), replacing whatever was there.
    void text(int row, int col, std::string text, int style = xlsx_style::plain);
    // A number cell; an absent value becomes the text "—" (em dash) with the same style. A value
    // that is not finite is written as an empty cell.
    void number(int row, int col, std::optional<double> value, int style);
    // A whole-number cell (written "1234", never "1234.0"); absent gives "—" as above.
    void integer(int row, int col, std::optional<std::int64_t> value, int style);
    // Gives every column fromCol…toCol of the row that has no cell yet an empty text cell with
    // `style`; cells already there keep their content and style. Draws fills and borders across
    // a range.
    void fill(int row, int fromCol, int toCol, int style);

    // The name as the report gives it; cleaned only when the workbook is written.
    std::string name;
    std::map<int, double> colWidths;  // characters; columns without one keep the default
    std::map<int, double> rowHeights; // points; written only for rows that have cells
    std::map<int, std::map<int, XlsxCell>> cells;
    std::vector<std::string> merges; // A1 ranges such as "B2:D2", in this order
    bool landscape = false;

private:
    XlsxCell& put(int row, int col);
};

// The bytes of a complete .xlsx file holding the sheets in this order. The entries are stamped
// with the present local time (Clock::now()). Throws std::invalid_argument for an empty list
// and std::runtime_error when the archive cannot be made.
std::string buildXlsx(const std::vector<XlsxSheet>& sheets);

// Column letters of a 0-based column index: 0 → "A", 25 → "Z", 26 → "AA", 702 → "AAA".
// Throws std::out_of_range for a negative index.
std::string colName(int index);

// Escaping for every text that goes into the XML: "&", "<", ">" and the double quote.
// Apostrophes, line feeds and everything else stay as they are.
std::string xlsxEscape(std::string_view text);

} // namespace korvane
