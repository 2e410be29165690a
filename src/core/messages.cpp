/*
 * Keeps two replaceable callbacks, one for plain message boxes and one for OK/Cancel boxes, each
 * in a function-local static. Without a callback, messages go to the log or to the plain handler.
 * Guarded runs a callable and shows any exception it throws.
 */
#include "messages.h"
#include <QDebug>

namespace kvr {

static MessageHandler& handler()
{
    static MessageHandler h;
    return h;
}

void SetMessageHandler(MessageHandler h)
{
    handler() = std::move(h);
}

bool ShowMessage(const QString& text, MsgKind kind)
{
    // With no handler the text only goes to the log, and a question counts as declined, since
    // nobody answered it.
    if (handler()) return handler()(kind, text);
    qWarning().noquote() << text;
    return kind != MsgKind::Question;
}

static OkCancelHandler& okCancelHandler()
{
    static OkCancelHandler h;
    return h;
}

void SetOkCancelHandler(OkCancelHandler h)
{
    okCancelHandler() = std::move(h);
}

bool AskOkCancel(const QString& text, const QString& caption, MsgKind kind)
{
    if (okCancelHandler()) return okCancelHandler()(kind, text, caption);
    return ShowMessage(text, kind);
}

void ShowException(const QString& text)
{
    ShowMessage(text, MsgKind::Error);
}

} // namespace kvr

#include "runtime.h"
namespace kvr {
void Guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const EConvertError& e) {
        ShowException(e.message());
    } catch (const std::exception& e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unknown error"));
    }
}
} // namespace kvr
