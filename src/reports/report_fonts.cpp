#include "reports/report_fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <utility>
#include <vector>

// The font data is compiled into this library (cmake/Fonts.cmake); a static library's resources
// register only when something refers to their initialiser.
static void initReportFontResources() {
    Q_INIT_RESOURCE(korvane_report_fonts);
}

namespace korvane {

namespace {

// What each asset is: IBM Plex registers its Medium and SemiBold cuts under their own family
// names as well as under the shared one, so a font is picked by family, style and weight
// together.
struct FontCut {
    const char* styleName;
    int weight;
};
constexpr std::array<FontCut, 6> kCuts = {{{"Regular", 400},
                                           {"Medium", 500},
                                           {"SemiBold", 600},
                                           {"Bold", 700},
                                           {"Medium", 500},
                                           {"SemiBold", 600}}};

std::optional<QByteArray> readResource(std::string_view assetPath) {
    QFile file(QStringLiteral(":/") +
               QString::fromUtf8(assetPath.data(), static_cast<qsizetype>(assetPath.size())));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

AssetSource& source() {
    static AssetSource current;
    return current;
}

std::optional<ReportFonts>& cache() {
    static std::optional<ReportFonts> fonts;
    return fonts;
}

void removeAll(const std::vector<int>& ids) {
    for (const int id : ids)
        QFontDatabase::removeApplicationFont(id);
}

std::array<const ReportFont*, 6> all(const ReportFonts& fonts) {
    return {&fonts.regular,  &fonts.medium,      &fonts.semiBold,
            &fonts.boldFont, &fonts.monoRegular, &fonts.monoBold};
}

// Whether the font database still holds the cached fonts. It goes with the QGuiApplication
// that loaded them: under a later one the ids are unknown (or another font's), and a QFont
// naming the family would quietly fall back to a system font.
bool registered(const ReportFonts& fonts) {
    for (const ReportFont* font : all(fonts))
        if (!QFontDatabase::applicationFontFamilies(font->id).contains(font->family))
            return false;
    return true;
}

} // namespace

QFont ReportFont::at(double pointSize) const {
    QFont font(family);
    font.setStyleName(styleName);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setPointSizeF(pointSize);
    // Kerning and exact outlines as designed: the PDF gets the font's own advances, not ones
    // hinted for a screen.
    font.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures: with them a reader's text search and copy see "ﬁgure" for "figure". Qt
    // shapes without ligatures once a letter spacing is set, even the neutral 100 %.
    font.setLetterSpacing(QFont::PercentageSpacing, 100);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

ReportFonts ReportFonts::fromList(const std::array<ReportFont, 6>& fonts) {
    return ReportFonts{fonts[0], fonts[1], fonts[2], fonts[3], fonts[4], fonts[5]};
}

const ReportFonts& loadReportFonts() {
    auto& cached = cache();
    if (!QGuiApplication::instance())
        throw ReportFontError("the report fonts need a running QGuiApplication");
    if (cached && registered(*cached))
        return *cached;
    cached.reset();
    static const bool registered = (initReportFontResources(), true);
    (void)registered;

    std::array<ReportFont, 6> loaded;
    std::vector<int> ids;
    for (std::size_t i = 0; i < kReportFontAssets.size(); ++i) {
        const std::string_view path = kReportFontAssets[i];
        const auto bytes = source() ? source()(path) : readResource(path);
        const int id = bytes ? QFontDatabase::addApplicationFontFromData(*bytes) : -1;
        const QStringList families =
            id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (families.isEmpty()) {
            if (id >= 0)
                QFontDatabase::removeApplicationFont(id);
            removeAll(ids);
            throw ReportFontError("could not load the font " + std::string(path));
        }
        ids.push_back(id);
        loaded[i] = ReportFont{id, families.front(), QString::fromLatin1(kCuts[i].styleName),
                               kCuts[i].weight};
    }
    cached = ReportFonts::fromList(loaded);
    return *cached;
}

void setReportFontSource(AssetSource newSource) {
    source() = std::move(newSource);
}

void forgetReportFonts() {
    auto& cached = cache();
    if (!cached)
        return;
    if (QGuiApplication::instance() && registered(*cached))
        for (const ReportFont* font : all(*cached))
            QFontDatabase::removeApplicationFont(font->id);
    cached.reset();
}

} // namespace korvane
