// The window side of the core's front end: Qt message boxes, status panels, repaints, the main thread.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>

#include "base/FrontEnd.h"

class QLabel;
class QWidget;

namespace vaz {

// The widgets the front end drives; any of them may be missing (the application's fallback
// front end has none and only shows boxes).
struct FrontEndWidgets {
    QWidget* boxParent = nullptr;    // the window the boxes belong to
    std::array<QLabel*, 4> panels{}; // status bar panels 0 to 3
    QWidget* screen = nullptr;       // the screen view repainted on request
};

class QtFrontEnd : public FrontEnd {
public:
    explicit QtFrontEnd(FrontEndWidgets widgets = {});

    // While a sink is set, boxes go to it instead of the screen (tests record them there, so no
    // test ever waits on a modal box). nullptr restores the real boxes.
    void SetBoxSink(FrontEnd* sink) { boxSink_ = sink; }
    FrontEnd* BoxSink() const { return boxSink_; }

    void ShowBox(BoxKind kind, const std::string& text) override;
    void SetStatusPanel(StatusPanel panel, const std::string& cp1252) override;
    void RequestRepaint() override;
    void ProcessEvents() override;
    void PostToMain(std::function<void()> work) override;

    // The parts of a box, kept apart from showing it so that they can be checked.
    static QString BoxText(const std::string& utf8); // '\r' (and "\r\n") become line breaks
    static QString BoxTitle(BoxKind kind, const QWidget* parent);
    static QMessageBox::Icon BoxIcon(BoxKind kind);

private:
    FrontEndWidgets widgets_;
    FrontEnd* boxSink_ = nullptr;
    QTimer activityRepaint_; // draws the activity panel once its changes have settled
    QObject context_; // posted work dies with the front end instead of outliving it
};

} // namespace vaz
