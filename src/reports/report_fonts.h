#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvane {

// A font of the reports could not be loaded. The message names the asset.
class ReportFontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One font file registered with the application's font database.
struct ReportFont {
    int id = -1;       // QFontDatabase's application font id
    QString family;    // the family the file registered under
    QString styleName; // the file's own style ("Medium", "SemiBold", …)
    int weight = 400;  // its CSS weight

    // A font that selects exactly this file, at `pointSize`.
    QFont at(double pointSize) const;
};

// The six fonts that every PDF report embeds.
struct ReportFonts {
    ReportFont regular;     // IBM Plex Sans Regular: sans below weight 500, the base font
    ReportFont medium;      // IBM Plex Sans Medium: weights 500–599
    ReportFont semiBold;    // IBM Plex Sans SemiBold: weights 600–699
    ReportFont boldFont;    // IBM Plex Sans Bold: 700 and above
    ReportFont monoRegular; // IBM Plex Mono Medium: figures
    ReportFont monoBold;    // IBM Plex Mono SemiBold: bold figures

    // The six in the order of kReportFontAssets.
    static ReportFonts fromList(const std::array<ReportFont, 6>& fonts);
};

// The asset paths of the six fonts, in load order: the four sans cuts from light to heavy, then
// the two monospaced ones (IBM Plex Mono's Medium and SemiBold, not its Regular and Bold).
inline constexpr std::array<std::string_view, 6> kReportFontAssets = {
    "assets/fonts/IBMPlexSans-Regular.ttf",  "assets/fonts/IBMPlexSans-Medium.ttf",
    "assets/fonts/IBMPlexSans-SemiBold.ttf", "assets/fonts/IBMPlexSans-Bold.ttf",
    "assets/fonts/IBMPlexMono-Medium.ttf",   "assets/fonts/IBMPlexMono-SemiBold.ttf"};

// The report fonts, loaded on the first call and kept for the rest of the run; every later call
// gives the same fonts without touching the assets again. A failed load raises ReportFontError
// and caches nothing (fonts registered on the way are removed again), so the next call tries
// afresh. Needs a QGuiApplication; the fonts live in its font database, so under a new
// QGuiApplication (a later run within the same process) they are loaded again.
const ReportFonts& loadReportFonts();

// Where the font files come from: given an asset path, its bytes or nothing. The default reads
// the compiled-in resource ":/" + path. An empty function restores the default. Tests use it to
// make a load fail and to count loads.
using AssetSource = std::function<std::optional<QByteArray>(std::string_view assetPath)>;
void setReportFontSource(AssetSource source);

// Drops the cached fonts and removes them from the font database, so that the next
// loadReportFonts loads again (tests). Fonts handed out before must not be used afterwards.
void forgetReportFonts();

} // namespace korvane
