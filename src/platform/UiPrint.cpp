// Printing panels and controls, and the displayed bitmap of a panel or control.
#include "platform/Graph.h"
#include "platform/TableModel.h"
#include "platform/UiInternal.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTableView>

#include <cstring>
#include <memory>

using namespace vrxui;

namespace {

// Turns a panel or control into an RGB bitmap for the caller or into printed pages. Most pictures
// come from rendering the widget into an image, while a printed table is drawn as text from its
// model, limited to the rows in view. The print calls hand a paint callback to one shared routine,
// which makes a separate printout or adds a page to the job opened by BeginPrintJob(). Settings,
// job and printer live for the whole program, so what one call sets holds for later ones. A job's
// output is complete only once EndPrintJob() has ended the painter.
struct PrintSettings {
    int orientation = VAL_LANDSCAPE;
    std::string file;
};
PrintSettings &settings() {
    static PrintSettings s;
    return s;
}

void flushGraphs(PanelData &p) {
    for (auto &[id, c] : p.ctrls)
        if (c->graph) c->graph->flush();
}

// Lays out a panel that has never been shown so that grabbing it gives its real look.
void prepare(QWidget *w) {
    if (!w) return;
    w->ensurePolished();
    if (!w->isVisible() && w->layout()) w->layout()->activate();
}

// A widget without any area gives a null image, which callers test with isNull(). The fill comes
// first because a new QImage holds undefined pixels and the widget may leave some of them
// unpainted.
QImage render(QWidget *w) {
    if (!w || w->width() < 1 || w->height() < 1) return {};
    QImage img(w->size(), QImage::Format_RGB32);
    img.fill(w->palette().color(QPalette::Window));
    w->render(&img);
    return img;
}

// Control 0 stands for the whole panel. An unknown control and a picture that came out empty both
// return a null image; err is set just for the first.
QImage grabOf(PanelData &p, int control, int &err) {
    err = 0;
    flushGraphs(p);
    prepare(p.window);
    if (control == 0) return render(p.window);
    auto it = p.ctrls.find(control);
    if (it == p.ctrls.end() || !it->second->outer) {
        err = UIE_BAD_CONTROL;
        return {};
    }
    return render(it->second->w);
}

}  // namespace

// Created at the first call, because a QPrinter needs the application object to exist. The same
// printer serves every printout, so its format, file name and dialog choices carry over from one
// to the next.
QPrinter &vrxSharedPrinter() {
    static std::unique_ptr<QPrinter> printer;
    if (!printer) printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer;
}

int SetPrintAttribute(PrintAttr attr, int value) {
    if (attr != ATTR_ORIENTATION) return UIE_BAD_ATTRIBUTE;
    if (value != VAL_PORTRAIT && value != VAL_LANDSCAPE) return UIE_BAD_VALUE;
    settings().orientation = value;
    return 0;
}

// An empty string clears the default file; printouts that name no file then go where the printer
// or its dialog sends them.
int SetPrintAttribute(PrintAttr attr, std::string_view value) {
    if (attr != ATTR_PRINT_FILE) return UIE_BAD_ATTRIBUTE;
    settings().file = std::string(value);
    return 0;
}

int GetPrintAttribute(PrintAttr attr, int &value) {
    if (attr != ATTR_ORIENTATION) return UIE_BAD_ATTRIBUTE;
    value = settings().orientation;
    return 0;
}

int GetPrintAttribute(PrintAttr attr, std::string &value) {
    if (attr != ATTR_PRINT_FILE) return UIE_BAD_ATTRIBUTE;
    value = settings().file;
    return 0;
}

// Fills bitmap with packed 24-bit RGB, top row first. On an error return bitmap is left untouched.
int GetPanelDisplayBitmap(int panel, int control, PanelBitmap &bitmap) {
    PanelData *p = findPanel(panel);
    if (!p || !p->window) return UIE_BAD_PANEL;
    int err = 0;
    const QImage img = grabOf(*p, control, err).convertToFormat(QImage::Format_RGB888);
    if (err) return err;
    if (img.isNull()) return UIE_IO;
    bitmap.width = img.width();
    bitmap.height = img.height();
    bitmap.bitsPerPixel = 24;
    bitmap.palette = false;
    bitmap.mask = false;
    // QImage pads its scan lines to 4 bytes and the result has no padding, so rows are copied one
    // by one. A row of 101 pixels takes 303 bytes here but 304 in the image.
    const size_t row = static_cast<size_t>(img.width()) * 3;
    bitmap.rgb.resize(row * static_cast<size_t>(img.height()));
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(bitmap.rgb.data() + row * static_cast<size_t>(y), img.constScanLine(y), row);
    return 0;
}

namespace {

// The open print job: its pages go to one printout (one PDF file, one printer job).
struct PrintJob {
    bool open = false;
    int status = 0;  // of the first printout: a failure or a cancel ends the job
    // Null until the first page has started the printout, which is how print() and EndPrintJob()
    // know whether there is output to continue or end.
    std::unique_ptr<QPainter> painter;
    std::string target;
    std::string pages;  // what each page holds, for the user's notice
};
PrintJob &job() {
    static PrintJob j;
    return j;
}

// Where printouts go: a file named by the call, else ATTR_PRINT_FILE, else the print dialog's
// choice (a printer, or the file the dialog names). Asks the user when wanted; returns 0 with
// the painter begun on the printer, or a print status.
int startPrinting(std::string_view what, std::string_view file, int printDialog, QPainter &painter,
                  std::string &target) {
    if (!UserInterfaceReady()) return VAL_PRINT_FAILED;
    QPrinter &printer = vrxSharedPrinter();
    target = std::string(file);
    if (target.empty()) target = settings().file;
    // The shared printer may still hold the PDF format and file name of an earlier printout;
    // without this reset the new one would go to that file.
    if (target.empty()) {
        // The dialog starts from the printer; printing to a file is the dialog's choice.
        printer.setOutputFileName(QString());
        printer.setOutputFormat(QPrinter::NativeFormat);
    }
    if (printDialog && !CurrentUser().printDialog(what)) return VAL_PRINT_CANCELLED;
    // Applied after the dialog, so a file named by the call or the setting wins over the output
    // chosen there.
    if (!target.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(target));
    } else if (!printer.outputFileName().isEmpty()) {
        target = printer.outputFileName().toStdString();
    } else if (!printer.isValid() || QPrinterInfo::availablePrinters().isEmpty()) {
        return VAL_PRINT_NO_PRINTER;
    }
    // Set after the dialog, so that ATTR_ORIENTATION decides, and before begin(), so that the
    // first page already has it.
    printer.setPageOrientation(settings().orientation == VAL_LANDSCAPE ? QPageLayout::Landscape
                                                                       : QPageLayout::Portrait);
    if (!painter.begin(&printer)) return VAL_PRINT_FAILED;
    if (target.empty()) target = printer.printerName().toStdString();
    return 0;
}

// Prints one page: a printout of its own, or the next page of the open job.
template <typename Paint>
int print(std::string_view what, std::string_view file, int printDialog, Paint paint) {
    QPrinter &printer = vrxSharedPrinter();
    PrintJob &j = job();
    if (j.open) {
        // A failed or cancelled start sticks: later pages return the same status without asking
        // the user again.
        if (j.status != 0) return j.status;
        // The first page settles target and dialog for the job, and later pages' file and
        // printDialog are ignored. begin() already supplies a page, so newPage() is called from
        // the second one on.
        if (!j.painter) {
            auto painter = std::make_unique<QPainter>();
            j.status = startPrinting(what, file, printDialog, *painter, j.target);
            if (j.status != 0) return j.status;
            j.painter = std::move(painter);
        } else if (!printer.newPage()) {
            j.status = VAL_PRINT_FAILED;
            return j.status;
        }
        paint(*j.painter, printer);
        if (!j.pages.empty()) j.pages += "; ";
        j.pages.append(what);
        return 0;
    }
    QPainter painter;
    std::string target;
    if (const int status = startPrinting(what, file, printDialog, painter, target)) return status;
    paint(painter, printer);
    // Ending the painter completes the output, so the user is told of the printout only after that
    // has succeeded.
    if (!painter.end()) return VAL_PRINT_FAILED;
    CurrentUser().printed(what, target);
    return 0;
}

// Draws from the top left of the printable area and keeps the proportions. With fit the image
// fills the page; without it, it is scaled only when too large. At 1200 dots an inch the factor is
// 12.5, so a 960-pixel panel becomes 12000 dots wide.
void drawImage(QPainter &painter, QPrinter &printer, const QImage &img, bool fit) {
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    QSizeF size = img.size();
    // Unscaled: the panel at its screen size (96 pixels an inch).
    const double toPrinter = printer.resolution() / 96.0;
    size *= toPrinter;
    if (fit || size.width() > page.width() || size.height() > page.height())
        size.scale(page.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(QPointF(0, 0), size), img);
}

// Divides the page height into equal lines: title, headings, then the rows. With 20 visible rows
// there are 22 lines, so a page of 6600 dots gives lines of 300 dots and type of 180 pixels.
void drawTable(QPainter &painter, QPrinter &printer, TableCtl &t, std::string_view title) {
    TableModel &m = *t.model();
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    std::vector<int> cols;
    for (int c = 0; c < m.columnCount(); ++c)
        if (m.columns()[static_cast<size_t>(c)].visible) cols.push_back(c);
    if (cols.empty()) return;
    // firstVisibleRow() counts from 1, the loop below from 0. With first visible row 11, 10
    // visible rows and 15 rows in all, first is 10 and last is 15, so indexes 10 to 14 are
    // printed.
    const int first = t.firstVisibleRow() - 1;
    const int last = std::min(m.rows(), first + t.visibleRows());
    const int lines = t.visibleRows() + 2;  // title and heading
    const double lineH = page.height() / lines;
    QFont f = QApplication::font();
    f.setPixelSize(std::max(6, static_cast<int>(lineH * 0.6)));
    painter.setFont(f);
    double total = 0;
    for (int c : cols) total += m.columns()[static_cast<size_t>(c)].width;
    // Widths are scaled in proportion to fill the page; the floor of 1 avoids a division by zero.
    const double scale = page.width() / std::max(1.0, total);
    auto rowRect = [&](int line) { return QRectF(0, line * lineH, page.width(), lineH); };
    painter.drawText(rowRect(0), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(std::string(title)));
    auto drawRow = [&](int line, auto cellText, bool heading) {
        double x = 0;
        for (int c : cols) {
            const double w = m.columns()[static_cast<size_t>(c)].width * scale;
            const QRectF r(x, line * lineH, w, lineH);
            painter.drawRect(r);
            const bool text = m.columns()[static_cast<size_t>(c)].kind == TableCellKind::Text;
            painter.drawText(
                r.adjusted(4, 0, -4, 0),
                Qt::AlignVCenter | (heading || text ? Qt::AlignHCenter : Qt::AlignRight),
                cellText(c));
            x += w;
        }
    };
    drawRow(
        1, [&](int c) { return m.columns()[static_cast<size_t>(c)].label; }, true);
    for (int r = first; r < last; ++r)
        drawRow(
            2 + r - first, [&](int c) { return m.cellString(r, c); }, false);
}

}  // namespace

// Jobs do not nest: a second call before EndPrintJob() is refused. The dialog and the printout
// wait for the first page.
int BeginPrintJob() {
    PrintJob &j = job();
    if (j.open) return UIE_BAD_VALUE;
    j = PrintJob{};
    j.open = true;
    return 0;
}

// A job that never started a page has no painter; it returns its stored status and gives no
// notice.
int EndPrintJob() {
    PrintJob &j = job();
    if (!j.open) return UIE_BAD_VALUE;
    int status = j.status;
    if (j.painter) {
        if (!j.painter->end())
            status = VAL_PRINT_FAILED;
        else
            CurrentUser().printed(j.pages, j.target);
    }
    j = PrintJob{};
    return status;
}

int PrintPanel(int panel, std::string_view file, int scaling, int whichPart, int printDialog) {
    (void)whichPart;  // the whole panel is printed in every mode
    PanelData *p = findPanel(panel);
    if (!p || !p->window) return UIE_BAD_PANEL;
    int err = 0;
    // The picture is taken before print() can show a dialog, so the page shows the panel as it was
    // at the call.
    const QImage img = grabOf(*p, 0, err);
    if (err || img.isNull()) return VAL_PRINT_FAILED;
    const std::string what = p->window->windowTitle().toStdString();
    return print(what, file, printDialog, [&](QPainter &painter, QPrinter &printer) {
        drawImage(painter, printer, img, scaling != 0);
    });
}

int PrintCtrl(int panel, int control, std::string_view file, int scaling, int printDialog) {
    int err;
    Ctrl *c = findCtrl(panel, control, err);
    if (!c) return err;
    std::string label;
    GetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, label);
    if (c->kind == Kind::Table) {
        // Tables are drawn from their model, so scaling has no effect on them. The row numbers in
        // the title count from 1.
        TableCtl &t = *c->table;
        const int first = t.firstVisibleRow();
        const int last = std::min(t.model()->rows(), first + t.visibleRows() - 1);
        const std::string what =
            label + " rows " + std::to_string(first) + "-" + std::to_string(last);
        return print(what, file, printDialog, [&](QPainter &painter, QPrinter &printer) {
            drawTable(painter, printer, t, label);
        });
    }
    const QImage img = grabOf(*c->panel, control, err);
    if (err || img.isNull()) return VAL_PRINT_FAILED;
    return print(label, file, printDialog, [&](QPainter &painter, QPrinter &printer) {
        drawImage(painter, printer, img, scaling != 0);
    });
}
