// `korvane calc --csv`: a year of samples through the calculator, one output line per input line,
// so that the results can be laid next to the samples in a spreadsheet.

#include "cli/command_line.h"
#include "cli/commands.h"
#include "engine/calculator.h"
#include "engine/number_text.h"
#include "engine/quantity.h"
#include "engine/text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace korvane::cli {
namespace {

struct Sample {
    double density = 0;
    double temperature = 0;
    std::optional<double> volume;
    double wcfOffset = kDefaultWcfOffset;
};

std::string readAllOf(std::FILE* stream) {
    std::string text;
    char chunk[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0)
        text.append(chunk, got);
    if (std::ferror(stream))
        throw IoError(std::string("could not read standard input: ") + std::strerror(errno));
    return text;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    while (true) {
        const auto comma = line.find(',');
        fields.push_back(trimmed(line.substr(0, comma)));
        if (comma == std::string_view::npos)
            return fields;
        line.remove_prefix(comma + 1);
    }
}

// Reads one sample line; on failure returns the reason and leaves `sample` unspecified. Empty
// volume and offset fields count as absent, so "850,30,,0.0012" sets only the offset.
std::string readSample(std::string_view line, Sample& sample) {
    const auto fields = splitFields(line);
    if (fields.size() < 2 || fields.size() > 4) {
        return "expected density,temperature[,volume[,wcfOffset]] but found " +
               std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields");
    }
    const auto number = [](std::string_view field, std::string_view name,
                           std::string& problem) -> std::optional<double> {
        auto value = parsePlainNumber(field);
        if (!value) {
            problem = field.empty()
                          ? std::string(name) + " is missing"
                          : std::string(name) + " " + quotedExcerpt(field) + " is not a number";
        }
        return value;
    };
    std::string problem;
    const auto density = number(fields[0], "density", problem);
    if (!density)
        return problem;
    const auto temperature = number(fields[1], "temperature", problem);
    if (!temperature)
        return problem;
    sample.density = *density;
    sample.temperature = *temperature;
    if (fields.size() >= 3 && !fields[2].empty()) {
        sample.volume = number(fields[2], "volume", problem);
        if (!sample.volume)
            return problem;
    }
    if (fields.size() == 4 && !fields[3].empty()) {
        const auto offset = number(fields[3], "wcfOffset", problem);
        if (!offset)
            return problem;
        sample.wcfOffset = *offset;
    }
    return {};
}

void appendNumber(std::string& out, std::optional<double> value) {
    if (const auto shown = shownFigure(value))
        out += shortestText(*shown);
    out += ',';
}

// The warnings field, quoted as a CSV reader expects if a text ever holds a separator or quote.
void appendWarnings(std::string& out, const std::vector<std::string>& warnings) {
    std::string joined;
    for (const auto& warning : warnings) {
        if (!joined.empty())
            joined += " | ";
        joined += warning;
    }
    appendCsvField(out, joined);
}

void appendResult(std::string& out, const Sample& sample) {
    DensityResult result = DensityCalculator::calculate(sample.density, sample.temperature);
    std::optional<double> netVolume, wcf, metricTons;
    if (const auto quantity = Quantity::of(result, sample.volume, sample.wcfOffset)) {
        netVolume = quantity->netVolume;
        wcf = quantity->wcf;
        metricTons = quantity->metricTons;
    } else if (result.density15) {
        wcf = Quantity::wcf(*result.density15, sample.wcfOffset);
    }
    appendNumber(out, result.observedDensity);
    appendNumber(out, result.temperatureRow);
    appendNumber(out, result.density15);
    appendNumber(out, result.vcf);
    appendNumber(out, netVolume);
    appendNumber(out, wcf);
    appendNumber(out, metricTons);
    appendWarnings(out, result.warnings);
}

} // namespace

int runCalcCsv(double defaultWcfOffset) {
    // Excel saves "CSV UTF-8" with a byte-order mark and "Unicode text" as UTF-16.
    const std::string bytes = readAllOf(stdin);
    const auto input = textFileToUtf8(bytes, Malformed::refuse);
    if (!input) {
        const std::string encoding(wideEncodingOf(bytes).value_or("UTF-16"));
        throw IoError("standard input begins like " + encoding + " text but is not valid " +
                      encoding);
    }
    Output out;
    bool anyFailed = false;
    std::size_t lineNumber = 0;
    std::string_view rest = *input;
    while (!rest.empty()) {
        const auto newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        ++lineNumber;
        if (line.ends_with('\r'))
            line.remove_suffix(1);

        // A blank line (a spacer in the laboratory's sheet) stays a blank line, not a failure.
        if (!trimmed(line).empty()) {
            Sample sample;
            sample.wcfOffset = defaultWcfOffset;
            if (const std::string problem = readSample(line, sample); problem.empty()) {
                appendResult(out.buffer(), sample);
            } else {
                anyFailed = true;
                // The line may hold any byte; its message must stay one whole line.
                const std::string message = "korvane calc: line " + std::to_string(lineNumber) +
                                            ": " + printable(problem) + "\n";
                std::fputs(message.c_str(), stderr);
            }
        }
        out.append("\n");
        out.flushIfLarge();
    }
    out.flush();
    return anyFailed ? kExitFindings : kExitOk;
}

} // namespace korvane::cli
