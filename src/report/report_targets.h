#pragma once
// Where a report goes: the file dialog of "Save Report" and the printer of "Print Report".
// A small interface, so a report can be made without a user and without a printer.
#include <QString>
#include <memory>

class QPrinter;
class QWidget;

namespace kvr {

class ReportTargets {
public:
    virtual ~ReportTargets() = default;
    // The PDF file to write; empty when the user cancelled. A name typed without a suffix
    // gets ".pdf"; the existing file is replaced without a question.
    virtual QString AskPdfFileName(QWidget* parent);
    // The system's default printer, or null with the reason when there is none.
    virtual std::unique_ptr<QPrinter> DefaultPrinter(QString* reason);
};

// The file dialog's filter: the program's own caption, matching either letter case.
inline const QString kPdfFilter = QStringLiteral("Acobat Reader (*.pdf *.PDF)");

} // namespace kvr

namespace kvr {

// The name the user chose, with ".pdf" added when it has no suffix at all; empty stays empty.
QString PdfFileName(const QString& chosen);
// The name with its last extension replaced by ".pdf" (or ".pdf" added when it has none).
QString ChangeFileExtToPdf(const QString& name);

} // namespace kvr
