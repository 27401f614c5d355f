#pragma once

#include "ui/widgets/page.h"

#include <QList>
#include <QString>

namespace korvane {

// One titled block of a read-only text page: a card with a heading over a paragraph.
struct TextSection {
    QString heading;
    QString body;
};

// A legal document as the legal screen shows it.
struct LegalDocument {
    QString title;
    QString intro;
    QList<TextSection> sections;
};

// The date from which both legal documents apply, as shown under their header.
inline constexpr const char* kLegalEffectiveDate = "30-Oct-26";

// The ten explanations of how every figure is computed, in the order the method screen shows
// them.
QList<TextSection> methodSections();

// Our terms of use and privacy policy.
LegalDocument termsOfUse();
LegalDocument privacyPolicy();

// How every figure of the program is computed, one card per step. Read-only.
class MethodScreen : public Page {
public:
    explicit MethodScreen(QWidget* parent = nullptr);
};

// One legal document: the effective date and introduction, then one card per section.
class LegalScreen : public Page {
public:
    LegalScreen(const QString& title, const QString& intro, const QList<TextSection>& sections,
                QWidget* parent = nullptr);
    explicit LegalScreen(const LegalDocument& document, QWidget* parent = nullptr);
};

} // namespace korvane
