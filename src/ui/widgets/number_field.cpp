/*
 * Builds labelled input fields and decides what may be typed into the numeric ones.
 * NumberInputFormatter::filter() is the core: the validator runs it on edits and
 * NumberField::setText() on text from the program, so both obey the same rules. NumberField lays
 * its suffix and hint over the line edit, and refreshes style and placement when the error,
 * highlight, size or theme changes. The change callbacks hang on textEdited and so report the
 * user's edits only, while the hint hangs on textChanged and follows setText() as well.
 * LabeledTextField is the plain text counterpart without a filter.
 */
#include "ui/widgets/number_field.h"

#include "data/format.h"

#include <QEvent>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>
#include <initializer_list>

namespace korvane {

namespace {

KvLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new KvLabel(text, &KvPalette::muted, parent);
    label->setFont(sansFont(13, 500));
    return label;
}

// The shape every field shares: its label, the input, then the lines under it.
void stackField(QWidget* owner, QWidget* label, QWidget* input,
                std::initializer_list<QWidget*> below) {
    // The lines in below may be hidden, and a hidden widget takes no room in the layout, so an
    // error or helper adds height only while it is shown.
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(label);
    column->addSpacing(6);
    column->addWidget(input);
    column->addSpacing(4);
    for (QWidget* line : below)
        column->addWidget(line);
}

KvLabel* helperLine(QWidget* parent) {
    auto* label = new KvLabel({}, &KvPalette::muted, parent);
    label->setFont(sansFont(12));
    label->setWordWrap(true);
    // Hidden until it has text, so that an empty helper does not leave a blank line under the
    // input.
    label->hide();
    return label;
}

// The stylesheet sets every line edit's font size, so the size of a field's text is set on the
// field itself; the border colours come from the palette of the moment.
QString inputSheet(const QString& fontRule, bool highlight, bool error) {
    QString css = QStringLiteral("QLineEdit { %1 ").arg(fontRule);
    if (highlight) {
        QColor fill = kv().noticeBg;
        fill.setAlpha(110);
        // HexArgb keeps the alpha of 110 in the colour's name; the plain name() would drop it and
        // make the fill opaque.
        css += QStringLiteral("background-color: %1; ").arg(fill.name(QColor::HexArgb));
        // With an error the fill stays but the accent border is left out, so it cannot override
        // the border that the kvError property selects.
        if (!error)
            css += QStringLiteral("border: 2px solid %1; border-radius: 10px; padding: 8px 11px; ")
                       .arg(kv().accent.name());
    }
    css += QLatin1Char('}');
    return css;
}

} // namespace

// Maps a written unit to words for a screen reader. A unit that is not in the table, the empty one
// included, comes back unchanged.
QString spokenUnit(const QString& unit) {
    static const std::pair<const char*, const char*> kWords[] = {
        {"mm", "millimetres"},
        {"\u00B0C", "degrees Celsius"},
        {"kg/m\u00B3", "kilograms per cubic metre"},
        {"g/cm\u00B3", "grams per cubic centimetre"},
        {"MT", "metric tons"},
        {"L", "litres"},
        {"%", "per cent"},
    };
    for (const auto& [written, said] : kWords) {
        if (unit == QString::fromUtf8(written))
            return QString::fromLatin1(said);
    }
    return unit;
}

// A negative number of decimals counts as 0, which means whole numbers.
NumberInputFormatter::NumberInputFormatter(int decimals, bool allowNegative, QObject* parent)
    : QValidator(parent), decimals_(decimals < 0 ? 0 : decimals), allowNegative_(allowNegative) {}

// Returns the text to show, or nullopt to refuse the edit. With 0 decimals "12,3456" loses its
// comma, passes as 123456 and comes back as "123,456" with the caret at 7. With decimals nothing
// is grouped, and a comma makes the text fail the pattern.
std::optional<QString> NumberInputFormatter::filter(const QString& proposed, int decimals,
                                                    bool allowNegative, int* caret) {
    QString text = proposed;
    // Turns the typographic minus sign into a hyphen, the one sign the pattern and the later
    // checks know.
    text.replace(QChar(0x2212), QLatin1Char('-'));
    if (decimals <= 0)
        text.remove(QLatin1Char(','));
    // Empty text is accepted so that the user can clear the field.
    if (text.isEmpty()) {
        if (caret)
            *caret = 0;
        return text;
    }
    const QString sign = allowNegative ? QStringLiteral("-?") : QString();
    // The pattern has to let through unfinished input such as "-", "." or "12.", since it runs
    // while the number is being typed. With two decimals "12.34" passes and "12.345" is refused.
    const QString pattern =
        decimals > 0 ? QStringLiteral("^%1[0-9]*\\.?[0-9]{0,%2}$").arg(sign).arg(decimals)
                     : QStringLiteral("^%1[0-9]*$").arg(sign);
    if (!QRegularExpression(pattern).match(text).hasMatch())
        return std::nullopt;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QStringView integerPart = QStringView(text).left(point < 0 ? text.size() : point);
    // The limit counts the digits before the point and leaves out a leading minus, so negative
    // numbers may be as long as positive ones.
    if (integerPart.size() - (integerPart.startsWith(QLatin1Char('-')) ? 1 : 0) > kMaxIntegerDigits)
        return std::nullopt;
    if (decimals > 0)
        return text; // the caret stays where the edit put it
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QByteArray digits = (negative ? text.mid(1) : text).toLatin1();
    QString grouped = QString::fromStdString(
        groupThousands(std::string_view(digits.data(), std::size_t(digits.size()))));
    if (negative)
        grouped.prepend(QLatin1Char('-'));
    // Regrouping can add or remove commas before the caret, so its old position no longer fits and
    // it goes to the end.
    if (caret)
        *caret = static_cast<int>(grouped.size());
    return grouped;
}

// Never answers Intermediate: an unfinished "-" counts as Acceptable, and Invalid makes the line
// edit drop the edit. Writing back input and pos is how the regrouped text and its caret reach the
// line edit.
QValidator::State NumberInputFormatter::validate(QString& input, int& pos) const {
    int caret = pos;
    const std::optional<QString> taken = filter(input, decimals_, allowNegative_, &caret);
    if (!taken)
        return Invalid;
    input = *taken;
    pos = caret;
    return Acceptable;
}

// The formatter, suffix and hint take input_ as their parent, so input_ has to be declared before
// them in the class. The suffix and hint lie on top of the line edit, outside any layout, which is
// why placeSuffix() positions them by hand.
NumberField::NumberField(const QString& label, int decimals, bool allowNegative,
                         const QString& suffix, QWidget* parent)
    : QWidget(parent), label_(fieldLabel(label, this)), input_(new QLineEdit(this)),
      formatter_(new NumberInputFormatter(decimals, allowNegative, input_)),
      suffix_(new KvLabel(suffix, &KvPalette::muted, input_)),
      hint_(new KvLabel({}, &KvPalette::muted, input_)),
      error_(new KvLabel({}, &KvPalette::bad, this)), helper_(helperLine(this)) {
    input_->setValidator(formatter_);
    input_->setFont(monoFont(20, 600));
    input_->setInputMethodHints(decimals > 0 ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
    // The suffix and hint have to move when the line edit itself is resized.
    input_->installEventFilter(this);
    suffix_->setFont(sansFont(15, 500));
    suffix_->setVisible(!suffix.isEmpty());
    // Lets a click on the suffix reach the line edit beneath it and place the caret; the hint
    // needs the same.
    suffix_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The hint is sans, not the input's mono; the line edit's own placeholder would take the
    // input's font.
    hint_->setObjectName(QStringLiteral("fieldHint"));
    hint_->setFont(sansFont(15, 500));
    hint_->setAlpha(150);
    hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    hint_->hide();
    connect(input_, &QLineEdit::textChanged, this, [this] { updateHint(); });
    error_->setFont(sansFont(12, 500));
    error_->setWordWrap(true);
    error_->setMaxLines(3);
    error_->setObjectName(QStringLiteral("fieldError"));
    error_->hide();
    helper_->setObjectName(QStringLiteral("fieldHelper"));

    stackField(this, label_, input_, {error_, helper_});

    connect(input_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (onChanged_)
            onChanged_(text);
    });
    // Needs the error label, suffix and hint to exist, since it reads the error text and places
    // the other two.
    applyInputStyle();
    setSpokenLabel(label);
}

// Label "Density" with suffix "MT" is spoken as "Density, metric tons". If either part is empty
// the other stands alone, without the comma.
void NumberField::setSpokenLabel(const QString& label) {
    const QString unit = spokenUnit(suffix_->text());
    input_->setAccessibleName(
        unit.isEmpty() || label.isEmpty() ? label + unit : label + QStringLiteral(", ") + unit);
}

void NumberField::describe() {
    // The error replaces the helper on screen while there is one; so it does for the ear.
    input_->setAccessibleDescription(hasError() ? error() : helper());
}

// The name goes to the input and the whole field gets it with a suffix: "density" names the input
// "density" and the field "densityBox".
void NumberField::setFieldName(const QString& name) {
    input_->setObjectName(name);
    setObjectName(name + QStringLiteral("Box"));
}

// Text that the filter refuses empties the field rather than leaving the old number: "abc" gives
// an empty input.
void NumberField::setText(const QString& text) {
    int caret = 0;
    input_->setText(NumberInputFormatter::filter(text, formatter_->decimals(),
                                                 formatter_->allowNegative(), &caret)
                        .value_or(QString()));
}

std::optional<double> NumberField::value() const {
    return parseNum(input_->text().toStdString());
}

void NumberField::setOnChanged(std::function<void(const QString&)> onChanged) {
    onChanged_ = std::move(onChanged);
}

// An empty string clears the error. The label's text has to be set first, because hasError() reads
// it for both the style and the spoken description; kvError has to be set before
// applyInputStyle(), whose re-polish makes it take effect.
void NumberField::setError(const QString& error) {
    error_->setText(error);
    error_->setVisible(!error.isEmpty());
    input_->setProperty("kvError", !error.isEmpty());
    applyInputStyle();
    describe();
}

QString NumberField::error() const {
    return error_->text();
}

bool NumberField::hasError() const {
    return !error_->text().isEmpty();
}

// Without a role the line is muted and of normal weight. Passing one, even the muted role, also
// makes it semi-bold.
void NumberField::setHelper(const QString& helper, std::optional<KvRole> role) {
    helper_->setText(helper);
    helper_->setRole(role.value_or(&KvPalette::muted));
    helper_->setFont(sansFont(12, role ? 600 : 400));
    helper_->setVisible(!helper.isEmpty());
    describe();
}

void NumberField::setHint(const QString& hint) {
    hint_->setText(hint);
    updateHint();
}

QString NumberField::hint() const {
    return hint_->text();
}

void NumberField::updateHint() {
    // Acts as a placeholder: the first character typed hides the hint, and clearing the input
    // brings it back.
    hint_->setVisible(!hint_->text().isEmpty() && input_->text().isEmpty());
}

QString NumberField::helper() const {
    return helper_->text();
}

void NumberField::setHighlight(bool highlight) {
    highlight_ = highlight;
    applyInputStyle();
}

void NumberField::applyInputStyle() {
    const QString css =
        inputSheet(QStringLiteral("font-family: \"%1\"; font-size: 20px; font-weight: 600;")
                       .arg(QLatin1String(kMonoFamily)),
                   highlight_, hasError());
    // A changed sheet makes Qt restyle the input by itself, so only the unchanged case needs the
    // manual step.
    if (input_->styleSheet() != css)
        input_->setStyleSheet(css);
    else {
        // Same sheet, changed kvError: the property selectors only apply after a re-polish.
        input_->style()->unpolish(input_);
        input_->style()->polish(input_);
    }
    placeSuffix();
}

void NumberField::placeSuffix() {
    if (suffix_->text().isEmpty()) {
        // Without a suffix the text margin goes back to 0 and the hint is inset equally on both
        // sides.
        input_->setTextMargins(0, 0, 0, 0);
        hint_->setGeometry(kHintInset, 0, std::max(0, input_->width() - 2 * kHintInset),
                           input_->height());
        return;
    }
    // The extra 2 give the suffix some slack, as a KvLabel cuts text that does not fit. A suffix
    // measuring 28 gets a width of 30; in an input 200 wide it starts at 156 and ends 14 before
    // the edge, and the text margin of 38 keeps typed digits from running under it.
    const int width = QFontMetrics(suffix_->font()).horizontalAdvance(suffix_->text()) + 2;
    suffix_->setGeometry(input_->width() - width - 14, 0, width, input_->height());
    hint_->setGeometry(kHintInset, 0, std::max(0, input_->width() - width - 14 - kHintInset - 8),
                       input_->height());
    suffix_->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
    input_->setTextMargins(0, 0, width + 8, 0);
}

bool NumberField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && event->type() == QEvent::Resize)
        placeSuffix();
    return QWidget::eventFilter(watched, event);
}

void NumberField::changeEvent(QEvent* event) {
    // A new theme: the highlight's colours come from the palette that is now showing.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        applyInputStyle();
    QWidget::changeEvent(event);
}

LabeledTextField::LabeledTextField(const QString& label, const QString& hint, const QString& helper,
                                   QWidget* parent)
    : QWidget(parent), label_(fieldLabel(label, this)), input_(new QLineEdit(this)),
      helper_(helperLine(this)) {
    // The line edit's own placeholder will do here, since hint and text share the same sans font.
    input_->setPlaceholderText(hint);
    input_->setFont(sansFont(16, 600));
    // The size and weight are repeated in a sheet of the field's own, because the program's
    // stylesheet would override the size given through setFont().
    input_->setStyleSheet(QStringLiteral("QLineEdit { font-size: 16px; font-weight: 600; }"));
    helper_->setText(helper);
    helper_->setVisible(!helper.isEmpty());
    helper_->setObjectName(QStringLiteral("fieldHelper"));
    input_->setAccessibleName(label);
    input_->setAccessibleDescription(helper);
    stackField(this, label_, input_, {helper_});
    connect(input_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (onChanged_)
            onChanged_(text);
    });
}

void LabeledTextField::setFieldName(const QString& name) {
    input_->setObjectName(name);
    setObjectName(name + QStringLiteral("Box"));
}

// Holds one callback, so a second call replaces the first. An empty function turns reporting off,
// as the textEdited handler tests it before calling.
void LabeledTextField::setOnChanged(std::function<void(const QString&)> onChanged) {
    onChanged_ = std::move(onChanged);
}

} // namespace korvane
