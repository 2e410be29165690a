/*
 * Builds the report template with the three charts given a drawn image and made visible, then
 * applies the device's head connections and channel counts. prepared() lays it out with values
 * from ReportData, while layoutFor() suits tests that change the template before preparing it.
 */
#pragma once
// A report laid out from the two-head fixture, with stand-in chart pictures.
#include "report/report_render.h"
#include "report/report_template.h"
#include "report_fixture.h"

#include <QPainter>

namespace kvr::fixture {

inline QImage chartPicture(QColor c)
{
    // 1800 by 1060 pixels: the PDF tests count chart images by this size.
    QImage img(1800, 1060, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(c, 12));
    p.drawRect(60, 60, 1680, 940);
    p.drawLine(60, 1000, 1740, 60);
    return img;
}

inline ReportTemplate layoutFor(const Device& kvr)
{
    ReportTemplate t = BuildReportTemplate();
    for (const char* name : {"Picture2", "PictureCH1", "PictureCH2"}) {
        t.Picture(name)->Image = chartPicture(Qt::blue);
        t.Picture(name)->Visible = true;
    }
    ApplySensorVisibility(t, {kvr.Sensor1.connected, kvr.Sensor1.NumberOfChannels},
                          {kvr.Sensor2.connected, kvr.Sensor2.NumberOfChannels});
    return t;
}

inline PreparedReport prepared(const Device& kvr, const ReportData& d)
{
    return PrepareReport(layoutFor(kvr), [&d](const QString& n, QString& v) { return ReportValue(d, n, v); });
}

} // namespace kvr::fixture
