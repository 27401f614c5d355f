// Speed of the reports: each report built from a snapshot of a large site, as a report button
// does after taking the snapshot. The bar for the daily workbook of a 200-tank site is 30 ms.
#include "reports/excel_reports.h"
#include "reports/report_data.h"
#include "support/records.h"

#include <benchmark/benchmark.h>
#include <random>
#include <string>

namespace {

using namespace korvane;

// The daily snapshot of a site with `tanks` tanks: most dipped on the day, every seventh
// carried from the day before, every fiftieth never dipped; densities and temperatures across
// the fuel-oil range.
DailyStockReportData dailySite(int tanks) {
    std::mt19937_64 rng(23);
    std::uniform_real_distribution<double> density(900, 1010), temp(15, 60), litres(5000, 900000);
    std::uniform_int_distribution<int> dip(200, 14000);

    DailyStockReportData data;
    data.header = {"Korvane Demo Refinery", "Terminal 3", "Harbour Road 12"};
    data.date = DateTime::local(2024, 3, 5);
    data.generatedAt = DateTime::local(2024, 3, 5, 18, 30);
    data.signatures = {"Prepared by", "Checked by", "Approved by"};
    for (int i = 0; i < tanks; ++i) {
        DailyRow row;
        row.tankName = "Tank " + std::to_string(i + 1);
        row.deadMt = 1.5 + i % 7;
        if (i % 50 != 49) {
            row.carried = i % 7 == 3;
            Reading reading;
            reading.at = DateTime::local(2024, 3, row.carried ? 4 : 5, 6 + i % 12, i % 60);
            reading.dip = dip(rng);
            reading.temp = std::round(temp(rng) * 10) / 10;
            reading.dens = std::round(density(rng) * 10) / 10;
            reading.vol = std::round(litres(rng));
            row.result = ReadingResult::evaluate(reading.vol, row.deadMt, reading.dens,
                                                 reading.temp, reading.wcfOff);
            row.reading = reading;
        }
        data.rows.push_back(std::move(row));
    }
    return data;
}

void BM_dailyStockXlsx(benchmark::State& state) {
    const DailyStockReportData data = dailySite(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string workbook = buildDailyStockXlsx(data);
        bytes = workbook.size();
        benchmark::DoNotOptimize(workbook.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_dailyStockXlsx)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// ---- PDF reports ----------------------------------------------------------------------------
// Bars: the daily PDF of a 200-tank site within 300 ms, the receipt PDF within 100 ms, and the
// fonts loaded once per run however many PDFs follow.

#include "reports/pdf_reports.h"
#include "reports/receipt_pdf.h"
#include "reports/report_fonts.h"

#include <QFile>
#include <QGuiApplication>
#include <memory>

namespace {

using namespace korvane;

// Fonts and QPdfWriter need a GUI application; an offscreen one needs no display. It is never
// deleted: destroyed during static destruction, after Qt's own globals, it would crash at exit.
void ensureGuiApp() {
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "reports_bench";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

ReceiptReportData receiptSnapshot() {
    Tank tank = records::tank("t7", "", "Tank 7");
    tank.deadStockMt = 12.5;
    Reading before =
        records::reading("", "", DateTime::local(2024, 3, 5, 8, 10), 201450, 985.6, 31.4);
    before.dip = 812;
    Reading after =
        records::reading("", "", DateTime::local(2024, 3, 5, 14, 40), 523880, 986.1, 38.2);
    after.dip = 2134;
    Receipt receipt;
    receipt.supplier = "Nordic Bunker AS";
    receipt.carrier = "MT Skagen";
    receipt.reference = "CH-2024-0311";
    receipt.formNo = "FD/1042";
    receipt.supplierMt = 316.0;
    receipt.note = "Sample sealed, no. 4471.";

    ReceiptReportData data;
    data.header = {"Korvane Demo Refinery", "Terminal 3", "Harbour Road 12"};
    data.title = "RECEIPT REPORT";
    data.receipt = receipt;
    data.tankName = tank.name;
    data.result = ReceiptResult::of(receipt, tank, before, after);
    data.generatedAt = DateTime::local(2024, 3, 5, 15, 2);
    return data;
}

void BM_dailyStockPdf(benchmark::State& state) {
    ensureGuiApp();
    const ReportFonts& fonts = loadReportFonts();
    const DailyStockReportData data = dailySite(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string pdf = buildDailyStockPdf(data, fonts);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_dailyStockPdf)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_receiptPdf(benchmark::State& state) {
    ensureGuiApp();
    const ReportFonts& fonts = loadReportFonts();
    const ReceiptReportData data = receiptSnapshot();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string pdf = buildReceiptPdf(data, fonts);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_receiptPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the first PDF of a run pays once: reading the six font files from the resources and
// registering them with the font database.
void BM_reportFontsFirstLoad(benchmark::State& state) {
    ensureGuiApp();
    for (auto _ : state) {
        forgetReportFonts();
        benchmark::DoNotOptimize(&loadReportFonts());
    }
}
BENCHMARK(BM_reportFontsFirstLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every later PDF of the run: the export asks for the fonts and builds the document. The
// counter fontFileReads stays at 6, the reads of the first export, however many PDFs follow.
void BM_receiptPdfExportsInOneRun(benchmark::State& state) {
    ensureGuiApp();
    forgetReportFonts();
    auto reads = std::make_shared<int>(0);
    setReportFontSource([reads](std::string_view path) -> std::optional<QByteArray> {
        ++*reads;
        QFile file(QStringLiteral(":/") +
                   QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    });
    const ReceiptReportData data = receiptSnapshot();
    for (auto _ : state) {
        const std::string pdf = buildReceiptPdf(data, loadReportFonts());
        benchmark::DoNotOptimize(pdf.data());
    }
    setReportFontSource({});
    state.counters["pdfs"] = static_cast<double>(state.iterations());
    state.counters["fontFileReads"] = *reads;
}
BENCHMARK(BM_receiptPdfExportsInOneRun)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
