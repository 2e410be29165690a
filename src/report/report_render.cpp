#include "report_render.h"

#include "core/runtime.h"
#include "core/writefailure.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

namespace kvr {

namespace {

const QString kPageVar = QStringLiteral("PAGE#");
const QString kTotalVar = QStringLiteral("TOTALPAGES#");

struct Placed {
    const ReportBand* band;
    double top; // mm
};

QFont fontOf(const ReportFont& f)
{
    QFont font(f.Family);
    font.setPointSizeF(f.PointSize());
    font.setBold(f.Bold);
    // Keep the metrics of the named face; hinting would move text off the layout's grid.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double pxPerMm(const QPaintDevice& d)
{
    return d.logicalDpiX() / 25.4;
}

QRectF fitted(const QRectF& box, const QImage& img, bool stretch)
{
    if (stretch || img.isNull()) return box;
    QSizeF s = img.size();
    s.scale(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height());
}

// Passes the PDF through to the file and remembers a short write. The file layer reports
// a write cut short by a full disk or a size limit as a smaller count, not as an error, and
// the PDF writer stops writing without telling; without this a cut file would be committed.
class WriteCheck : public QIODevice {
public:
    explicit WriteCheck(QIODevice& target) : m_target(target) { open(QIODevice::WriteOnly); }
    bool Failed() const { return m_failed; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        const qint64 written = m_failed ? -1 : m_target.write(data, len);
        if (written != len) m_failed = true;
        return written;
    }

private:
    QIODevice& m_target;
    bool m_failed = false;
};

} // namespace

QString ExpandVariables(const QString& line, const ReportValueFn& values)
{
    QString out;
    int i = 0;
    while (i < line.size()) {
        const int open = line.indexOf('[', i);
        const int close = open < 0 ? -1 : line.indexOf(']', open + 1);
        if (open < 0 || close < 0) {
            out += QStringView(line).mid(i);
            break;
        }
        out += QStringView(line).mid(i, open - i);
        QString value;
        if (values) values(line.mid(open + 1, close - open - 1), value);
        out += value;
        i = close + 1;
    }
    return out;
}

PreparedReport PrepareReport(const ReportTemplate& t, const ReportValueFn& values)
{
    PreparedReport r;
    r.PageSize = t.PageSize;
    r.Margins = t.Margins;
    const double printable = t.PageSize.height() - t.Margins.top() - t.Margins.bottom();

    const ReportBand* footer = nullptr;
    for (const ReportBand& b : t.Bands)
        if (b.Kind == BandKind::PageFooter && b.Visible) footer = &b;
    const double bodyHeight = printable - (footer ? footer->Height : 0);

    std::vector<std::vector<Placed>> pages(1);
    double y = 0;
    bool masterPrints = false;
    for (const ReportBand& b : t.Bands) {
        if (b.Kind == BandKind::PageFooter) continue;
        if (b.Kind == BandKind::MasterData) masterPrints = b.Visible;
        if (!b.Visible || !masterPrints) continue;
        const bool pageUsed = !pages.back().empty();
        if (pageUsed && (b.StartNewPage || y + b.Height > bodyHeight + 1e-9)) {
            pages.emplace_back();
            y = 0;
        }
        pages.back().push_back({&b, y});
        y += b.Height;
    }
    if (footer)
        for (auto& p : pages) p.push_back({footer, printable - footer->Height});

    const QString total = IntToStr(qint64(pages.size()));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const QString page = IntToStr(qint64(i + 1));
        const ReportValueFn pageValues = [&](const QString& name, QString& value) {
            if (name.compare(kPageVar, Qt::CaseInsensitive) == 0)
                value = page;
            else if (name.compare(kTotalVar, Qt::CaseInsensitive) == 0)
                value = total;
            else
                return values ? values(name, value) : false;
            return true;
        };
        PreparedPage out;
        for (const Placed& pl : pages[i]) {
            for (const ReportMemo& m : pl.band->Memos) {
                if (!m.Visible) continue;
                PreparedText text{m.Name, m.Rect.translated(0, pl.top), {}, m.Font, m.AlignRight};
                for (const QString& l : m.Lines) text.Lines << ExpandVariables(l, pageValues);
                out.Texts.push_back(std::move(text));
            }
            for (const ReportPicture& p : pl.band->Pictures) {
                if (!p.Visible || p.Image.isNull()) continue;
                out.Images.push_back({p.Name, fitted(p.Rect.translated(0, pl.top), p.Image, p.Stretch), p.Image});
            }
        }
        r.Pages.push_back(std::move(out));
    }
    return r;
}

QPageLayout ReportPageLayout(const PreparedReport& r)
{
    return QPageLayout(QPageSize(r.PageSize, QPageSize::Millimeter), QPageLayout::Portrait, r.Margins,
                       QPageLayout::Millimeter);
}

void PaintReport(const PreparedReport& r, QPagedPaintDevice& device, QPainter& painter)
{
    const double k = pxPerMm(device);
    auto px = [k](const QRectF& mm) { return QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k); };
    for (std::size_t i = 0; i < r.Pages.size(); ++i) {
        if (i > 0) device.newPage();
        const PreparedPage& page = r.Pages[i];
        for (const PreparedImage& img : page.Images) {
            // Charts come with an alpha channel; an opaque image goes into the PDF as one
            // picture, with no separate transparency mask beside it.
            const QImage opaque =
                img.Image.hasAlphaChannel() ? img.Image.convertToFormat(QImage::Format_RGB32) : img.Image;
            painter.drawImage(px(img.Rect), opaque);
        }
        painter.setPen(Qt::black);
        for (const PreparedText& t : page.Texts) {
            const QFont font = fontOf(t.Font);
            painter.setFont(font);
            const double lineH = QFontMetricsF(font, &device).height();
            const QRectF box = px(t.Rect);
            // Texts from the device or a file are drawn as they are: no markup, no mnemonics.
            const int flags = (t.AlignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextSingleLine
                | Qt::TextDontClip;
            for (int l = 0; l < t.Lines.size(); ++l) {
                if (t.Lines[l].isEmpty()) continue;
                painter.drawText(QRectF(box.x(), box.y() + l * lineH, box.width(), lineH), flags, t.Lines[l]);
            }
        }
    }
}

QStringList ClippedTexts(const PreparedReport& r, QPaintDevice& device)
{
    QStringList out;
    const double k = pxPerMm(device);
    for (const PreparedPage& page : r.Pages)
        for (const PreparedText& t : page.Texts) {
            const QFontMetricsF fm(fontOf(t.Font), &device);
            int last = -1;
            bool tooWide = false;
            for (int l = 0; l < t.Lines.size(); ++l) {
                if (t.Lines[l].isEmpty()) continue;
                last = l;
                if (fm.horizontalAdvance(t.Lines[l]) / k > t.Rect.width() + 0.01) tooWide = true;
            }
            if (tooWide || (last + 1) * fm.height() / k > t.Rect.height() + 0.01) out << t.Name;
        }
    return out;
}

bool WriteReportPdf(const PreparedReport& r, const QString& fileName, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    WriteCheck checked(file);
    {
        QPdfWriter writer(&checked);
        // The newest version this platform writes.
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
        writer.setCreator(QStringLiteral("KVR Software"));
        writer.setTitle(QStringLiteral("KVR report"));
        writer.setPageLayout(ReportPageLayout(r));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            return fail(QStringLiteral("The PDF file could not be started."));
        }
        PaintReport(r, writer, painter);
        painter.end();
    }
    // The last bytes leave the buffer only here; a failure of that write would otherwise be
    // lost in the close inside commit() and a cut file would replace the old one.
    if (checked.Failed() || !file.flush() || file.error() != QFileDevice::NoError) {
        const QString why = WriteFailureReason(file);
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit()) return fail(file.errorString());
    return true;
}

bool PrintReport(const PreparedReport& r, QPrinter& printer, QString* error)
{
    printer.setDocName(QStringLiteral("KVR report"));
    printer.setFullPage(false);
    // A printer that cannot take A4 or these margins prints on what it has.
    printer.setPageLayout(ReportPageLayout(r));
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error) *error = QStringLiteral("The printer could not be started.");
        return false;
    }
    PaintReport(r, printer, painter);
    painter.end();
    if (printer.printerState() == QPrinter::Error) {
        if (error) *error = QStringLiteral("The printer reported an error.");
        return false;
    }
    return true;
}

} // namespace kvr
