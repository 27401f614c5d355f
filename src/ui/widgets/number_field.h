#pragma once

#include "ui/widgets/labels.h"

#include <QLineEdit>
#include <QValidator>
#include <functional>
#include <optional>

namespace korvane {

// The edit filter of number fields. Each proposed text is normalised (U+2212 becomes "-") and
// either taken or refused whole, in which case the field keeps its old text and caret. Decimal
// fields take at most `decimals` digits after one point and never a comma; integer fields drop
// commas, regroup the digits in thousands as the user types and put the caret at the end. No
// field takes more than kMaxIntegerDigits digits before the point.
class NumberInputFormatter : public QValidator {
public:
    // Nine digits hold every real tank, dip and volume (below a thousand million); a longer
    // number is a slip of the keyboard that would spill out of every list and card.
    static constexpr int kMaxIntegerDigits = 9;

    NumberInputFormatter(int decimals, bool allowNegative, QObject* parent = nullptr);

    // The text the field takes for a proposed text, or nothing when the edit is refused.
    // `caret` is the proposed caret position; it is moved where the field's caret goes.
    static std::optional<QString> filter(const QString& proposed, int decimals, bool allowNegative,
                                         int* caret = nullptr);

    State validate(QString& input, int& pos) const override;

    int decimals() const { return decimals_; }
    bool allowNegative() const { return allowNegative_; }

private:
    int decimals_;
    bool allowNegative_;
};

// A unit as it is said: "kilograms per cubic metre" for "kg/m³"; a unit without words of its own
// as it is written.
QString spokenUnit(const QString& unit);

// A labelled number input: the label, the input (mono 20) with its edit filter and an optional
// unit suffix, then the error (in place of nothing) and the helper line.
class NumberField : public QWidget {
public:
    explicit NumberField(const QString& label, int decimals = 0, bool allowNegative = false,
                         const QString& suffix = {}, QWidget* parent = nullptr);

    // Names the input (tests and screens find it by this name); the field itself gets
    // `name` + "Box".
    void setFieldName(const QString& name);
    // What a screen reader calls the input: `label` and the unit in words ("Density, kilograms
    // per cubic metre"). The label given to the constructor is used until this is called; a
    // field whose label stands outside it (a section caption) says it here.
    void setSpokenLabel(const QString& label);

    QLineEdit* input() const { return input_; }
    QString text() const { return input_->text(); }
    void setText(const QString& text);
    // The number in the input, or nothing when it is empty or unreadable.
    std::optional<double> value() const;

    // Called with the input's text after every accepted edit by the user.
    void setOnChanged(std::function<void(const QString&)> onChanged);

    // An empty text removes the error.
    void setError(const QString& error);
    QString error() const;
    bool hasError() const;
    // Without a role the helper is muted and regular; with one, semibold in that role.
    void setHelper(const QString& helper, std::optional<KvRole> role = std::nullopt);
    // The hint shown in the empty input.
    void setHint(const QString& hint);
    QString hint() const;
    QString helper() const;
    // Marks a value the program filled in for the user: notice-coloured fill, accent border.
    void setHighlight(bool highlight);
    bool highlighted() const { return highlight_; }

    KvLabel* labelLabel() const { return label_; }
    KvLabel* suffixLabel() const { return suffix_; }
    KvLabel* errorLabel() const { return error_; }
    KvLabel* helperLabel() const { return helper_; }
    const NumberInputFormatter* formatter() const { return formatter_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyInputStyle();
    void describe();
    void placeSuffix();
    void updateHint();
    // Where the input's text starts: its border and padding.
    static constexpr int kHintInset = 13;

    KvLabel* label_;
    QLineEdit* input_;
    NumberInputFormatter* formatter_;
    KvLabel* suffix_;
    KvLabel* hint_;
    KvLabel* error_;
    KvLabel* helper_;
    bool highlight_ = false;
    std::function<void(const QString&)> onChanged_;
};

// A labelled one-line text input (sans 16 semibold) with an optional hint and helper line.
class LabeledTextField : public QWidget {
public:
    LabeledTextField(const QString& label, const QString& hint = {}, const QString& helper = {},
                     QWidget* parent = nullptr);

    void setFieldName(const QString& name);
    QLineEdit* input() const { return input_; }
    QString text() const { return input_->text(); }
    void setText(const QString& text) { input_->setText(text); }
    void setOnChanged(std::function<void(const QString&)> onChanged);
    KvLabel* labelLabel() const { return label_; }
    KvLabel* helperLabel() const { return helper_; }

private:
    KvLabel* label_;
    QLineEdit* input_;
    KvLabel* helper_;
    std::function<void(const QString&)> onChanged_;
};

} // namespace korvane
