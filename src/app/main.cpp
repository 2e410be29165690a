/*
 * Starts the Qt application and routes the core's message and OK/Cancel requests to modal message
 * boxes on whichever window is active. It then shows the main window and runs the event loop; the
 * device search starts only once that loop is turning.
 */
#include "app/mainform.h"
#include "app/messageboxes.h"
#include "core/messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantex"));
    QApplication::setApplicationDisplayName(QString());
    // Every kind returns true except a question, which returns whether the user chose Yes.
    kvr::SetMessageHandler([](kvr::MsgKind kind, const QString& text) {
        QWidget* parent = QApplication::activeWindow();
        switch (kind) {
        case kvr::MsgKind::Question:
            return QMessageBox::question(parent, QApplication::applicationName(), text) == QMessageBox::Yes;
        case kvr::MsgKind::Error:
            QMessageBox::critical(parent, QApplication::applicationName(), text);
            return true;
        case kvr::MsgKind::Warning:
            QMessageBox::warning(parent, QApplication::applicationName(), text);
            return true;
        default: QMessageBox::information(parent, QApplication::applicationName(), text); return true;
        }
    });
    // True only when the box from MakeOkCancelBox, run modally, ends with OK.
    kvr::SetOkCancelHandler([](kvr::MsgKind kind, const QString& text, const QString& caption) {
        return kvr::MakeOkCancelBox(QApplication::activeWindow(), kind, text, caption)->exec() == QMessageBox::Ok;
    });
    kvr::TMainForm form;
    form.show();
    // The device search runs inside the event loop, so that closing the window during the
    // search ends the program.
    QTimer::singleShot(0, &form, [&form] { kvr::Guarded([&] { form.PostCreate(); }); });
    return app.exec();
}
