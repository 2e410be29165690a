#include "report_render.h"

#include "core/runtime.h"
#include "core/writefailure.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <algorithm>

namespace kvr {

namespace {

const QString kPageVar = QStringLiteral("PAGE#");
const QString kTotalVar = QStringLiteral("TOTALPAGES#");

// A band as the font in use needs it: where each memo and picture lands inside it (mm) and
// how tall it is. Only what prints takes room.
struct FittedBand {
    const ReportBand* band = nullptr;
    double height = 0;
    std::vector<QRectF> memos;    // by index of the band's memos
    std::vector<QRectF> pictures; // by index of the band's pictures
};

struct Placed {
    const FittedBand* fit;
    double top; // mm
};

// Lines up to the last one that can hold text; an empty line at the end needs no room.
int linesNeeded(const ReportMemo& m)
{
    int n = int(m.Lines.size());
    while (n > 0 && m.Lines[n - 1].isEmpty()) --n;
    return n;
}

// A memo keeps its box when its lines fit; a taller face makes it taller, and whatever lies
// below it moves down as far as the room under the memo does not take up the difference, so
// a band grows only by what does not fit. An item moves for everything that lay above it,
// across the whole width, so a label and its value stay level.
FittedBand fitBand(const ReportBand& b)
{
    FittedBand f{&b, b.Height, {}, {}};
    struct Item {
        QRectF rect;
        QRectF* out;
    };
    f.memos.resize(b.Memos.size());
    f.pictures.resize(b.Pictures.size());
    std::vector<Item> items;
    for (std::size_t i = 0; i < b.Memos.size(); ++i) {
        const ReportMemo& m = b.Memos[i];
        f.memos[i] = m.Rect;
        f.memos[i].setHeight(std::max(m.Rect.height(), linesNeeded(m) * ReportLineHeight(m.Font)));
        if (m.Visible) items.push_back({m.Rect, &f.memos[i]});
    }
    for (std::size_t i = 0; i < b.Pictures.size(); ++i) {
        f.pictures[i] = b.Pictures[i].Rect;
        if (b.Pictures[i].Visible) items.push_back({b.Pictures[i].Rect, &f.pictures[i]});
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& c) { return a.rect.top() < c.rect.top(); });
    constexpr double kTouch = 1e-6;
    for (std::size_t i = 0; i < items.size(); ++i) {
        double top = items[i].rect.top();
        for (std::size_t j = 0; j < i; ++j)
            if (items[j].rect.bottom() <= items[i].rect.top() + kTouch)
                top = std::max(top, items[j].out->bottom());
        items[i].out->moveTop(top);
        f.height = std::max(f.height, items[i].out->bottom());
    }
    return f;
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

double ReportLineHeight(const ReportFont& f)
{
    // Measured at the PDF writer's resolution, fine enough that no rounding to whole pixels
    // shows in millimetres.
    constexpr int kDpi = 1200;
    QImage probe(1, 1, QImage::Format_Mono);
    probe.setDotsPerMeterX(qRound(kDpi / 0.0254));
    probe.setDotsPerMeterY(qRound(kDpi / 0.0254));
    return QFontMetricsF(ReportQFont(f), &probe).height() / kDpi * 25.4;
}

PreparedReport PrepareReport(const ReportTemplate& t, const ReportValueFn& values)
{
    PreparedReport r;
    r.PageSize = t.PageSize;
    r.Margins = t.Margins;
    const double printable = t.PageSize.height() - t.Margins.top() - t.Margins.bottom();

    std::vector<FittedBand> bands;
    bands.reserve(t.Bands.size());
    for (const ReportBand& b : t.Bands) bands.push_back(fitBand(b));

    const FittedBand* footer = nullptr;
    for (const FittedBand& f : bands)
        if (f.band->Kind == BandKind::PageFooter && f.band->Visible) footer = &f;
    const double bodyHeight = printable - (footer ? footer->height : 0);

    std::vector<std::vector<Placed>> pages(1);
    double y = 0;
    bool masterPrints = false;
    for (const FittedBand& f : bands) {
        const ReportBand& b = *f.band;
        if (b.Kind == BandKind::PageFooter) continue;
        if (b.Kind == BandKind::MasterData) masterPrints = b.Visible;
        if (!b.Visible || !masterPrints) continue;
        const bool pageUsed = !pages.back().empty();
        if (pageUsed && (b.StartNewPage || y + f.height > bodyHeight + 1e-9)) {
            pages.emplace_back();
            y = 0;
        }
        pages.back().push_back({&f, y});
        y += f.height;
    }
    if (footer)
        for (auto& p : pages) p.push_back({footer, printable - footer->height});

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
            const ReportBand& b = *pl.fit->band;
            for (std::size_t m = 0; m < b.Memos.size(); ++m) {
                const ReportMemo& memo = b.Memos[m];
                if (!memo.Visible) continue;
                PreparedText text{memo.Name,
                                  pl.fit->memos[m].translated(0, pl.top),
                                  {},
                                  memo.Font,
                                  ReportLineHeight(memo.Font),
                                  memo.AlignRight};
                for (const QString& l : memo.Lines) text.Lines << ExpandVariables(l, pageValues);
                out.Texts.push_back(std::move(text));
            }
            for (std::size_t p = 0; p < b.Pictures.size(); ++p) {
                const ReportPicture& pic = b.Pictures[p];
                if (!pic.Visible || pic.Image.isNull()) continue;
                out.Images.push_back({pic.Name,
                                      fitted(pl.fit->pictures[p].translated(0, pl.top), pic.Image, pic.Stretch),
                                      pic.Image});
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
            painter.setFont(ReportQFont(t.Font));
            // The layout's line pitch, so every device puts the lines where the layout made room.
            const double lineH = t.LineHeight * k;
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
            const QFontMetricsF fm(ReportQFont(t.Font), &device);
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
