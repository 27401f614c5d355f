// `korvane report`: the daily stock report or a receipt report, as PDF or workbook, from the data
// in a backup file and without a display, so a site can make the day's report in a scheduled
// job.

#include "cli/backup_file.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "data/file_io.h"
#include "data/store.h"
#include "engine/text.h"
#include "reports/report_fonts.h"
#include "reports/report_jobs.h"

#include <QGuiApplication>
#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace korvane::cli {
namespace {

// This text is not derived from kOptions: a new option has to be added in both places.
constexpr std::string_view kHelp =
    "Usage: korvane report daily --backup FILE --date YYYY-MM-DD [--pdf | --xlsx] [--out PATH]\n"
    "       korvane report receipt --backup FILE (--receipt ID | --form-no NO) [--pdf | --xlsx]\n"
    "                              [--out PATH]\n"
    "\n"
    "Makes a report from the data in a Korvane Pro backup file (.kvbak), as the program would.\n"
    "\n"
    "  daily          the stock of every tank of the site on the given day\n"
    "  receipt        one receipt or transfer, chosen by its id or by its form number\n"
    "  --pdf, --xlsx  the format (default: PDF)\n"
    "  --out PATH     where to write it (default: the report's own file name, in the current\n"
    "                 folder)\n"
    "\n"
    "Exit status: 0 written; 1 the report could not be made (the reason is shown); 2 bad\n"
    "arguments.\n";

// The flag tells whether the option takes a value: --pdf and --xlsx stand alone, the others are
// followed by one.
constexpr std::array kOptions = {
    OptionSpec{"--backup", true},  OptionSpec{"--date", true}, OptionSpec{"--receipt", true},
    OptionSpec{"--form-no", true}, OptionSpec{"--pdf", false}, OptionSpec{"--xlsx", false},
    OptionSpec{"--out", true},
};

// makeReport has already made sure that exactly one of the two options is present, so --form-no
// can be read without a check once --receipt is absent. The reference returned points into the
// store, which must outlive it.
const Receipt& chooseReceipt(const AppStore& store, const ParsedArgs& parsed) {
    if (const auto id = parsed.last("--receipt")) {
        if (const Receipt* receipt = store.receiptById(std::string(*id)))
            return *receipt;
        throw InputRejected("no receipt with the id \"" + std::string(*id) + "\" in the backup");
    }
    const std::string formNo(trimText(*parsed.last("--form-no")));
    const Receipt* found = nullptr;
    std::size_t matches = 0;
    // The search goes on after the first match so that the message can give the number of
    // duplicates. Spaces around the number are ignored on both sides: " 17 " finds "17".
    for (const auto& receipt : store.receipts()) {
        if (trimText(receipt.formNo) == formNo) {
            found = found ? found : &receipt;
            ++matches;
        }
    }
    if (!found)
        throw InputRejected("no receipt with the form number \"" + formNo + "\" in the backup");
    if (matches > 1)
        throw InputRejected(std::to_string(matches) + " receipts have the form number \"" + formNo +
                            "\"; choose one with --receipt ID");
    return *found;
}

int makeReport(std::string_view kind, Args args) {
    const ParsedArgs parsed = parseArgs(args, kOptions);
    parsed.refusePositionalBeyond(0);
    const auto backupPath = parsed.last("--backup");
    if (!backupPath)
        throw UsageError("--backup FILE is required");
    if (parsed.has("--pdf") && parsed.has("--xlsx"))
        throw UsageError("choose one of --pdf and --xlsx");
    const bool pdf = !parsed.has("--xlsx");

    // Set only for the daily report; further down, its presence decides which report is made.
    std::optional<DateTime> day;
    if (kind == "daily") {
        const auto date = parsed.last("--date");
        if (!date)
            throw UsageError("--date YYYY-MM-DD is required");
        // The two sides are equal when both options are given and also when neither is, so this
        // one test refuses both cases.
        day = dayArgument(*date);
    } else if (parsed.has("--receipt") == parsed.has("--form-no")) {
        throw UsageError("give one of --receipt ID and --form-no NO");
    }

    // Fonts and PDF painting need a GUI application object, but no display. Qt's own notes
    // about the environment (no runtime folder, say) are not for the user of a command line.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    });
    // QGuiApplication keeps a reference to the argument count and uses the array for as long as it
    // exists, so both are declared before `app` and destroyed after it.
    int qtArgc = 1;
    char qtName[] = "korvane";
    char* qtArgv[] = {qtName, nullptr};
    std::unique_ptr<QGuiApplication> app;
    if (pdf)
        app = std::make_unique<QGuiApplication>(qtArgc, qtArgv);

    try {
        // The backup is restored into a store held in memory, so the report needs no existing
        // database.
        auto store = AppStore::open(std::make_unique<MemoryBackend>());
        store->restoreBackup(readBackupFile(std::string(*backupPath)));
        const ReportFile file = day ? makeDailyStockReport(*store, *day, pdf)
                                    : makeReceiptReport(*store, chooseReceipt(*store, parsed), pdf);
        // The report's own name has no folder of its own choosing here; --out replaces it whole.
        const std::string out =
            parsed.last("--out") ? std::string(*parsed.last("--out")) : file.fileName;
        writeFileAtomically(out, file.bytes);
        Output output;
        output.append("Wrote \"" + printable(out) + "\" (" + groupedCount(file.bytes.size()) +
                      " bytes).\n");
        output.flush();
        return kExitOk;
    } catch (const UsageError&) {
        throw;
    } catch (const InputRejected&) {
        throw;
    } catch (const std::exception& error) {
        // A report that cannot be made, whatever the reason, is a finding of this run.
        throw InputRejected(std::string(kReportFailurePrefix) + error.what());
    }
}

} // namespace

int runReport(Args args) {
    // Help comes first so that it can be asked for without naming a report. The name is checked
    // here because makeReport treats whatever is not "daily" as a receipt; it is then cut off,
    // since makeReport accepts no positional arguments.
    if (asksForHelp(args))
        return printHelp(kHelp);
    if (args.empty())
        throw UsageError("expected a report: daily or receipt");
    if (args[0] != "daily" && args[0] != "receipt")
        throw UsageError("unknown report \"" + std::string(args[0]) + "\"");
    return makeReport(args[0], args.subspan(1));
}

} // namespace korvane::cli
