/*
 * Builds an OK/Cancel message box whose icon follows kind, with Question, Warning and Error mapped
 * to their own icons and any other kind showing the information icon.
 */
#include "messageboxes.h"

namespace kvr {

std::unique_ptr<QMessageBox> MakeOkCancelBox(QWidget* parent, MsgKind kind, const QString& text,
                                             const QString& caption)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    if (kind == MsgKind::Question) icon = QMessageBox::Question;
    if (kind == MsgKind::Warning) icon = QMessageBox::Warning;
    if (kind == MsgKind::Error) icon = QMessageBox::Critical;
    auto box = std::make_unique<QMessageBox>(icon, caption, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    // OK is the default button, so Enter accepts the box.
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}

} // namespace kvr
