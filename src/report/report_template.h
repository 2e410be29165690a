#pragma once
// The report's layout: bands of memos and pictures on an A4 page, in millimetres, built in
// code. The layout keeps its visibilities and pictures from one report to the next, as the
// window that owns it expects.
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

namespace kvr {

struct ReportFont {
    QString Family = QStringLiteral("Arial");
    // Height in pixels at 96 pixels per inch; drawn at 0.75 points per pixel.
    double PixelHeight = 13.333;
    bool Bold = false;
    double PointSize() const { return PixelHeight * 0.75; }
};

// The face a report text is drawn in. The set-up installs faces with the metrics of Arial and
// Times New Roman, and these are asked for first, so the layout's boxes hold the texts as they
// were measured; another machine's stand-in may be larger, and the layout makes room for it.
QFont ReportQFont(const ReportFont& f);

struct ReportMemo {
    QString Name;
    QRectF Rect;       // mm, inside its band
    QStringList Lines; // "[name]" is replaced by the variable's value
    ReportFont Font;
    bool AlignRight = false;
    bool Visible = true;
};

struct ReportPicture {
    QString Name;
    QRectF Rect; // mm, inside its band
    QImage Image;
    bool Stretch = false; // fill the rectangle; otherwise keep the proportions, centred
    bool Visible = true;
};

enum class BandKind { MasterData, DetailData, PageFooter };

struct ReportBand {
    QString Name;
    BandKind Kind = BandKind::MasterData;
    double Height = 0; // mm
    bool StartNewPage = false;
    bool Visible = true;
    std::vector<ReportMemo> Memos;
    std::vector<ReportPicture> Pictures;
};

struct ReportTemplate {
    QSizeF PageSize{210, 297};         // mm
    QMarginsF Margins{15, 10, 15, 10}; // mm: left, top, right, bottom
    std::vector<ReportBand> Bands;     // in the order they print

    ReportBand* Band(const QString& name);
    ReportMemo* Memo(const QString& name);
    ReportPicture* Picture(const QString& name);
    // Shows or hides a band, memo or picture by name; false when there is none of that name.
    bool SetVisible(const QString& name, bool on);
    bool IsVisible(const QString& name) const;
};

// The footer's page number: replaced by "page/total" when the pages are laid out.
inline const QString kPageNumberText = QStringLiteral("[PAGE#]/[TOTALPAGES#]");

ReportTemplate BuildReportTemplate();

// What the report needs to know of each sensor to show or hide its parts.
struct ReportSensorState {
    bool Connected = false;
    int Channels = 1;
};

// Shows and hides the sensor blocks and the channel pages for this report. The channel dose
// bands are only ever shown here, never hidden, so they stay as the last report left them.
void ApplySensorVisibility(ReportTemplate& t, const ReportSensorState& s1, const ReportSensorState& s2);

// The maker's neutral logo for the title band.
QImage ReportLogo();

} // namespace kvr
