/*
 * Builds the method page and the legal pages on their own, without a store, and reads their labels
 * back by object name. Some expectations come from methodSections(), termsOfUse() or
 * privacyPolicy(), which shows that a page passes its text on whole and in order. Others are
 * spelled out here, so that a changed wording, figure or sign in the source text fails a test. The
 * last test measures how a paragraph wraps.
 */
#include "engine/quantity.h"
#include "reports/report_data.h"
#include "ui/screens/method_screens.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/labels.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace korvane {
namespace {

// Collects the texts in the order findChildren walks the page's objects, so comparing with a list
// checks the order of the cards too. A name that matches nothing gives an empty list.
QStringList texts(const QWidget& page, const QString& objectName) {
    QStringList out;
    for (const KvLabel* label : page.findChildren<KvLabel*>(objectName))
        out << label->text();
    return out;
}

QStringList headings(const QList<TextSection>& sections) {
    QStringList out;
    for (const TextSection& s : sections)
        out << s.heading;
    return out;
}

TEST(MethodScreen, ShowsHeaderAndTenCardsInOrder) {
    MethodScreen screen;
    EXPECT_EQ(screen.header()->title(), QStringLiteral("Calculation method"));
    // The header shows its eyebrow in capitals.
    EXPECT_EQ(screen.header()->eyebrow(), QStringLiteral("ABOUT"));
    EXPECT_NE(screen.header()->back(), nullptr);
    const QStringList expected{QStringLiteral("Standard"),
                               QStringLiteral("Temperature"),
                               QStringLiteral("Density @15 \u00B0C (Table 53B)"),
                               QStringLiteral("VCF (Table 54B)"),
                               QStringLiteral("Quantity"),
                               QStringLiteral("Tank volume"),
                               QStringLiteral("Stock"),
                               QStringLiteral("Limits"),
                               QStringLiteral("Consumption"),
                               QStringLiteral("Receipt tolerance")};
    EXPECT_EQ(texts(screen, QStringLiteral("sectionHeading")), expected);
    // The bodies are compared with their source, not with literals: this shows that the page drops
    // or swaps none, while the next test looks at the wording.
    QStringList bodies;
    for (const TextSection& s : methodSections())
        bodies << s.body;
    EXPECT_EQ(texts(screen, QStringLiteral("sectionBody")), bodies);
}

TEST(MethodScreen, KeepsTheExactTypography) {
    const QList<TextSection> sections = methodSections();
    // Stops here on another count, as the indexes below go up to 9 and would run past the end of a
    // shorter list.
    ASSERT_EQ(sections.size(), 10);
    EXPECT_TRUE(sections[0].body.startsWith(QStringLiteral("ASTM D1250-80 / API 2540 \u2014 ")));
    EXPECT_EQ(sections[4].body,
              QStringLiteral("Net volume @15 \u00B0C = observed volume \u00D7 VCF, rounded to "
                             "whole litres. WCF = density @15 (g/cm\u00B3) \u2212 WCF offset "
                             "(default 0.0011, set per site). Quantity (MT) = net volume \u00D7 "
                             "WCF \u00F7 1000, to 3 decimals."));
    // The range has an en dash; the subtraction and the negative limit below have a true minus
    // sign. A plain hyphen in either place does not match.
    EXPECT_TRUE(sections[5].body.contains(QStringLiteral("(1\u20139 mm)")));
    EXPECT_TRUE(sections[6].body.contains(QStringLiteral("total stock \u2212 dead stock")));
    EXPECT_TRUE(sections[7].body.contains(QStringLiteral("800\u20131075 kg/m\u00B3")));
    EXPECT_TRUE(sections[7].body.contains(QStringLiteral("\u221218 to 150")));
    // The figures of the two last rules are the ones the program counts with.
    EXPECT_TRUE(sections[8].body.contains(QStringLiteral("the last 14 days with readings")));
    EXPECT_TRUE(sections[8].body.contains(QStringLiteral("usable stock \u00F7 that rate")));
    EXPECT_TRUE(sections[9].body.contains(
        QStringLiteral("the dip \u00B11 mm (through the chart's litres at that dip), the "
                       "temperature \u00B10.25 \u00B0C and the observed density \u00B10.5 "
                       "kg/m\u00B3")));
}

TEST(MethodScreen, DefaultOffsetAgreesWithTheReportMethodNote) {
    // The screen and the report footers state the same formula with the same default offset.
    const QString note = QString::fromStdString(methodNote(kDefaultWcfOffset));
    // The note is built from kDefaultWcfOffset, but 0.0011 is written out here and below, so
    // changing the constant alone shows up as a failure.
    EXPECT_TRUE(note.contains(QStringLiteral("(g/cm\u00B3) \u2212 0.0011.")));
    EXPECT_TRUE(methodSections()[4].body.contains(QStringLiteral("(default 0.0011,")));
}

TEST(LegalScreen, TermsOfUseHaveNumberedSections) {
    LegalScreen screen(termsOfUse());
    EXPECT_EQ(screen.header()->title(), QStringLiteral("Terms of use"));
    EXPECT_EQ(screen.header()->eyebrow(), QStringLiteral("ABOUT"));
    EXPECT_NE(screen.header()->back(), nullptr);
    const QStringList shown = texts(screen, QStringLiteral("sectionHeading"));
    EXPECT_EQ(shown, headings(termsOfUse().sections));
    // With four headings or fewer the loop below would check nothing, so the count is asserted
    // first.
    ASSERT_GE(shown.size(), 7);
    EXPECT_EQ(
        shown.mid(0, 4),
        (QStringList{QStringLiteral("1. The service"), QStringLiteral("2. Your responsibility"),
                     QStringLiteral("3. Method"), QStringLiteral("4. No warranty")}));
    // The index counts from 0 and the headings from 1: the heading at i = 4 has to start with "5.
    // ".
    for (qsizetype i = 4; i < shown.size(); ++i)
        EXPECT_TRUE(shown[i].startsWith(QString::number(i + 1) + QStringLiteral(". ")));
}

TEST(LegalScreen, IntroStartsWithTheEffectiveDate) {
    const LegalDocument doc = privacyPolicy();
    LegalScreen screen(doc);
    const QStringList intro = texts(screen, QStringLiteral("legalIntro"));
    // One label holds both the date line and the document's own intro, parted by a line break.
    ASSERT_EQ(intro.size(), 1);
    EXPECT_EQ(intro[0], QStringLiteral("Effective date: 30-Oct-26\n") + doc.intro);
}

TEST(LegalScreen, PrivacyPolicyStatesWhereDataStays) {
    const LegalDocument doc = privacyPolicy();
    LegalScreen screen(doc);
    EXPECT_EQ(screen.header()->title(), QStringLiteral("Privacy policy"));
    const QStringList shown = texts(screen, QStringLiteral("sectionHeading"));
    ASSERT_GE(shown.size(), 4);
    EXPECT_EQ(shown.mid(0, 4), (QStringList{QStringLiteral("Information the app stores"),
                                            QStringLiteral("No account, no tracking, no ads"),
                                            QStringLiteral("Backups and sharing"),
                                            QStringLiteral("Deleting your data")}));
    // Joined into one text, so that a phrase may stand in any of the sections.
    const QString all = texts(screen, QStringLiteral("sectionBody")).join(QLatin1Char(' '));
    EXPECT_TRUE(all.contains(QStringLiteral("stays on your computer")));
    EXPECT_TRUE(all.contains(QStringLiteral("per-user store")));
    EXPECT_TRUE(all.contains(QStringLiteral("only where you choose to save them")));
}

TEST(LegalScreen, ParagraphsWrapToTheirWidth) {
    LegalScreen screen(termsOfUse());
    screen.resize(420, 700);
    screen.show();
    const auto bodies = screen.findChildren<KvLabel*>(QStringLiteral("sectionBody"));
    ASSERT_FALSE(bodies.isEmpty());
    // A long body at a narrow width takes several lines of 14 × 1.45 units.
    EXPECT_GE(bodies.first()->heightForWidth(300), 3 * 20);
    // A label that did not wrap would be equally high at both widths. The floor above is three
    // lines of 14 × 1.45 = 20.3, taken as 20 each.
    EXPECT_GT(bodies.first()->heightForWidth(300), bodies.first()->heightForWidth(900));
}

} // namespace
} // namespace korvane
