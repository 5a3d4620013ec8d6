// What an entry of a dialog lets the user type: a length, digits only, upper case.
#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

namespace vaz {

// Limits typing without touching the text the program sets: QLineEdit's own maximum length would
// cut a longer value read from the profile, which saving would then lose. A text that is already
// longer (or holds a character the entry would refuse) may still be shortened or corrected; it
// only cannot get worse.
class TypingLimit : public QValidator {
    Q_OBJECT
public:
    enum class Chars { Any, Digits };

    // Installs itself as the entry's validator.
    TypingLimit(QLineEdit& edit, int maxLength, Chars chars = Chars::Any, bool upperCase = false);

    // Sets the text as the program's own value, past the limits (upper case still applies).
    static void SetText(QLineEdit& edit, const QString& text);

    State validate(QString& input, int& pos) const override;

private:
    int maxLength_;
    Chars chars_;
    bool upperCase_;
    QString accepted_; // the entry's text before the change being judged
};

} // namespace vaz
