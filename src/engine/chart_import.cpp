#include "engine/chart_import.h"

#include "engine/number_text.h"
#include "engine/text.h"

#include <cstddef>
#include <string>
#include <utility>

namespace korvane {

namespace {

std::string toLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A plain decimal number: optional sign, digits with an optional point, optional exponent.
// White space and commas are dropped first, so commas serve only as thousands separators
// (there is no decimal comma). Absent for an empty text and for anything that is not such a
// number, including numbers too large for a double.
std::optional<double> readNumber(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    while (!field.empty()) {
        if (const std::size_t n = whiteSpaceAtFront(field)) {
            field.remove_prefix(n);
            continue;
        }
        if (field.front() != ',')
            text += field.front();
        field.remove_prefix(1);
    }

    return parsePlainNumber(text);
}

enum class Section { header, main, fraction };

} // namespace

std::vector<std::string> splitCsv(std::string_view line, std::size_t maxFields) {
    // Text copied from a spreadsheet is tab-separated and may hold commas in grouped numbers; a
    // line with ";" is semicolon-separated only when it has no comma.
    char separator = ',';
    if (line.find('\t') != std::string_view::npos)
        separator = '\t';
    else if (line.find(';') != std::string_view::npos && line.find(',') == std::string_view::npos)
        separator = ';';

    std::vector<std::string> fields;
    std::string field;
    bool inQuotes = false;
    for (const char c : line) {
        if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == separator && !inQuotes) {
            if (fields.size() + 1 >= maxFields)
                break;
            fields.emplace_back(trimText(field));
            field.clear();
        } else {
            field += c;
        }
    }
    fields.emplace_back(trimText(field));
    return fields;
}

ParsedChart parseChartCsv(std::string_view text, std::optional<double> capacityOverride) {
    ParsedChart chart;
    if (text.size() > kChartSizeLimit) {
        chart.issues.push_back(
            {IssueLevel::error, "The text is " + std::string(kChartTooLarge) + "."});
        return chart;
    }
    // UTF-16 or UTF-32 saved without its byte-order mark. Read as UTF-8, such a text has no
    // rows, and "needs at least two rows" would not say why.
    if (const std::optional<std::string_view> encoding = wideEncodingOf(text)) {
        chart.issues.push_back(
            {IssueLevel::error, "The text looks like " + std::string(*encoding) +
                                    " without a byte-order mark. Save it as UTF-8, or as Unicode "
                                    "text with its byte-order mark."});
        return chart;
    }
    std::optional<double> capacity;
    std::vector<ChartIssue> parseIssues;
    std::size_t lineNo = 0;
    const auto error = [&parseIssues, &lineNo](const std::string& message) {
        parseIssues.push_back(
            {IssueLevel::error, "Line " + std::to_string(lineNo) + ": " + message});
    };

    Section section = Section::header;
    bool dipHeader = false;
    bool numbersInHeader = false;
    // A line ends at a line feed, a carriage return and line feed, or a carriage return alone (as
    // older Mac programs save text). A text ending in one has a last, empty line; it is blank
    // and skipped like any other.
    for (std::size_t start = 0; start <= text.size();) {
        ++lineNo;
        std::size_t stop = text.find_first_of("\r\n", start);
        if (stop == std::string_view::npos)
            stop = text.size();
        const std::string_view raw = text.substr(start, stop - start);
        start = stop + (text.substr(stop, 2) == "\r\n" ? 2 : 1);

        const std::string_view line = trimText(raw);
        if (line.empty() || line.starts_with('#'))
            continue;
        // A chart uses the first two fields of a line; a line of a million commas must not
        // become a million strings.
        const std::vector<std::string> fields = splitCsv(line, 2);
        const std::string label = toLower(fields[0]);

        if (label.starts_with("dip")) {
            section = Section::main;
            dipHeader = true;
            continue;
        }
        if (label.starts_with("fraction") && label.find("threshold") == std::string::npos) {
            section = Section::fraction;
            continue;
        }

        if (section == Section::header) {
            const std::string value = fields.size() > 1 ? fields[1] : std::string();
            if (!numbersInHeader && fields.size() > 1)
                numbersInHeader = readNumber(fields[0]) && readNumber(value);
            if (label.starts_with("tank")) {
                chart.tankName = value;
            } else if (label.starts_with("capacity")) {
                capacity = readNumber(value);
                if (!capacity && !value.empty())
                    error("capacity " + quotedExcerpt(value) + " is not a number.");
            } else if (label.find("threshold") != std::string::npos) {
                chart.fractionThresholdMm = readNumber(value);
                if (!chart.fractionThresholdMm && !value.empty())
                    error("threshold " + quotedExcerpt(value) + " is not a number.");
            }
            continue;
        }

        if (fields.size() < 2) {
            error("expected two values, found " + quotedExcerpt(line) + ".");
            continue;
        }
        const std::optional<double> first = readNumber(fields[0]);
        const std::optional<double> second = readNumber(fields[1]);
        if (!first || !second) {
            error(quotedExcerpt(fields[0]) + " / " + quotedExcerpt(fields[1]) +
                  " are not numbers.");
            continue;
        }
        if (section == Section::main) {
            chart.points.push_back({*first, *second});
        } else {
            // The volume is kept even when the row is out of order, so that the table's length
            // is still checked against its nine rows.
            if (*first != static_cast<double>(chart.fraction.size() + 1))
                error("fractional rows must be 1, 2, \u2026 9 in order.");
            chart.fraction.push_back(*second);
        }
    }

    chart.rowsWithoutDipHeader = numbersInHeader && !dipHeader;
    if (capacityOverride)
        capacity = capacityOverride;
    chart.issues = std::move(parseIssues);
    for (ChartIssue& issue :
         TankChart::validate(chart.points, chart.fraction, chart.fractionThresholdMm, capacity))
        chart.issues.push_back(std::move(issue));
    return chart;
}

} // namespace korvane
