// The help window: the host's help text for the current application, opened with Alt+H.
#pragma once

#include <QWidget>
#include <functional>

class QFrame;
class QPlainTextEdit;

namespace vaz {

// Created at start-up right after the main window and kept, hidden, for the whole run. It has no
// border and no title bar; Enter in the text closes it, which only hides it.
class TFrmHelp : public QWidget {
    Q_OBJECT
public:
    explicit TFrmHelp(QWidget* parent = nullptr);

    QPlainTextEdit* mm_help() const { return mm_help_; }

    // Runs whenever the window closes (the keyboard code waits for this and repaints the screen).
    void SetOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

    // Shows the window, not modal, in front, with the keyboard in the text (Enter closes it).
    void ShowAndFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Enter closes the window; every other key does what a read-only text does.
    bool mm_helpKeyPress(int key);

    QFrame* Panel1_ = nullptr;
    QPlainTextEdit* mm_help_ = nullptr;
    std::function<void()> onClose_;
};

} // namespace vaz
