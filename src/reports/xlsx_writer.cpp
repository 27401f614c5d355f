/*
 * Builds a workbook as a zip archive in memory. Callers fill the zero-based cells of each
 * XlsxSheet, then buildXlsx renders every sheet and the fixed package parts to XML strings and
 * zipParts packs them. The sheets are numbered from 1, and that number links a sheet's file name,
 * content type, workbook entry and relationship id, so the functions writing these must change
 * together. Cell styles are plain indices into the cellXfs list of the shared stylesheet, where
 * inserting an entry in the middle would restyle existing cells.
 */
#include "reports/xlsx_writer.h"

#include "data/date_time.h"
#include "engine/number_text.h"
#include "engine/text.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <utility>
#include <zip.h>

namespace korvane {

namespace {

// Has to be the very first text of a part, since XML allows nothing before it. The stylesheet
// carries its own copy.
constexpr std::string_view kDeclaration =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves twice: as the namespace of the r: prefix, and as the stem of the relationship types,
// which add "/worksheet" or "/styles" to it.
constexpr std::string_view kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kPackageRelNs =
    "http://schemas.openxmlformats.org/package/2006/relationships";

// The one stylesheet of every workbook; its indices are the xlsx_style constants. One element
// per line, so that a change shows up as a one-line difference.
constexpr std::string_view kStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="5">
<numFmt numFmtId="164" formatCode="#,##0"/>
<numFmt numFmtId="165" formatCode="#,##0.0"/>
<numFmt numFmtId="166" formatCode="0.0000"/>
<numFmt numFmtId="167" formatCode="#,##0.000"/>
<numFmt numFmtId="168" formatCode="0.00"/>
</numFmts>
<fonts count="6">
<font><sz val="10"/><color rgb="FF15233B"/><name val="Calibri"/><family val="2"/></font>
<font><b/><sz val="10"/><color rgb="FF15233B"/><name val="Calibri"/><family val="2"/></font>
<font><b/><sz val="15"/><color rgb="FF15233B"/><name val="Calibri"/><family val="2"/></font>
<font><b/><sz val="10"/><color rgb="FFFFFFFF"/><name val="Calibri"/><family val="2"/></font>
<font><sz val="9"/><color rgb="FF5E6878"/><name val="Calibri"/><family val="2"/></font>
<font><sz val="10"/><color rgb="FFB07F2A"/><name val="Calibri"/><family val="2"/></font>
</fonts>
<fills count="4">
<fill><patternFill patternType="none"/></fill>
<fill><patternFill patternType="gray125"/></fill>
<fill><patternFill patternType="solid"><fgColor rgb="FF15233B"/><bgColor indexed="64"/></patternFill></fill>
<fill><patternFill patternType="solid"><fgColor rgb="FFE9EDF3"/><bgColor indexed="64"/></patternFill></fill>
</fills>
<borders count="4">
<border><left/><right/><top/><bottom/><diagonal/></border>
<border><left/><right/><top/><bottom style="thin"><color rgb="FFC9CDD4"/></bottom><diagonal/></border>
<border><left/><right/><top style="thin"><color rgb="FF15233B"/></top><bottom style="thin"><color rgb="FF15233B"/></bottom><diagonal/></border>
<border><left/><right/><top style="thin"><color rgb="FF15233B"/></top><bottom/><diagonal/></border>
</borders>
<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>
<cellXfs count="16">
<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>
<xf numFmtId="0" fontId="2" fillId="0" borderId="0" xfId="0" applyFont="1"/>
<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>
<xf numFmtId="0" fontId="3" fillId="2" borderId="0" xfId="0" applyFont="1" applyFill="1" applyAlignment="1"><alignment horizontal="right" vertical="center" wrapText="1"/></xf>
<xf numFmtId="164" fontId="0" fillId="0" borderId="1" xfId="0" applyNumberFormat="1" applyBorder="1"/>
<xf numFmtId="165" fontId="0" fillId="0" borderId="1" xfId="0" applyNumberFormat="1" applyBorder="1"/>
<xf numFmtId="166" fontId="0" fillId="0" borderId="1" xfId="0" applyNumberFormat="1" applyBorder="1"/>
<xf numFmtId="167" fontId="0" fillId="0" borderId="1" xfId="0" applyNumberFormat="1" applyBorder="1"/>
<xf numFmtId="168" fontId="0" fillId="0" borderId="1" xfId="0" applyNumberFormat="1" applyBorder="1"/>
<xf numFmtId="0" fontId="4" fillId="0" borderId="0" xfId="0" applyFont="1"/>
<xf numFmtId="167" fontId="1" fillId="3" borderId="2" xfId="0" applyNumberFormat="1" applyFont="1" applyFill="1" applyBorder="1"/>
<xf numFmtId="164" fontId="1" fillId="3" borderId="2" xfId="0" applyNumberFormat="1" applyFont="1" applyFill="1" applyBorder="1"/>
<xf numFmtId="0" fontId="1" fillId="3" borderId="2" xfId="0" applyFont="1" applyFill="1" applyBorder="1"/>
<xf numFmtId="0" fontId="3" fillId="2" borderId="0" xfId="0" applyFont="1" applyFill="1" applyAlignment="1"><alignment horizontal="left" vertical="center" wrapText="1"/></xf>
<xf numFmtId="0" fontId="5" fillId="0" borderId="1" xfId="0" applyFont="1" applyBorder="1"/>
<xf numFmtId="0" fontId="1" fillId="0" borderId="3" xfId="0" applyFont="1" applyBorder="1"/>
</cellXfs>
<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>
</styleSheet>)";

// Doubles in the shortest text that reads back to the same value, ".0" on whole ones, exponent
// form outside 1e-6…1e21; integers plainly.
void appendNumber(std::string& out, double value) {
    out += shortestText(value, true);
}

// A workbook has no infinities: "Infinity" in a <v> is no number to a spreadsheet, and a total
// that overflowed is no result. Such a cell is written empty, keeping its style.
bool isFinite(const XlsxNumber& value) {
    // An integer gives a null pointer here and counts as finite. The test below turns away NaN as
    // well as the infinities.
    const auto* real = std::get_if<double>(&value);
    return !real || std::isfinite(*real);
}

// The kind held decides the form: an integer 12 is written as "12", a double 12 as "12.0".
// Integers never pass through double, so large ones keep all their digits.
void appendNumber(std::string& out, const XlsxNumber& value) {
    if (const auto* whole = std::get_if<std::int64_t>(&value))
        out += std::to_string(*whole);
    else
        appendNumber(out, std::get<double>(value));
}

// Works for element text and for double-quoted attributes alike, which is why the quote is escaped
// too. Bytes of multi-byte UTF-8 characters match no case and are copied unchanged.
void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}

// Plain range tests accept any char, including negative ones, which std::isxdigit would not
// without a cast.
bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Writes exactly four upper-case digits, highest first: 0x0B becomes "_x000B_". Bits above the
// lowest 16 would be lost, so callers pass at most 0xFFFF.
void appendCharacterEscape(std::string& out, unsigned codePoint) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "_x";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHex[(codePoint >> shift) & 0xF];
    out += '_';
}

// The text of a cell. XML cannot hold the control characters other than tab, line feed and
// carriage return, nor U+FFFE and U+FFFF, and a company name holding one made the whole sheet
// unreadable: they are written with the workbook format's own escape, _xHHHH_, and an "_xHHHH_"
// that is part of the text has its underscore escaped (_x005F_) so that it reads back as it
// was. A carriage return is kept as a character reference, which XML does not turn into a line
// feed.
void appendCellText(std::string& out, std::string_view text) {
    // Finds text that needs no workbook escape. 0xEF is the first UTF-8 byte of U+FFFE and U+FFFF
    // but also of many ordinary characters, so a hit only means that the slower loop has to look
    // closer.
    const auto plain = [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && c != '_' && c != '\xEF';
    };
    if (std::all_of(text.begin(), text.end(), plain)) {
        appendEscaped(out, text);
        return;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::string_view rest = text.substr(i);
        // Tab and line feed are valid XML and fall through to the last branch, which copies them.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            appendCharacterEscape(out, c);
        } else if (c == '\r') {
            out += "&#13;";
        } else if (c == '_' && rest.size() >= 7 && rest[1] == 'x' &&
                   std::all_of(rest.begin() + 2, rest.begin() + 6, isHexDigit) && rest[6] == '_') {
            // Only the underscore is consumed: "_x0041_" becomes "_x005F_x0041_". The closing
            // underscore is examined again on its own turn, so in "_x0041_x0042_" the second
            // sequence is escaped as well. The size test comes first in the condition to keep the
            // reads up to rest[6] in range.
            appendCharacterEscape(out, '_');
        } else if (rest.starts_with("\xEF\xBF\xBE") || rest.starts_with("\xEF\xBF\xBF")) {
            appendCharacterEscape(out, rest[2] == '\xBE' ? 0xFFFE : 0xFFFF);
            // The character has three bytes; the loop's own increment accounts for the third.
            i += 2;
        } else {
            // Going byte by byte does not harm longer characters, as their bytes are appended in
            // order and none is altered.
            appendEscaped(out, text.substr(i, 1));
        }
    }
}

// The spreadsheet programs refuse sheet names with []*?/\: and longer than 31 characters,
// counted in UTF-16 units as they count them. A character is never cut in half. Characters
// that XML cannot hold, and those that an attribute turns into spaces, cannot be escaped in a
// name as they are in cells: all control characters become spaces as well.
std::string cleanSheetName(std::string_view name) {
    constexpr std::size_t kMaxUnits = 31;
    std::string cleaned;
    std::size_t units = 0;
    for (std::size_t i = 0; i < name.size();) {
        // A malformed byte is kept as it is, like every other text of the workbook.
        const std::size_t length =
            decodeUtf8(name.substr(i), Malformed::refuse).value_or(Utf8Char{0, 1}).length;
        // With 30 letters already taken, an emoji of four bytes needs 30 + 2 = 32 units and is
        // left out whole, so the name ends at 30.
        const std::size_t width = length == 4 ? 2 : 1; // beyond the BMP: a surrogate pair
        // Stops at the first character that does not fit instead of trying narrower ones after it,
        // so the result always stands for an unbroken start of the name.
        if (units + width > kMaxUnits)
            break;
        units += width;
        const std::string_view character = name.substr(i, length);
        // The cast matters for a malformed byte of length 1: where char is signed, a value from
        // 0x80 up would be negative and be mistaken for a control character.
        if ((length == 1 &&
             (static_cast<unsigned char>(character[0]) < 0x20 ||
              std::string_view("[]*?/\\:").find(character[0]) != std::string_view::npos)) ||
            character == "\xEF\xBF\xBE" || character == "\xEF\xBF\xBF")
            cleaned += ' ';
        else
            cleaned += character;
        i += length;
    }
    // Escaping comes after the cut, so "&" counts as one unit and its "&amp;" can never be cut in
    // the middle.
    return xlsxEscape(cleaned);
}

// The element order is fixed by the format: views, default format, columns, data, merges, margins,
// page setup. A new element has to go in at its proper place, or spreadsheet programs may reject
// the sheet.
std::string sheetXml(const XlsxSheet& sheet) {
    std::string out;
    // A guess of 1 KiB per row to save reallocations; longer sheets still grow as needed.
    out.reserve(1024 + sheet.cells.size() * 1024);
    out += kDeclaration;
    out += "<worksheet xmlns=\"";
    out += kMainNs;
    out += "\" xmlns:r=\"";
    out += kRelNs;
    out += "\"><sheetViews><sheetView workbookViewId=\"0\" showGridLines=\"0\"/></sheetViews>"
           "<sheetFormatPr defaultRowHeight=\"15\"/>";

    // The element is left out when there are no widths, because the format requires at least one
    // col inside cols.
    if (!sheet.colWidths.empty()) {
        out += "<cols>";
        for (const auto& [col, width] : sheet.colWidths) {
            // Keys count from 0 and the file from 1. Each entry covers a single column, so key 0
            // gives min="1" max="1".
            const std::string number = std::to_string(col + 1);
            out += "<col min=\"" + number + "\" max=\"" + number + "\" width=\"";
            appendNumber(out, width);
            out += "\" customWidth=\"1\"/>";
        }
        out += "</cols>";
    }

    out += "<sheetData>";
    // Rows and cells are written in the order their containers yield them. Spreadsheet programs
    // expect both ascending, so that order has to be by key.
    for (const auto& [row, rowCells] : sheet.cells) {
        // A row can exist without cells, for instance after a fill whose last column lies before
        // its first. Its height is dropped with it, and a height set for a row that was never
        // filled is not written either.
        if (rowCells.empty())
            continue;
        const std::string rowNumber = std::to_string(row + 1);
        out += "<row r=\"" + rowNumber + "\"";
        if (const auto height = sheet.rowHeights.find(row); height != sheet.rowHeights.end()) {
            out += " ht=\"";
            appendNumber(out, height->second);
            out += "\" customHeight=\"1\"";
        }
        out += '>';
        for (const auto& [col, cell] : rowCells) {
            out += "<c r=\"";
            out += colName(col);
            out += rowNumber;
            out += '"';
            // Style 0 is what a reader assumes when the attribute is missing.
            if (cell.style != 0)
                out += " s=\"" + std::to_string(cell.style) + "\"";
            // A finite value wins over text. A value that is not finite falls through to the
            // branches below, and a cell made by number has no text, so it ends up empty.
            if (cell.value && isFinite(*cell.value)) {
                out += "><v>";
                appendNumber(out, *cell.value);
                out += "</v></c>";
            } else if (cell.text && !cell.text->empty()) {
                // The text is stored in the cell itself, so the workbook needs no shared string
                // table. The space attribute keeps leading and trailing blanks.
                out += R"( t="inlineStr"><is><t xml:space="preserve">)";
                appendCellText(out, *cell.text);
                out += "</t></is></c>";
            } else {
                // Cells from fill arrive here too: nothing to show, but their style still draws
                // background and border.
                out += "/>";
            }
        }
        out += "</row>";
    }
    out += "</sheetData>";

    // Like cols, an empty mergeCells element is not allowed. The ranges are written without
    // escaping, so they must be plain references such as "A1:C1".
    if (!sheet.merges.empty()) {
        out += "<mergeCells count=\"" + std::to_string(sheet.merges.size()) + "\">";
        for (const auto& range : sheet.merges)
            out += "<mergeCell ref=\"" + range + "\"/>";
        out += "</mergeCells>";
    }

    out +=
        R"(<pageMargins left="0.5" right="0.5" top="0.6" bottom="0.6" header="0.3" footer="0.3"/>)";
    out += "<pageSetup paperSize=\"9\" orientation=\"";
    out += sheet.landscape ? "landscape" : "portrait";
    out += "\" fitToWidth=\"1\" fitToHeight=\"0\"/></worksheet>";
    return out;
}

// The Default entries cover the .rels parts by extension. Every other part needs an Override,
// since the default for xml is only the generic type; a new kind of part needs its entry here.
std::string contentTypesXml(std::size_t sheetCount) {
    std::string out(kDeclaration);
    out +=
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
        R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
        R"(<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>)";
    for (std::size_t i = 1; i <= sheetCount; ++i)
        out +=
            "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i) +
            R"(.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)";
    out += "</Types>";
    return out;
}

// The entry point of the package: a reader finds the workbook through this relationship. Targets
// are relative to the archive's root.
std::string packageRelsXml() {
    std::string out(kDeclaration);
    out += "<Relationships xmlns=\"";
    out += kPackageRelNs;
    out +=
        R"("><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
        R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>)"
        "</Relationships>";
    return out;
}

// Names the creator only; no creation time is recorded in the properties.
std::string coreXml() {
    std::string out(kDeclaration);
    out +=
        R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/">)"
        "<dc:creator>";
    appendEscaped(out, "Korvane Pro");
    out += "</dc:creator></cp:coreProperties>";
    return out;
}

std::string workbookXml(const std::vector<XlsxSheet>& sheets) {
    std::string out(kDeclaration);
    out += "<workbook xmlns=\"";
    out += kMainNs;
    out += "\" xmlns:r=\"";
    out += kRelNs;
    out += "\"><sheets>";
    for (std::size_t i = 1; i <= sheets.size(); ++i) {
        const std::string number = std::to_string(i);
        // The name comes back already escaped. Escaping it once more would turn "&amp;" into
        // "&amp;amp;".
        out += "<sheet name=\"" + cleanSheetName(sheets[i - 1].name) + "\" sheetId=\"" + number +
               "\" r:id=\"rId" + number + "\"/>";
    }
    out += "</sheets></workbook>";
    return out;
}

// Resolves the ids used by workbookXml. Targets are relative to the xl folder, hence
// "worksheets/sheet1.xml" without "xl/".
std::string workbookRelsXml(std::size_t sheetCount) {
    std::string out(kDeclaration);
    out += "<Relationships xmlns=\"";
    out += kPackageRelNs;
    out += "\">";
    for (std::size_t i = 1; i <= sheetCount; ++i) {
        const std::string number = std::to_string(i);
        out += "<Relationship Id=\"rId" + number + "\" Type=\"" + std::string(kRelNs) +
               "/worksheet\" Target=\"worksheets/sheet" + number + ".xml\"/>";
    }
    // The stylesheet takes the id after the last sheet: with two sheets it is rId3. Readers find
    // it by its type, so no other part repeats the id.
    out += "<Relationship Id=\"rId" + std::to_string(sheetCount + 1) + "\" Type=\"" +
           std::string(kRelNs) + "/styles\" Target=\"styles.xml\"/></Relationships>";
    return out;
}

// One archive entry. The name is its full path in the archive, with forward slashes and no leading
// one.
struct Part {
    std::string name;
    std::string content;
};

// Ends the error's life and always throws. The message is copied first because its text may belong
// to the error. Nothing else is released here, so callers free the archive and the buffer before
// calling.
[[noreturn]] void failZip(std::string_view step, zip_error_t* error) {
    std::string message = "could not write the workbook: ";
    message += step;
    message += ": ";
    message += zip_error_strerror(error);
    zip_error_fini(error);
    throw std::runtime_error(message);
}

// The archive is made in a memory buffer: no temporary file exists at any time.
std::string zipParts(const std::vector<Part>& parts, std::time_t stamp) {
    zip_error_t error;
    zip_error_init(&error);
    // Starts without data; libzip enlarges the buffer as the archive is written to it.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (buffer == nullptr)
        failZip("buffer", &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        // A failed open leaves the buffer with the caller, so it is released here.
        zip_source_free(buffer);
        failZip("open", &error);
    }
    // zip_close frees the sources of an archive; the buffer must outlive it to be read back.
    zip_source_keep(buffer);

    // The error is copied out first, since discarding the archive destroys the one it holds.
    // Discarding drops the archive's reference to the buffer, and the free after it drops the one
    // kept above. Control does not return from here, because failZip throws.
    const auto abandon = [&](std::string_view step) {
        zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)),
                      zip_error_code_system(zip_get_error(archive)));
        zip_discard(archive);
        zip_source_free(buffer);
        failZip(step, &error);
    };

    // zlib's usual level 6: libzip would otherwise take 9, which triples the time of a large
    // daily report for a workbook only 4 % smaller.
    constexpr zip_uint32_t kDeflateLevel = 6;
    for (const Part& part : parts) {
        // The final 0 means that libzip neither copies nor frees the data. It is read only in
        // zip_close, so the parts must stay alive and unchanged until then.
        zip_source_t* source =
            zip_source_buffer(archive, part.content.data(), part.content.size(), 0);
        if (source == nullptr)
            abandon(part.name);
        const zip_int64_t index = zip_file_add(archive, part.name.c_str(), source, 0);
        if (index < 0) {
            // Adding hands the source over to the archive only on success. After a failure it is
            // still ours, and discarding the archive would not free it.
            zip_source_free(source);
            abandon(part.name);
        }
        const auto entry = static_cast<zip_uint64_t>(index);
        // The tests stop at the first failure, while the archive still holds the error to report.
        // The Unix file mode belongs in the upper 16 bits of the attributes, hence the shift.
        if (zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, kDeflateLevel) < 0 ||
            zip_file_set_mtime(archive, entry, stamp, 0) < 0 ||
            zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t{0100644} << 16) < 0)
            abandon(part.name);
    }
    // Compression and writing happen here. On failure the archive stays open, which is what lets
    // abandon read its error and discard it.
    if (zip_close(archive) < 0)
        abandon("close");

    std::string bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The archive no longer exists at this point. Only the kept reference to the buffer remains,
    // so errors are taken from the source.
    if (zip_source_stat(buffer, &stat) < 0 || zip_source_open(buffer) < 0) {
        zip_error_set(&error, zip_error_code_zip(zip_source_error(buffer)), 0);
        zip_source_free(buffer);
        failZip("read back", &error);
    }
    bytes.resize(static_cast<std::size_t>(stat.size));
    const zip_int64_t read = zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    zip_source_free(buffer);
    // Covers both a short read and the -1 of a failed one. The source has been freed by now, so
    // the error is set by hand.
    if (read != static_cast<zip_int64_t>(bytes.size())) {
        zip_error_set(&error, ZIP_ER_READ, 0);
        failZip("read back", &error);
    }
    zip_error_fini(&error);
    return bytes;
}

} // namespace

XlsxCell& XlsxSheet::put(int row, int col) {
    if (row < 0 || col < 0)
        throw std::out_of_range("negative cell position");
    // Creates the row and the cell when they are missing; otherwise the existing cell is returned
    // for the caller to overwrite.
    return cells[row][col];
}

// Replaces the whole cell, its former number and style included. An empty text is accepted and
// comes out as a styled empty cell.
void XlsxSheet::text(int row, int col, std::string text, int style) {
    put(row, col) = XlsxCell{std::move(text), std::nullopt, style};
}

void XlsxSheet::number(int row, int col, std::optional<double> value, int style) {
    // A missing value becomes a dash held as text, so it is not taken for a zero. A value that is
    // present but infinite or NaN is stored as it is and written as an empty cell.
    if (value)
        put(row, col) = XlsxCell{std::nullopt, XlsxNumber{*value}, style};
    else
        text(row, col, "—", style);
}

void XlsxSheet::integer(int row, int col, std::optional<std::int64_t> value, int style) {
    // Stored as an integer and not as a double, which is exact only up to 2^53.
    if (value)
        put(row, col) = XlsxCell{std::nullopt, XlsxNumber{*value}, style};
    else
        text(row, col, "—", style);
}

void XlsxSheet::fill(int row, int fromCol, int toCol, int style) {
    // Checked here because the cells are reached without put. Only the first column needs the
    // test, as the loop counts upwards from it.
    if (row < 0 || fromCol < 0)
        throw std::out_of_range("negative cell position");
    auto& rowCells = cells[row];
    // The last column is included, and cells already present are left alone. With cells in columns
    // 0 and 2, a fill from 0 to 3 adds only 1 and 3. It can therefore follow the values of a row,
    // while a value set later replaces the filled cell with its own style.
    for (int col = fromCol; col <= toCol; ++col)
        rowCells.try_emplace(col, XlsxCell{std::nullopt, std::nullopt, style});
}

std::string buildXlsx(const std::vector<XlsxSheet>& sheets) {
    if (sheets.empty())
        throw std::invalid_argument("a workbook needs at least one sheet");
    std::vector<Part> parts;
    // The six are the parts that every workbook has besides its sheets.
    parts.reserve(sheets.size() + 6);
    parts.push_back({"[Content_Types].xml", contentTypesXml(sheets.size())});
    parts.push_back({"_rels/.rels", packageRelsXml()});
    parts.push_back({"docProps/core.xml", coreXml()});
    // Archive names count from 1, so sheets[0] becomes sheet1.xml, the name that the content types
    // and relationships use.
    for (std::size_t i = 0; i < sheets.size(); ++i)
        parts.push_back(
            {"xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", sheetXml(sheets[i])});
    parts.push_back({"xl/workbook.xml", workbookXml(sheets)});
    parts.push_back({"xl/_rels/workbook.xml.rels", workbookRelsXml(sheets.size())});
    parts.push_back({"xl/styles.xml", std::string(kStyles)});

    const std::int64_t micros = Clock::now().micros();
    // Rounds down also before 1970, where division alone rounds towards zero: -1 microsecond gives
    // 0 - 1 = -1 second, while exactly -1'000'000 stays at -1.
    const auto seconds = static_cast<std::time_t>(micros / 1'000'000 - (micros % 1'000'000 < 0));
    return zipParts(parts, seconds);
}

std::string colName(int index) {
    if (index < 0)
        throw std::out_of_range("negative column index");
    std::string letters;
    // Letters have no zero digit, so 1 is taken off before each step. Index 27 starts as n = 28:
    // 27 % 26 = 1 gives "B", then n = 27 / 26 = 1 gives "A" in front, making "AB". Index 25 is "Z"
    // and 26 is "AA".
    for (long n = index + 1L; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

std::string xlsxEscape(std::string_view text) {
    std::string out;
    // The least the result can need; each escaped character makes it longer.
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

} // namespace korvane
