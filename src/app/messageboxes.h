#pragma once
// The program's message boxes as the user sees them.
#include "core/messages.h"

#include <QMessageBox>
#include <memory>

namespace kvr {

// A box with caption, the icon of kind, and OK and Cancel, OK the default.
std::unique_ptr<QMessageBox> MakeOkCancelBox(QWidget* parent, MsgKind kind, const QString& text,
                                             const QString& caption);

} // namespace kvr
