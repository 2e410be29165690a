// The report on the main window: the charts captured into its pictures, the visibilities
// the sensors call for, and the output to the printer or a PDF file. And the copies of the
// result tables to the clipboard.
#include "mainform.h"

#include "core/messages.h"
#include "display/livegrid.h"
#include "display/rchart_view.h"
#include "display/reportlistview.h"
#include "report/report_render.h"
#include "report/report_targets.h"
#include "report/report_values.h"

#include <QFileInfo>
#include <QPrinter>

namespace kvr {

namespace {

// Pixels per millimetre of the report's chart pictures (254 per inch): sharp on paper, and
// 1800 pixels across the sum chart's picture.
constexpr double kPicturePixelsPerMm = 10;

ReportTargets& reportTargets(ReportTargets* chosen)
{
    static ReportTargets program;
    return chosen ? *chosen : program;
}

// Renders the chart straight into the picture, at the size it prints (so its texts print
// at their own point sizes and a stretched picture is not distorted), without the cursor;
// the clipboard is never touched. A chart that gives no image leaves the picture as the
// last report left it.
void capture(RChart* chart, ReportPicture* picture)
{
    if (!chart || !picture) return;
    const QImage img = chart->PrintImage(picture->Rect.size(), kPicturePixelsPerMm);
    if (img.isNull()) return;
    picture->Image = img;
    picture->Visible = true;
}

void exportPdf(const PreparedReport& r, const QString& fileName)
{
    QString why;
    if (!WriteReportPdf(r, fileName, &why))
        ShowMessage(QStringLiteral("The report could not be saved to ") + fileName + QStringLiteral(": ") + why,
                    MsgKind::Warning);
}

} // namespace

bool TMainForm::frxReport1GetValue(const QString& VarName, QString& Value) const
{
    ReportData d;
    d.KVR = &KVR;
    d.DoseCell1 = LiveGrid->Cell(2, 1);
    d.DoseCell2 = LiveGrid->Cell(2, 2);
    const int rows = RL->RowCount();
    if (rows > 0) {
        d.HasRows = true;
        d.FirstDate = RL->Cell(1, 1);
        d.FirstTime = RL->Cell(2, 1);
        d.LastDate = RL->Cell(1, rows);
        d.LastTime = RL->Cell(2, rows);
    }
    return ReportValue(d, VarName, Value);
}

void TMainForm::Bericht(int Funktion, const QString& Dateiname)
{
    if (!frxReport1) frxReport1 = std::make_shared<ReportTemplate>(BuildReportTemplate());
    ReportTemplate& t = *frxReport1;

    t.SetVisible(QStringLiteral("Graph"), true);
    capture(RChart1, t.Picture(QStringLiteral("Picture2")));
    const ReportSensorState s1{KVR.Sensor1.connected, KVR.Sensor1.NumberOfChannels};
    const ReportSensorState s2{KVR.Sensor2.connected, KVR.Sensor2.NumberOfChannels};
    ApplySensorVisibility(t, s1, s2);
    if (s1.Channels > 1) capture(MultiChart1, t.Picture(QStringLiteral("PictureCH1")));
    if (s2.Channels > 1) capture(MultiChart2, t.Picture(QStringLiteral("PictureCH2")));

    const PreparedReport report =
        PrepareReport(t, [this](const QString& name, QString& value) { return frxReport1GetValue(name, value); });
    ReportTargets& targets = reportTargets(ReportOutput);
    switch (Funktion) {
    case ReportPrint: {
        QString why;
        std::unique_ptr<QPrinter> printer = targets.DefaultPrinter(&why);
        if (!printer || !PrintReport(report, *printer, &why))
            ShowMessage(QStringLiteral("The report could not be printed: ") + why, MsgKind::Warning);
        break;
    }
    case ReportPdfAsk: {
        const QString name = PdfFileName(targets.AskPdfFileName(this));
        if (!name.isEmpty()) exportPdf(report, name);
        break;
    }
    case ReportPdfBeside: {
        const QString name = ChangeFileExtToPdf(Dateiname);
        if (QFileInfo::exists(name))
            ShowMessage(QStringLiteral("PDF - File exists. \rOverride not possible in USER - Mode."));
        else
            exportPdf(report, name);
        break;
    }
    case ReportPreview: // no preview window in this program
    default: break;
    }
}

void TMainForm::PrintAction1Execute()
{
    Bericht(ReportPrint, QString());
}

void TMainForm::ReportAction1Execute()
{
    Bericht(ReportPdfAsk, QString());
}

void TMainForm::Copy1Click()
{
    RLView->CopyToClipBoard();
}

void TMainForm::Copy2Click()
{
    MultiRL1View->CopyToClipBoard();
}

void TMainForm::Copy3Click()
{
    MultiRL2View->CopyToClipBoard();
}

} // namespace kvr
