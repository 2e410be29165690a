#pragma once
// Message boxes go through one replaceable function, so that the program shows them and the
// end-to-end tests can record them instead of blocking on a modal dialog.
#include <QString>
#include <functional>

namespace kvr {

enum class MsgKind { Information, Warning, Error, Question };

// Returns true for OK / Yes.
using MessageHandler = std::function<bool(MsgKind, const QString& text)>;
void SetMessageHandler(MessageHandler h);
bool ShowMessage(const QString& text, MsgKind kind = MsgKind::Information);
// A notice or question in a box with its own caption and the buttons OK and Cancel; true for
// OK. Without a handler of its own it goes to the message handler above.
bool AskOkCancel(const QString& text, const QString& caption, MsgKind kind);
using OkCancelHandler = std::function<bool(MsgKind, const QString& text, const QString& caption)>;
void SetOkCancelHandler(OkCancelHandler h);

// The framework's default handler for an error that ended an event handler: shows its message.
void ShowException(const QString& text);

} // namespace kvr

namespace kvr {
// Runs an event handler the way the framework would: an error that ends it is shown in a
// message box and goes no further, so no exception ever leaves a Qt slot.
void Guarded(const std::function<void()>& handler);
} // namespace kvr
