/*
 * Paints the interface's text by hand, so that colours come from kv() or kvGold() at the moment of
 * painting and text is cut to the width at hand. KvLabel is the base: its setters store a value
 * and request a repaint, and paintEvent() then chooses between one cut line, plain drawing and
 * wrapped lines. BigValue scales its line before it cuts anything, with sizeHint(), fit() and
 * paintEvent() measuring in the same fonts so that they agree. LabeledValue stacks two KvLabels
 * and leaves painting to them. Pill shares one static paint routine between its widget form and
 * lists that draw their own rows.
 */
#include "ui/widgets/labels.h"

#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace korvane {

KvLabel::KvLabel(const QString& text, KvRole role, QWidget* parent)
    : QLabel(text, parent), role_(role) {
    // QLabel by default guesses from the content whether text is rich. A text with markup in it
    // would then be measured as rich text, while paintEvent() draws its raw characters.
    setTextFormat(Qt::PlainText);
}

// Also leaves gold mode, because color() looks at gold_ first. Of setRole() and setGold(), the
// later call wins.
void KvLabel::setRole(KvRole role) {
    role_ = role;
    gold_ = false;
    update();
}

void KvLabel::setGold() {
    gold_ = true;
    update();
}

void KvLabel::setAlpha(int alpha) {
    alpha_ = alpha;
    update();
}

void KvLabel::setElide(bool elide) {
    elide_ = elide;
    // Eliding means one line, so wrapping goes off to let QLabel's size hints describe one line
    // too. Turning eliding off again does not bring the wrapping back.
    if (elide)
        setWordWrap(false);
    updateGeometry();
    update();
}

void KvLabel::setMaxLines(int lines) {
    maxLines_ = lines;
    update();
}

QColor KvLabel::color() const {
    QColor c = gold_ ? kvGold() : kv().*role_;
    // Replaces the alpha of the palette colour rather than multiplying it, and applies to gold as
    // well.
    c.setAlpha(alpha_);
    return c;
}

// An explicit setElide(true) decides before the other tests, even for text with a line break. An
// icon label's text stands for a glyph, such as "close" in the filled family, so an ellipsis in it
// would change the picture.
bool KvLabel::cutsToFit() const {
    if (elide_)
        return true;
    const QString family = font().family();
    return !wordWrap() && !text().contains(QLatin1Char('\n')) &&
           family != iconFamily(IconStyle::Filled) && family != iconFamily(IconStyle::Outlined);
}

QString KvLabel::shownText() const {
    if (!cutsToFit())
        return text();
    return QFontMetrics(font()).elidedText(text(), Qt::ElideRight, contentsRect().width());
}

// QLabel asks for the full width of an unwrapped text, which would stop a layout from narrowing
// the label. The smaller of the two widths is taken: a hint of 120 with an ellipsis of 12 gives
// 12, while a text only 8 wide keeps 8.
QSize KvLabel::minimumSizeHint() const {
    QSize hint = QLabel::minimumSizeHint();
    if (cutsToFit()) {
        const QMargins m = contentsMargins();
        const int ellipsis = QFontMetrics(font()).horizontalAdvance(QChar(0x2026)) + m.left() +
                             m.right() + 2 * margin();
        hint.setWidth(std::min(hint.width(), ellipsis));
    }
    return hint;
}

// Called while painting, so the tooltip follows the width and text last painted. cutTip_ records
// that the tooltip is the label's own: only then may it be rewritten for a new text or removed
// once the text fits.
void KvLabel::setCutTip(bool cut) {
    // A tooltip someone else gave the label stays.
    if (cut && (cutTip_ || toolTip().isEmpty())) {
        if (toolTip() != text())
            setToolTip(text());
        cutTip_ = true;
    } else if (!cut && cutTip_) {
        setToolTip({});
        cutTip_ = false;
    }
}

void KvLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color());
    const QRect r = contentsRect();
    const QFontMetrics fm(font());
    const QString shown = text();
    if (cutsToFit()) {
        const QString cut = shownText();
        setCutTip(cut != shown);
        // With setElide(true) the text may still hold a line break; TextSingleLine draws that as a
        // space.
        painter.drawText(r, static_cast<int>(alignment()) | Qt::TextSingleLine, cut);
        return;
    }
    if (!wordWrap()) {
        painter.drawText(r, static_cast<int>(alignment()), shown);
        return;
    }
    // Lay the text out in lines ourselves so that the last allowed line can take the ellipsis.
    // A line break in the text ends its line there, as in a QLabel (the layout itself breaks only
    // at the line separator, which takes the same one place in the text).
    QString laidOut = shown;
    laidOut.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    QTextLayout layout(laidOut, font());
    layout.beginLayout();
    QList<QTextLine> lines;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides how much text this line takes, so it has to be set before createLine()
        // is called for the next one.
        line.setLineWidth(r.width());
        lines.append(line);
    }
    layout.endLayout();
    // A maxLines_ of 0 or less means no limit.
    const int count = maxLines_ > 0 ? std::min(maxLines_, static_cast<int>(lines.size()))
                                    : static_cast<int>(lines.size());
    // Vertical alignment of the block of lines, as QLabel does it.
    const int blockHeight = count > 0 ? (count - 1) * fm.lineSpacing() + fm.height() : 0;
    // With a line spacing of 18 and a font height of 16, three lines make a block of 2 * 18 + 16 =
    // 52. Centred in a height of 80 it starts 14 below the top. The max() keeps a block that is
    // too tall starting at the top, so the first lines stay visible and the end runs over.
    int y = r.top();
    if (alignment() & Qt::AlignVCenter)
        y += std::max(0, (r.height() - blockHeight) / 2);
    else if (alignment() & Qt::AlignBottom)
        y += std::max(0, r.height() - blockHeight);
    for (int i = 0; i < count; ++i) {
        const QTextLine& line = lines[i];
        QString part = laidOut.mid(line.textStart(), line.textLength());
        // The last allowed line is given all the remaining text, not just its own share: a wrapped
        // line already fits the width by itself and would get no ellipsis.
        if (i == count - 1 && count < lines.size())
            part = fm.elidedText(laidOut.mid(line.textStart()), Qt::ElideRight, r.width());
        // Trimming drops the space or separator where the line broke, which would otherwise push
        // centred and right-aligned lines off their place.
        painter.drawText(QRect(r.left(), y, r.width(), fm.height()),
                         static_cast<int>(alignment() & Qt::AlignHorizontal_Mask) |
                             Qt::TextSingleLine,
                         part.trimmed());
        y += fm.lineSpacing();
    }
}

// The upper-casing happens once, here. A text set later through setText() is shown as given.
SectionLabel::SectionLabel(const QString& text, KvRole role, QWidget* parent)
    : KvLabel(text.toUpper(), role, parent) {
    QFont f = monoFont(11, 500);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    setFont(f);
}

namespace {

QFont bigValueFont(int size) {
    QFont f = monoFont(size, 600);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    return f;
}

constexpr int kUnitGap = 8;

} // namespace

// The fixed vertical policy holds the height at that of the unscaled font, so a row does not
// change height when the value shrinks.
BigValue::BigValue(const QString& value, const QString& unit, int size, QWidget* parent)
    : QWidget(parent), value_(value), unit_(unit), size_(size) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(spokenText());
}

QString BigValue::spokenText() const {
    return unit_.isEmpty() ? value_ : value_ + QLatin1Char(' ') + unit_;
}

void BigValue::setValue(const QString& value) {
    value_ = value;
    setAccessibleName(spokenText());
    updateGeometry();
    update();
}

QSize BigValue::sizeHint() const {
    const QFontMetrics vm(bigValueFont(size_));
    int w = vm.horizontalAdvance(value_);
    if (!unit_.isEmpty())
        w += kUnitGap + QFontMetrics(sansFont(15)).horizontalAdvance(unit_);
    return {w, vm.height()};
}

// A minimum width of 0 lets a layout go below the natural width; fit() then deals with the
// shortage.
QSize BigValue::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

BigValue::Fit BigValue::fit() const {
    // Shrink the whole line (value and unit together) when the width is short; below the least
    // scale that still reads as the big number, cut the value instead.
    const int natural = sizeHint().width();
    // Take a natural width of 200, of which the gap and unit use 50. At width 160 the scale is
    // 0.8, the room is 160 / 0.8 - 50 = 150 and the value stays whole. At width 100 the scale
    // stops at 0.6, the room is 166 - 50 = 116 and the value is cut. The lower bound also keeps
    // the divisor above zero at width 0.
    const double scale =
        natural > width() && natural > 0 ? std::max(double(width()) / natural, kMinScale) : 1.0;
    const int unitWidth =
        unit_.isEmpty() ? 0 : kUnitGap + QFontMetrics(sansFont(15)).horizontalAdvance(unit_);
    const QFontMetrics vm(bigValueFont(size_));
    // width() / scale gives back the natural width when the line was shrunk to fit; the
    // tolerance keeps a rounding error of the division from costing that last pixel (and the
    // value its end).
    const int room = std::max(0, static_cast<int>(std::floor(width() / scale + 1e-9)) - unitWidth);
    if (vm.horizontalAdvance(value_) <= room)
        return {scale, value_};
    return {scale, vm.elidedText(value_, Qt::ElideRight, room)};
}

QString BigValue::shownValue() const {
    return fit().value;
}

void BigValue::paintEvent(QPaintEvent*) {
    const Fit shown = fit();
    // The widget manages its own tooltip: each paint overwrites it, and clears it when the value
    // is shown whole.
    setToolTip(shown.value == value_ ? QString() : value_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // From here on coordinates are in unscaled units, matching what fit() measured, and the gap
    // shrinks along with the text.
    painter.scale(shown.scale, shown.scale);
    const QFont vf = bigValueFont(size_);
    const QFontMetrics vm(vf);
    const int baseline = vm.ascent();
    painter.setFont(vf);
    painter.setPen(kvGold());
    painter.drawText(0, baseline, shown.value);
    if (!unit_.isEmpty()) {
        painter.setFont(sansFont(15));
        painter.setPen(kv().heroMuted);
        // Measured from the cut value, not value_, so that the unit follows directly after the
        // ellipsis.
        painter.drawText(vm.horizontalAdvance(shown.value) + kUnitGap, baseline, unit_);
    }
}

LabeledValue::LabeledValue(const QString& label, const QString& value, bool onHero, int size,
                           QWidget* parent)
    : QWidget(parent),
      label_(new KvLabel(label, onHero ? &KvPalette::heroMuted : &KvPalette::muted, this)),
      value_(new KvLabel(value, onHero ? &KvPalette::heroInk : &KvPalette::ink, this)) {
    label_->setFont(sansFont(12));
    value_->setFont(monoFont(size, 600));
    // The columns of a row of values share its width by their stretch, whatever the figures.
    value_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(label_);
    column->addWidget(value_);
}

void LabeledValue::setValue(const QString& value) {
    value_->setText(value);
}

namespace {

QFont pillFont() {
    QFont f = sansFont(10, 700);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    return f;
}

} // namespace

Pill::Pill(const QString& text, bool warn, bool inverse, QWidget* parent)
    : QWidget(parent), text_(text), warn_(warn), inverse_(inverse) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

namespace {

// Inverse takes precedence over warn, here and in pillInk(), so the fill and the ink stay a
// matching pair.
QColor pillFill(bool warn, bool inverse) {
    if (inverse)
        return kv().heroBg;
    return warn ? kv().noticeBg : kv().highlight;
}

QColor pillInk(bool warn, bool inverse) {
    if (inverse)
        return kvGold();
    return warn ? kv().noticeInk : kv().ink;
}

} // namespace

QColor Pill::fillColor() const {
    return pillFill(warn_, inverse_);
}

QColor Pill::textColor() const {
    return pillInk(warn_, inverse_);
}

// Adds 8 on each side and 3 above and below, as paint() centres the text: a text 30 wide in a font
// 13 high gives 46 by 19.
QSize Pill::sizeFor(const QString& text) {
    const QFontMetrics fm(pillFont());
    return {fm.horizontalAdvance(text) + 16, fm.height() + 6};
}

QSize Pill::sizeHint() const {
    return sizeFor(text_);
}

void Pill::paint(QPainter& painter, const QRect& rect, const QString& text, bool warn,
                 bool inverse) {
    // The painter may belong to a list that goes on drawing its row, so its pen, brush, font and
    // hints are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pillFill(warn, inverse));
    painter.drawRoundedRect(rect, 5, 5);
    painter.setFont(pillFont());
    painter.setPen(pillInk(warn, inverse));
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}

void Pill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), text_, warn_, inverse_);
}

} // namespace korvane
