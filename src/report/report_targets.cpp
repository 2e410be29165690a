/*
 * Supplies the report's default targets: a save dialog for the PDF name and the system's default
 * printer, plus two helpers that give a file name a ".pdf" suffix.
 */
#include "report_targets.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>

namespace kvr {

QString ReportTargets::AskPdfFileName(QWidget* parent)
{
    QFileDialog dlg(parent);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setNameFilter(kPdfFilter);
    dlg.setDefaultSuffix(QStringLiteral("pdf"));
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().constFirst();
}

std::unique_ptr<QPrinter> ReportTargets::DefaultPrinter(QString* reason)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        if (reason) *reason = QStringLiteral("No default printer is set up.");
        return nullptr;
    }
    // HighResolution makes the printer's painter work at the printer's own resolution rather than
    // the screen's.
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

} // namespace kvr

namespace kvr {

QString PdfFileName(const QString& chosen)
{
    if (chosen.isEmpty()) return chosen;
    // A suffix is added only when there is none: "out" becomes "out.pdf", while "out.txt" stays as
    // it is.
    return QFileInfo(chosen).suffix().isEmpty() ? chosen + QStringLiteral(".pdf") : chosen;
}

QString ChangeFileExtToPdf(const QString& name)
{
    const int slash = int(name.lastIndexOf('/'));
    const int dot = int(name.lastIndexOf('.'));
    // A dot counts only after the last slash: "a/b.txt" gives "a/b.pdf", and "dir.v1/report" gives
    // "dir.v1/report.pdf".
    return (dot > slash ? name.left(dot) : name) + QStringLiteral(".pdf");
}

} // namespace kvr
