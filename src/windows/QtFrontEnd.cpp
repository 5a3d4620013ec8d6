// Qt implementation of the core's front end.
#include "windows/QtFrontEnd.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMetaObject>
#include <QWidget>

#include "base/Cp1252.h"
#include "base/ProgramName.h"
#include "base/Timing.h"

namespace vaz {

QtFrontEnd::QtFrontEnd(FrontEndWidgets widgets) : widgets_(widgets) {
    activityRepaint_.setSingleShot(true);
    activityRepaint_.setInterval(kActivityRepaintDelay);
    QLabel* activity = widgets_.panels[static_cast<size_t>(StatusPanel::Activity)];
    if (activity != nullptr)
        QObject::connect(&activityRepaint_, &QTimer::timeout, activity, [activity] { activity->setUpdatesEnabled(true); });
}

void QtFrontEnd::ShowBox(BoxKind kind, const std::string& text) {
    if (boxSink_ != nullptr) {
        boxSink_->ShowBox(kind, text);
        return;
    }
    QMessageBox box(BoxIcon(kind), BoxTitle(kind, widgets_.boxParent), BoxText(text), QMessageBox::Ok,
                    widgets_.boxParent);
    box.exec();
}

void QtFrontEnd::SetStatusPanel(StatusPanel panel, const std::string& cp1252) {
    const int index = static_cast<int>(panel);
    if (index < 0 || index >= static_cast<int>(widgets_.panels.size())) return;
    QLabel* label = widgets_.panels[static_cast<size_t>(index)];
    if (label == nullptr) return;
    const QString now = QString::fromStdString(Cp1252ToUtf8(cp1252));
    if (label->text() == now) return;
    // The activity panel changes with every record and every reply: its text is there at once,
    // its repaint waits (the timer's end enables updates again, which repaints it).
    if (panel == StatusPanel::Activity && label->isVisible()) {
        label->setUpdatesEnabled(false);
        if (!activityRepaint_.isActive()) activityRepaint_.start();
    }
    label->setText(now);
}

void QtFrontEnd::RequestRepaint() {
    if (widgets_.screen != nullptr) widgets_.screen->repaint();
}

void QtFrontEnd::ProcessEvents() {
    QCoreApplication::processEvents();
}

void QtFrontEnd::PostToMain(std::function<void()> work) {
    // context_ lives on the main thread, so the queued call runs there whichever thread posts.
    QMetaObject::invokeMethod(
        &context_, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

QString QtFrontEnd::BoxText(const std::string& utf8) {
    QString text = QString::fromStdString(utf8);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString QtFrontEnd::BoxTitle(BoxKind kind, const QWidget* parent) {
    switch (kind) {
    case BoxKind::Error:
        return QStringLiteral("Erro");
    case BoxKind::Warning:
        return QStringLiteral("Aviso");
    case BoxKind::Information:
        return QStringLiteral("Informação");
    case BoxKind::Plain:
        break;
    }
    // Plain boxes carry the application's title: the main window's caption (the host's
    // identification while connected).
    if (parent != nullptr && !parent->window()->windowTitle().isEmpty())
        return parent->window()->windowTitle();
    return QString::fromUtf8(kMainCaption);
}

QMessageBox::Icon QtFrontEnd::BoxIcon(BoxKind kind) {
    switch (kind) {
    case BoxKind::Error:
        return QMessageBox::Critical;
    case BoxKind::Warning:
        return QMessageBox::Warning;
    case BoxKind::Information:
        return QMessageBox::Information;
    case BoxKind::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace vaz
