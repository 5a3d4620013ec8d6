// What an entry of a dialog lets the user type: a length, digits only, upper case.
#include "windows/TypingLimit.h"

#include <QLineEdit>
#include <algorithm>

namespace vaz {
namespace {

int NonDigits(const QString& text) {
    return static_cast<int>(
        std::count_if(text.begin(), text.end(), [](QChar c) { return c < u'0' || c > u'9'; }));
}

} // namespace

TypingLimit::TypingLimit(QLineEdit& edit, int maxLength, Chars chars, bool upperCase)
    : QValidator(&edit), maxLength_(maxLength), chars_(chars), upperCase_(upperCase), accepted_(edit.text()) {
    // The line edit hands the validator the changed text only; the text before it is kept here.
    connect(&edit, &QLineEdit::textChanged, this, [this](const QString& text) { accepted_ = text; });
    edit.setValidator(this);
}

// Without the validator in place a set text is not judged at all, so the entry stays "valid" and
// goes on refusing bad typing afterwards.
void TypingLimit::SetText(QLineEdit& edit, const QString& text) {
    const QValidator* validator = edit.validator();
    const auto* limit = qobject_cast<const TypingLimit*>(validator);
    edit.setValidator(nullptr);
    edit.setText(limit != nullptr && limit->upperCase_ ? text.toUpper() : text);
    edit.setValidator(validator);
}

QValidator::State TypingLimit::validate(QString& input, int& pos) const {
    if (upperCase_) input = input.toUpper();
    pos = std::min(pos, static_cast<int>(input.size()));
    if (chars_ == Chars::Digits && NonDigits(input) > NonDigits(accepted_)) return Invalid;
    if (input.size() > maxLength_ && input.size() > accepted_.size()) return Invalid;
    return Acceptable;
}

} // namespace vaz
