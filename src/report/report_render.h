#pragma once
// Lays the report's bands out on pages and paints them. One painter path serves the PDF file
// and the printer, so both get the same pages.
#include "report_template.h"

#include <QPageLayout>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class QPrinter;

namespace kvr {

// The value callback: sets value for a variable name and returns true, or returns false for a
// name it does not know (drawn as an empty text).
using ReportValueFn = std::function<bool(const QString& name, QString& value)>;

struct PreparedText {
    QString Name;
    QRectF Rect;       // mm from the top left corner of the printable area
    QStringList Lines; // variables already replaced
    ReportFont Font;
    double LineHeight = 0; // mm from one line to the next, in the face in use
    bool AlignRight = false;
};

struct PreparedImage {
    QString Name;
    QRectF Rect; // mm, where the image lands (proportions kept or stretched)
    QImage Image;
};

struct PreparedPage {
    std::vector<PreparedText> Texts;
    std::vector<PreparedImage> Images;
};

struct PreparedReport {
    QSizeF PageSize;
    QMarginsF Margins;
    std::vector<PreparedPage> Pages;
};

// Places the visible bands on pages (a detail band only under a master band that prints) and
// fills in the variables. A memo whose lines need more height in the face in use than its box
// has gets it, and its band grows by what the room below the memo does not absorb. The page
// count is fixed here, before anything is painted, so the footer can say "page/total".
PreparedReport PrepareReport(const ReportTemplate& t, const ReportValueFn& values);
// Height of one line of text in the face in use, in mm.
double ReportLineHeight(const ReportFont& f);
// Replaces each "[name]" once; a value that itself holds brackets is taken as it stands.
QString ExpandVariables(const QString& line, const ReportValueFn& values);

QPageLayout ReportPageLayout(const PreparedReport& r);
// Paints every page on a device whose painter origin is the top left of the printable area.
void PaintReport(const PreparedReport& r, QPagedPaintDevice& device, QPainter& painter);
// Names of the texts that do not fit their box in the fonts the device really uses.
QStringList ClippedTexts(const PreparedReport& r, QPaintDevice& device);

// Writes the report as a PDF file. The file appears whole or not at all: an existing file is
// replaced only once the new one has been written completely.
bool WriteReportPdf(const PreparedReport& r, const QString& fileName, QString* error);
// Prints the report on the given printer (a real one or one writing a file).
bool PrintReport(const PreparedReport& r, QPrinter& printer, QString* error);

} // namespace kvr
