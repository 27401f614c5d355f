/*
 * Lays out the states a reading held before it was corrected or deleted, and asks for the reason
 * when one is to be deleted. DeletedReadingScreen puts a notice over a ReadingVersionsCard, which
 * turns each kept version into a versionRow; the mass in it is evaluated again from the version's
 * stored figures and the tank passed in. The delete question runs apart from these:
 * askDeleteReading() first takes an answer waiting in DeleteReadingDialog::answers() and opens the
 * dialog only when there is none. Nothing here changes a reading; the reason goes back to the
 * caller.
 */
#include "ui/screens/reading_trail.h"

#include "data/evaluation.h"
#include "data/format.h"
#include "engine/number_text.h"
#include "ui/screens/reading_list.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/number_field.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Evaluates the reading against the tank as it is passed in, so an old version's mass follows that
// tank's data. A reading without a quantity hands fmtNum() an empty value, and the unit is
// appended all the same.
QString massText(const Reading& reading, const Tank& tank) {
    const ReadingResult result = ReadingResult::of(reading, tank);
    const std::optional<double> mass =
        result.quantity ? std::optional(result.quantity->metricTons) : std::nullopt;
    return qs(fmtNum(mass, 3)) + QStringLiteral(" MT");
}

QString reasonText(const std::string& reason) {
    return reason.empty() ? QStringLiteral("no reason given") : qs(reason);
}

// One version: its time and mass, its figures, and what became of it.
QWidget* versionRow(const ReadingVersion& version, const Tank& tank) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("versionRow"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    auto* time = new KvLabel(qs(fmtDateTime(version.reading.at)), &KvPalette::ink);
    time->setObjectName(QStringLiteral("versionTime"));
    time->setFont(monoFont(13, 500));
    // The stretch gives the time the spare width, which pushes the mass to the right edge.
    top->addWidget(time, 1);
    auto* mass = new KvLabel(massText(version.reading, tank), &KvPalette::ink);
    mass->setObjectName(QStringLiteral("versionMass"));
    mass->setFont(monoFont(13, 500));
    mass->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(mass);
    column->addLayout(top);

    auto* figures =
        new KvLabel(ReadingTileDelegate::figuresLine(version.reading), &KvPalette::muted);
    figures->setObjectName(QStringLiteral("versionFigures"));
    figures->setFont(monoFont(12, 500));
    column->addWidget(figures);

    // `replacedAt` holds the moment of a deletion as well as of a correction, so the flag picks
    // the word before it.
    const QString what = version.deleted ? QStringLiteral("Deleted ") : QStringLiteral("Replaced ");
    auto* reason = new KvLabel(what + qs(fmtDateTime(version.replacedAt)) + QStringLiteral(" · ") +
                                   reasonText(version.reason),
                               &KvPalette::muted);
    reason->setObjectName(QStringLiteral("versionReason"));
    reason->setFont(sansFont(12));
    reason->setWordWrap(true);
    column->addWidget(reason);

    // Joined from the labels' own texts, so what a screen reader speaks for the row matches what
    // is painted.
    row->setAccessibleName(time->text() + QStringLiteral(", ") + figures->text() +
                           QStringLiteral(", ") + mass->text() + QStringLiteral(". ") +
                           reason->text());
    return row;
}

} // namespace

ReadingVersionsCard::ReadingVersionsCard(const QString& title, const Reading& reading,
                                         const Tank& tank, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("readingVersions"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SectionLabel(title));
    auto* card = new KvCard(16);
    card->content()->setSpacing(0);
    column->addWidget(card);

    // Kept oldest first, hence the reverse walk. The local must live to the end of the
    // constructor, because `oldest` below may refer into it.
    const auto versions = reading.versions.all();
    for (auto it = versions.rbegin(); it != versions.rend(); ++it) {
        // A rule goes only between rows: three versions get two rules.
        if (rows_ > 0)
            card->addWidget(new Rule);
        card->addWidget(versionRow(*it, tank));
        ++rows_;
    }
    // A correction from before versions were kept: its time and reason, without figures.
    const Reading& oldest = versions.empty() ? reading : versions.front().reading;
    // Only the oldest known state is asked, which is the reading itself when no version was kept.
    // A correction time there means that something was replaced before the first kept version.
    // This line does not count in rows_.
    if (oldest.editedAt) {
        if (rows_ > 0)
            card->addWidget(new Rule);
        auto* earlier =
            new KvLabel(QStringLiteral("Corrected ") + qs(fmtDateTime(*oldest.editedAt)) +
                            QStringLiteral(" · ") + reasonText(oldest.editReason) +
                            QStringLiteral(". What it replaced was not kept."),
                        &KvPalette::muted);
        earlier->setObjectName(QStringLiteral("unkeptCorrection"));
        earlier->setFont(sansFont(12));
        earlier->setWordWrap(true);
        earlier->setContentsMargins(0, 10, 0, 10);
        card->addWidget(earlier);
    }
    if (rows_ == 0 && !oldest.editedAt)
        hide();
}

DeleteReadingDialog::DeleteReadingDialog(QWidget* parent, const QString& message)
    : ConfirmDialog(parent, message, QStringLiteral("Delete reading?"), QStringLiteral("Delete"),
                    true) {
    setObjectName(QStringLiteral("deleteReadingDialog"));
    reason_ = new LabeledTextField(QStringLiteral("Reason (optional)"),
                                   QStringLiteral("e.g. Dip entered for the wrong tank"));
    reason_->setFieldName(QStringLiteral("deleteReasonField"));
    addBody(reason_);
    // Asked for before the dialog is shown, so the focus takes effect once its window becomes
    // active.
    reason_->input()->setFocus();
}

// One function-local object, built at the first call, serves every caller, so an answer put in
// from elsewhere is the one askDeleteReading() finds.
NextAnswer<std::optional<QString>, DeleteReadingDialog::Request>& DeleteReadingDialog::answers() {
    static NextAnswer<std::optional<QString>, Request> answers;
    return answers;
}

std::optional<QString> askDeleteReading(QWidget* context, const QString& message) {
    // Two optionals are nested here: the outer tells whether an answer was waiting, the inner
    // whether it was to delete. A waiting " wrong tank " returns "wrong tank", and a waiting empty
    // answer cancels without a dialog.
    if (auto answer = DeleteReadingDialog::answers().take({message}))
        return *answer ? std::optional((*answer)->trimmed()) : std::nullopt;
    DeleteReadingDialog dialog(context ? context->window() : nullptr, message);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // A blank reason still returns a value holding an empty text, so callers must test the
    // optional and not the text to learn whether the user agreed.
    return dialog.reasonField()->text().trimmed();
}

DeletedReadingScreen::DeletedReadingScreen(const Tank& tank, const Reading& reading,
                                           QWidget* parent)
    : Page(QString(), QStringLiteral("Deleted reading"), parent) {
    setObjectName(QStringLiteral("deletedReadingScreen"));
    setBackButton(false);
    header()->setTitle(qs(tank.name) + QStringLiteral(" · ") + qs(fmtDateTime(reading.at)));
    QString text = QStringLiteral("This reading no longer counts for the stock or any report.");
    // The last version carries the deletion's time and reason. They go before the general
    // sentence, as in "Deleted … · no reason given. This reading no longer counts…".
    if (reading.deleted()) {
        const ReadingVersion& deletion = reading.versions.back();
        text = QStringLiteral("Deleted ") + qs(fmtDateTime(deletion.replacedAt)) +
               QStringLiteral(" · ") + reasonText(deletion.reason) + QStringLiteral(". ") + text;
    }
    auto* notice = new NoticeBox(text, QStringLiteral("delete_outline"));
    notice->setObjectName(QStringLiteral("deletedNotice"));
    addToBody(notice);
    addToBody(new ReadingVersionsCard(QStringLiteral("Versions"), reading, tank));
}

} // namespace korvane
