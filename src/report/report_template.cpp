/*
 * Builds the report layout in code from fixed fonts and widths, helpers for memos and the
 * per-sensor channel bands, and then the band list in print order. Name lookups search bands, then
 * memos, then pictures, and SetVisible and IsVisible rest on them, so ApplySensorVisibility
 * switches parts by the names given here. ReportQFont maps a layout font to a QFont, and
 * ReportLogo paints the title image.
 */
#include "report_template.h"

#include <QPainter>

namespace kvr {

namespace {

// Sizes are pixel heights at 96 dpi; ReportFont::PointSize scales them by 0.75, so 13.333 px gives
// 10 pt and 29 px gives 21.75 pt.
const ReportFont kHeading{QStringLiteral("Arial"), 29, true};
const ReportFont kColumns{QStringLiteral("Arial"), 19, false};
const ReportFont kDefault{QStringLiteral("Arial"), 13.333, false}; // 10 pt
const ReportFont kFooter{QStringLiteral("Times New Roman"), 11, false};

// Millimetres; 180 is the page width of 210 less the 15 mm left and right margins, and two halves
// of 87 leave a 6 mm gap between them.
constexpr double kWidth = 180;  // page width inside the margins
constexpr double kHalf = 87;    // the two halves of the data bands
constexpr double kHeadingH = 9; // one bold 29-pixel line

ReportMemo memo(const QString& name, QRectF r, QStringList lines, const ReportFont& f, bool right = false)
{
    return ReportMemo{name, r, std::move(lines), f, right, true};
}

// A heading and the two text columns of the dose bands: labels 68 mm, values 95 mm.
void doseColumns(ReportBand& b, const QString& prefix, QStringList left, QStringList right, double top)
{
    // Both columns run from top down to the band's bottom, so the Dosis band of height 73 with top
    // 9 gets 64 mm columns; together the columns span 163 of the 180 mm.
    const double h = b.Height - top;
    b.Memos.push_back(memo(prefix + "Labels", {0, top, 68, h}, std::move(left), kColumns));
    b.Memos.push_back(memo(prefix + "Values", {68, top, 95, h}, std::move(right), kColumns));
}

ReportBand channelPage(int s)
{
    const QString n = QString::number(s);
    // Starts on a new page and is hidden when built; ApplySensorVisibility shows it for a sensor
    // with more than one channel.
    ReportBand g{"GraphCH" + n, BandKind::MasterData, 139, true, false, {}, {}};
    g.Memos.push_back(memo("HeadingCH" + n, {0, 0, kWidth, kHeadingH}, {"Sensor " + n}, kHeading));
    // Hidden until a chart has been captured into it.
    g.Pictures.push_back(ReportPicture{"PictureCH" + n, {0, 10, kWidth, 129}, {}, true, false});
    return g;
}

ReportBand channelDoses(int s)
{
    const QString n = QString::number(s);
    ReportBand b{"DoseDataCH" + n, BandKind::DetailData, 48, false, false, {}, {}};
    // Four fixed rows come first, then one label and one value per channel k, so both columns hold
    // eight lines.
    QStringList left{"start time:", "end time:", "duration:", ""};
    QStringList right{"[STIME]", "[ETIME]", "[DTIME]", ""};
    for (int k = 1; k <= 4; ++k) {
        left << QStringLiteral("[CH%1DoseText%2]").arg(s).arg(k);
        right << QStringLiteral("[CH%1DOSE%2]").arg(s).arg(k);
    }
    doseColumns(b, "DoseCH" + n, left, right, 0);
    return b;
}

ReportBand channelData(int s)
{
    const QString n = QString::number(s);
    ReportBand b{"DetailDataCH" + n, BandKind::DetailData, 43, false, false, {}, {}};
    for (int k = 1; k <= 4; ++k) {
        const QString c = QString::number(k);
        // Channels fill a two-by-two grid: k=1 at (0,0), k=2 at (87,0), k=3 at (0,21.5) and k=4 at
        // (87,21.5). Each cell is a 38 mm label memo next to a 49 mm value memo.
        const double x = (k - 1) % 2 * kHalf, y = (k - 1) / 2 * 21.5;
        b.Memos.push_back(memo(QStringLiteral("Info%1CH%2").arg(s).arg(k), {x, y, 38, 21.5},
                               {"[Sensor" + n + "CH" + c + "]", "type", "wavelength", "range"}, kDefault));
        b.Memos.push_back(memo(
            QStringLiteral("Value%1CH%2").arg(s).arg(k), {x + 38, y, kHalf - 38, 21.5},
            {"", "[Type" + n + "CH" + c + "]", "[Wavelength" + n + "CH" + c + "]", "[Range" + n + "CH" + c + "]"},
            kDefault));
    }
    return b;
}

} // namespace

QFont ReportQFont(const ReportFont& f)
{
    QFont font;
    // The metric-compatible face is listed before the named family, so it is used where it is
    // installed and the named family is the fallback; other families are asked for as they stand.
    if (f.Family == QLatin1String("Arial"))
        font.setFamilies({QStringLiteral("Liberation Sans"), f.Family});
    else if (f.Family == QLatin1String("Times New Roman"))
        font.setFamilies({QStringLiteral("Liberation Serif"), f.Family});
    else
        font.setFamilies({f.Family});
    font.setPointSizeF(f.PointSize());
    font.setBold(f.Bold);
    // Keep the metrics of the face; hinting would move text off the layout's grid.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

ReportBand* ReportTemplate::Band(const QString& name)
{
    for (ReportBand& b : Bands)
        if (b.Name == name) return &b;
    return nullptr;
}

ReportMemo* ReportTemplate::Memo(const QString& name)
{
    // Returns the first memo of that name in band order, across all bands.
    for (ReportBand& b : Bands)
        for (ReportMemo& m : b.Memos)
            if (m.Name == name) return &m;
    return nullptr;
}

ReportPicture* ReportTemplate::Picture(const QString& name)
{
    for (ReportBand& b : Bands)
        for (ReportPicture& p : b.Pictures)
            if (p.Name == name) return &p;
    return nullptr;
}

bool ReportTemplate::SetVisible(const QString& name, bool on)
{
    // A band name takes precedence over a memo name, and a memo over a picture, so only the first
    // kind that matches is changed.
    if (ReportBand* b = Band(name))
        b->Visible = on;
    else if (ReportMemo* m = Memo(name))
        m->Visible = on;
    else if (ReportPicture* p = Picture(name))
        p->Visible = on;
    else
        return false;
    return true;
}

bool ReportTemplate::IsVisible(const QString& name) const
{
    // The cast only reuses the non-const lookups; nothing is written through self.
    auto& self = const_cast<ReportTemplate&>(*this);
    if (const ReportBand* b = self.Band(name)) return b->Visible;
    if (const ReportMemo* m = self.Memo(name)) return m->Visible;
    if (const ReportPicture* p = self.Picture(name)) return p->Visible;
    // An unknown name reads as hidden, just like a part that is hidden.
    return false;
}

ReportTemplate BuildReportTemplate()
{
    ReportTemplate t;

    ReportBand title{"MasterData2", BandKind::MasterData, 18, false, true, {}, {}};
    title.Memos.push_back(memo("Title", {0, 4, 140, kHeadingH}, {"KVR report"}, kHeading));
    title.Pictures.push_back(ReportPicture{"Logo", {kWidth - 36, 0, 36, 17}, ReportLogo(), false, true});
    t.Bands.push_back(title);

    ReportBand graph{"Graph", BandKind::MasterData, 107, false, true, {}, {}};
    // Hidden until a chart has been captured into it.
    graph.Pictures.push_back(ReportPicture{"Picture2", {0, 0.5, kWidth, 106}, {}, false, false});
    t.Bands.push_back(graph);

    ReportBand dose{"Dosis", BandKind::DetailData, 73, false, true, {}, {}};
    dose.Memos.push_back(memo("DosisHeading", {0, 0, kWidth, kHeadingH}, {"Measurement info:"}, kHeading));
    // The columns start below the heading at kHeadingH; the blank strings keep empty rows between
    // the time, sensor 1 and sensor 2 groups.
    doseColumns(dose, "Dosis",
                {"start time:", "end time:", "duration:", "", "[DoseText1]", "[DoseMaxText1]", "[DoseMinText1]",
                 "", "[DoseText2]", "[DoseMaxText2]", "[DoseMinText2]", ""},
                {"[STIME]", "[ETIME]", "[DTIME]", "", "[DOSE1]", "[CH1MAX]", "[CH1MIN]", "", "[DOSE2]", "[CH2MAX]",
                 "[CH2MIN]"},
                kHeadingH);
    t.Bands.push_back(dose);

    ReportBand data{"DetailData1", BandKind::DetailData, 66, false, true, {}, {}};
    data.Memos.push_back(memo("DeviceHeading", {0, 0, kWidth, kHeadingH}, {"[KVR_VERSION] info:"}, kHeading));
    data.Memos.push_back(memo("DeviceInfo", {0, 10, 38, 17},
                              {"type", "firmware", "manufacturing date", "serial number"}, kDefault));
    data.Memos.push_back(memo("DeviceValue", {38, 10, kHalf - 38, 17},
                              {"[KVR_TYPE]", "[KVR_FIRM]", "[KVR_DATE]", "[KVR_SERIAL]"}, kDefault));
    data.Memos.push_back(memo("SensorHeading", {0, 29, kWidth, kHeadingH}, {"Sensor  info:"}, kHeading));
    // Sensor 1's block sits at x 0 and sensor 2's at x 87, both 39 mm down, below the sensor
    // heading.
    for (int s = 1; s <= 2; ++s) {
        const QString n = QString::number(s);
        const double x = (s - 1) * kHalf;
        data.Memos.push_back(memo("Sensor" + n + "Info", {x, 39, 38, 21},
                                  {"[Sensor" + n + "]", "serial number", "type", "wavelength", "calibration date"},
                                  kDefault));
        data.Memos.push_back(memo("Sensor" + n + "Value", {x + 38, 39, kHalf - 38, 21},
                                  {"", "[Serialnumber" + n + "]", "[TypNumber" + n + "]", "[Wavelength" + n + "]",
                                   "[Calibrationdate" + n + "]"},
                                  kDefault));
    }
    t.Bands.push_back(data);

    // Each sensor adds its graph page, dose band and channel data band in that order, so its
    // detail bands follow its own master band.
    for (int s = 1; s <= 2; ++s) {
        t.Bands.push_back(channelPage(s));
        t.Bands.push_back(channelDoses(s));
        t.Bands.push_back(channelData(s));
    }

    ReportBand footer{"PageFooter1", BandKind::PageFooter, 11, false, true, {}, {}};
    footer.Memos.push_back(
        memo("Address", {0, 0, 60, 11}, {"KVR Radiometer", "Example Street 1", "12345 Example Town"}, kFooter));
    footer.Memos.push_back(memo("Contact", {62, 0, 70, 11},
                                {"Phone +00 000 000 00 00", "info@example.com", "www.example.com"}, kFooter));
    footer.Memos.push_back(memo("PageNumber", {kWidth - 30, 6, 30, 5}, {kPageNumberText}, kDefault, true));
    t.Bands.push_back(footer);
    return t;
}

void ApplySensorVisibility(ReportTemplate& t, const ReportSensorState& s1, const ReportSensorState& s2)
{
    t.SetVisible("Sensor1Info", s1.Connected);
    t.SetVisible("Sensor1Value", s1.Connected);
    t.SetVisible("Sensor2Info", s2.Connected);
    t.SetVisible("Sensor2Value", s2.Connected);
    for (int s = 1; s <= 2; ++s) {
        const ReportSensorState& st = s == 1 ? s1 : s2;
        const QString n = QString::number(s);
        const bool multi = st.Channels > 1;
        t.SetVisible("GraphCH" + n, multi);
        t.SetVisible("DetailDataCH" + n, multi);
        // With at most one channel, only the graph page and the channel data band are hidden; the
        // dose band and the channel memos keep what the last report set.
        if (!multi) continue;
        t.SetVisible("DoseDataCH" + n, true);
        for (int k = 1; k <= 4; ++k) {
            // Channels=3 shows channels 1 to 3 and hides channel 4; any count above 4 shows all
            // four.
            const bool on = k <= st.Channels;
            t.SetVisible(QStringLiteral("Info%1CH%2").arg(s).arg(k), on);
            t.SetVisible(QStringLiteral("Value%1CH%2").arg(s).arg(k), on);
        }
    }
}

QImage ReportLogo()
{
    QImage img(360, 170, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent(0x14, 0x64, 0xBE);
    p.setPen(QPen(accent, 8));
    for (int i = 0; i < 3; ++i)
        p.drawArc(QRectF(20 + i * 22, 25 + i * 22, 110 - i * 44, 110 - i * 44), 30 * 16, 120 * 16);
    p.setBrush(accent);
    p.drawEllipse(QPointF(75, 110), 12, 12);
    QFont f = ReportQFont(kHeading);
    // The pixel size overrides the point size that ReportQFont set, fixing the text at 90 image
    // pixels.
    f.setPixelSize(90);
    p.setFont(f);
    p.drawText(QRect(150, 0, 210, 170), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("KVR"));
    return img;
}

} // namespace kvr
