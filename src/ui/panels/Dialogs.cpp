// CutWindow, CommSetWindow, YAxisWindow, TableWindow, StatWindow and HistWindow.
#include "files/Report.h"
#include "platform/UiBuild.h"
#include "ui/Charts.h"
#include "ui/CommSettings.h"
#include "ui/DataTable.h"
#include "ui/FileCommands.h"
#include "ui/HistoryDialog.h"
#include "ui/PrintCommands.h"
#include "ui/RangeCut.h"
#include "ui/StatisticsDialog.h"
#include "ui/panels/PanelBuilders.h"
#include "ui/panels/Panels.h"

#include <QFont>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <string>

namespace {

// The leading stretch pushes both buttons to the right edge, and the common minimum width makes
// short captions equally wide. The caller has to add the returned row to a layout, which then owns
// it.
QHBoxLayout *okCancelRow(QWidget *ok, QWidget *cancel) {
    auto *row = new QHBoxLayout();
    row->addStretch(1);
    ok->setMinimumWidth(90);
    cancel->setMinimumWidth(90);
    // The two are made in either order (function arguments): Tab goes from OK to Cancel.
    QWidget::setTabOrder(ok, cancel);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

// font() gives a copy, so the changed font has to be set back on the widget.
void boldTitle(QWidget *w) {
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

}  // namespace

void BuildReportTemplate(PanelBuilder &b) {
    // Points of an A4 page, from its top-left corner: the report reads the boxes back.
    b.title("Report Template");
    // A4 is 210 by 297 mm; at 72 points to 25.4 mm that makes 595 by 842. One unit of the panel is
    // thus one point of the page.
    b.size(595, 842);
    const std::pair<int, ReportBox> boxes[] = {
        {REPORTTEMPLATE_LOGOBOX, kReportLayout.logo},
        {REPORTTEMPLATE_TITLEBOX, kReportLayout.title},
        {REPORTTEMPLATE_TABLEAREA, kReportLayout.table},
        {REPORTTEMPLATE_FOOTERRULE, kReportLayout.footer},
    };
    // The frames are placed by hand and in no layout, because a layout would move them away from
    // the coordinates of kReportLayout.
    for (const auto &[id, box] : boxes)
        b.frame(id)->setGeometry(box.left, box.top, box.width, box.height);
}

// Two lists side by side choose the ends of the range. Both report to the same callback, so a
// change made for one list also runs for the other.
void BuildCutWindow(PanelBuilder &b) {
    b.title("Save a Time Range");
    b.size(560, 440);
    b.panelCallback(pSaveCutCallBack);
    auto *lay = new QVBoxLayout(b.content());
    lay->setContentsMargins(10, 10, 10, 10);
    auto *hint =
        new QLabel(QStringLiteral("Choose the first and the last record to save."), b.content());
    lay->addWidget(hint);
    auto *lists = new QHBoxLayout();
    lists->addWidget(b.listBox(CUTWINDOW_CUTSTARTLIST, "First record", SaveCutTimeCallBack));
    lists->addWidget(b.listBox(CUTWINDOW_CUTENDLIST, "Last record", SaveCutTimeCallBack));
    // The stretch of 1 gives the lists the spare height; hint and button row keep their own.
    lay->addLayout(lists, 1);
    auto *row = new QHBoxLayout();
    row->addStretch(1);
    QWidget *save = b.button(CUTWINDOW_CUTSAVEBUTTON, "Save...", cSaveFileCallBack);
    save->setMinimumWidth(100);
    row->addWidget(save);
    lay->addLayout(row);
    b.enterPresses(CUTWINDOW_CUTSAVEBUTTON);
    // There is no Cancel button to press, so 0 is passed in place of a control: Escape closes the
    // dialog itself.
    b.escapePresses(0);
}

// Besides being a dialog, this panel carries the saved settings at start-up: comPortInit loads it,
// recalls its state and reads the five rings. A ring's item values are therefore the values the
// link gets, not just positions in a list.
void BuildCommSetWindow(PanelBuilder &b) {
    b.title("Communication Settings");
    b.size(360, 300);
    b.panelCallback(pSettingCallBack);
    auto *lay = new QVBoxLayout(b.content());
    lay->setContentsMargins(12, 10, 12, 10);
    QWidget *title = b.textMessage(COMMSETWINDOW_COMMGROUPTITLE, "Serial Port");
    boldTitle(title);
    lay->addWidget(title);
    auto *box = new QGroupBox(b.content());
    auto *grid = new QVBoxLayout(box);

    std::vector<RingItem> ports;
    // The value equals the number in the label: choosing COM7 yields 7, which becomes PortNumber.
    for (int n = 1; n <= 30; ++n) ports.push_back({"COM" + std::to_string(n), n});
    grid->addWidget(
        b.ring(COMMSETWINDOW_PORTSELECTOR, "Port", ports, 0, sPortNoCallBack, LabelSide::Left));
    std::vector<RingItem> bauds;
    for (int rate : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        bauds.push_back({std::to_string(rate), rate});
    // The 5 is an index into the list, counted from 0, and picks 38400. A rate inserted before it
    // shifts the default.
    grid->addWidget(b.ring(COMMSETWINDOW_BAUDSELECTOR, "Baud rate", bauds, 5, sBaudRateCallBack,
                           LabelSide::Left));
    // Index 3 again, not a number of bits: the default is the item "8".
    grid->addWidget(b.ring(COMMSETWINDOW_DATABITSSELECTOR, "Data bits",
                           {{"5", 5}, {"6", 6}, {"7", 7}, {"8", 8}}, 3, sDataBitsCallBack,
                           LabelSide::Left));
    // These values reach PortSettings.Parity unchanged, so a new order of the items must keep each
    // label with its number.
    grid->addWidget(b.ring(COMMSETWINDOW_PARITYSELECTOR, "Parity",
                           {{"None", 0}, {"Odd", 1}, {"Even", 2}, {"Mark", 3}, {"Space", 4}}, 0,
                           sParityCallBack, LabelSide::Left));
    grid->addWidget(b.ring(COMMSETWINDOW_STOPBITSSELECTOR, "Stop bits", {{"1", 1}, {"2", 2}}, 0,
                           sStopBitsCallBack, LabelSide::Left));
    lay->addWidget(box, 1);
    lay->addLayout(
        okCancelRow(b.button(COMMSETWINDOW_COMMOKBUTTON, "OK", cOkCallBack),
                    b.button(COMMSETWINDOW_COMMCANCELBUTTON, "Cancel", cCancelCallBack)));
    // Enter and Escape are bound by control id to the same buttons the row shows, so they run the
    // same callbacks as a click.
    b.enterPresses(COMMSETWINDOW_COMMOKBUTTON);
    b.escapePresses(COMMSETWINDOW_COMMCANCELBUTTON);
}

void BuildYAxisWindow(PanelBuilder &b) {
    b.title("Y Axes");
    b.size(420, 230);
    b.panelCallback(pYaxisCallBack);
    auto *lay = new QVBoxLayout(b.content());
    lay->setContentsMargins(12, 10, 12, 10);
    auto *axes = new QHBoxLayout();
    // One set of options serves all four limit fields: -1000000 to 1000000 with two decimals, in
    // steps of 1. Without integer = false the decimals would make no sense.
    NumericOptions range;
    range.integer = false;
    range.min = -1e6;
    range.max = 1e6;
    range.precision = 2;
    range.increment = 1;
    // Builds one axis group and adds it to the row. The ids are plain ints in the order autoscale,
    // maximum, minimum, so the compiler does not notice when two of them are swapped.
    auto axisBox = [&](const char *title, int autoId, int maxId, int minId) {
        auto *box = new QGroupBox(QString::fromLatin1(title), b.content());
        auto *v = new QVBoxLayout(box);
        // Both axes start on autoscale and share this callback, although its name speaks of the
        // left one.
        v->addWidget(b.checkBox(autoId, "Autoscale", true, SetTopLeftYaxisAutoCallBack));
        // No callback here: typing a limit runs no code of the dialog by itself, unlike the
        // autoscale box.
        v->addWidget(b.numeric(maxId, "Maximum", range, nullptr, LabelSide::Left));
        v->addWidget(b.numeric(minId, "Minimum", range, nullptr, LabelSide::Left));
        // Both groups show the same captions, so the side is put in front for assistive tools:
        // "Left axis, maximum" against "Right axis, maximum".
        const std::string side = title;
        accessibleName(b, autoId, (side + ", autoscale").c_str());
        accessibleName(b, maxId, (side + ", maximum").c_str());
        accessibleName(b, minId, (side + ", minimum").c_str());
        axes->addWidget(box);
    };
    axisBox("Left axis", YAXISWINDOW_LEFTYAUTO, YAXISWINDOW_LEFTYMAX, YAXISWINDOW_LEFTYMIN);
    axisBox("Right axis", YAXISWINDOW_RIGHTYAUTO, YAXISWINDOW_RIGHTYMAX, YAXISWINDOW_RIGHTYMIN);
    lay->addLayout(axes, 1);
    lay->addLayout(
        okCancelRow(b.button(YAXISWINDOW_OKBUTTON, "OK", SetYaxisOKCallBack),
                    b.button(YAXISWINDOW_CANCELBUTTON, "Cancel", SetYaxisCancelCallBack)));
    b.enterPresses(YAXISWINDOW_OKBUTTON);
    b.escapePresses(YAXISWINDOW_CANCELBUTTON);
}

void BuildTableWindow(PanelBuilder &b) {
    b.title("Data Table");
    b.size(940, 620);
    b.panelCallback(pTableCallBack);
    auto *lay = new QVBoxLayout(b.content());
    lay->setContentsMargins(8, 8, 8, 8);
    // The three fixed columns come first and the series follow, so series s stands in column 3 + s
    // counted from 1: series 1 is the fourth column, series 6 the ninth. Another fixed column
    // would shift them all.
    std::vector<TableColumnOptions> cols = {
        {"No.", TableCellKind::Integer, 0, 64},
        {"Date", TableCellKind::Text, 0, 100},
        {"Time", TableCellKind::Text, 0, 80},
    };
    // The columns are made for six series whatever the record set holds, since the panel is built
    // without looking at the records.
    for (int s = 1; s <= 6; ++s)
        cols.push_back({"Series " + std::to_string(s), TableCellKind::Number, 1, 100});
    lay->addWidget(b.table(TABLEWINDOW_DATATABLE, "Records", cols), 1);
    auto *row = new QHBoxLayout();
    row->addStretch(1);
    QWidget *print = b.button(TABLEWINDOW_PRINTBUTTON, "Print...", cTablePrintCallBack);
    QWidget *close = b.button(TABLEWINDOW_EXITBUTTON, "Close", cTableExitCallBack);
    print->setMinimumWidth(90);
    close->setMinimumWidth(90);
    row->addWidget(print);
    row->addWidget(close);
    lay->addLayout(row);
    // Escape presses Close; Enter is bound to no button of this panel.
    b.escapePresses(TABLEWINDOW_EXITBUTTON);
}

// Only the frame is made here. The statistics text, the series ring and the section line start
// empty, so the dialog has to be filled after it is built.
void BuildStatWindow(PanelBuilder &b) {
    b.title("Statistics");
    b.size(760, 420);
    b.panelCallback(pStatisticsCallBack);
    auto *lay = new QVBoxLayout(b.content());
    lay->setContentsMargins(12, 10, 12, 10);
    QWidget *message = b.textMessage(STATWINDOW_TEXT, "");
    // textMessage hands back a plain QWidget. The settings below exist for labels only, so they
    // are skipped should it be another kind of widget.
    if (auto *text = qobject_cast<QLabel *>(message)) {
        // The numbers can be selected and copied as text.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Figures padded with blanks line up in columns only when all characters are equally wide.
        text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->setFrameStyle(QFrame::StyledPanel);
    }
    lay->addWidget(message, 1);
    lay->addWidget(b.checkBox(STATWINDOW_BETWEENCURSORS, "Between the cursors", false,
                              StatisticsRangeCallBack));
    auto *limits = new QHBoxLayout();
    // An empty item list: the index 0 has nothing to select until series are put in.
    limits->addWidget(
        b.ring(STATWINDOW_SERIES, "Series", {}, 0, StatisticsSeriesCallBack, LabelSide::Left));
    // A text box, unlike a numeric field, can be left empty, so a limit may be absent. High and
    // low share one callback.
    limits->addWidget(b.textBox(STATWINDOW_HIGHLIMIT, "High limit", 20, false,
                                StatisticsLimitCallBack, LabelSide::Left));
    limits->addWidget(b.textBox(STATWINDOW_LOWLIMIT, "Low limit", 20, false,
                                StatisticsLimitCallBack, LabelSide::Left));
    lay->addLayout(limits);
    lay->addWidget(b.textMessage(STATWINDOW_SECTION, ""));
    // Copy and Close take the places of OK and Cancel, which gives them the same widths and Tab
    // order.
    lay->addLayout(okCancelRow(b.button(STATWINDOW_COPYBUTTON, "Copy", StatisticsCopyCallBack),
                               b.button(STATWINDOW_CLOSEBUTTON, "Close", StatisticsCloseCallBack)));
}

// The logger ring filters the table below it. Both start empty, as does the status line, and are
// filled once the panel exists.
void BuildHistWindow(PanelBuilder &b) {
    b.title("History");
    b.size(900, 480);
    b.panelCallback(pHistoryCallBack);
    auto *lay = new QVBoxLayout(b.content());
    lay->setContentsMargins(12, 10, 12, 10);
    auto *filter = new QHBoxLayout();
    filter->addWidget(
        b.ring(HISTWINDOW_LOGGER, "Logger", {}, 0, HistoryLoggerCallBack, LabelSide::Left));
    // Keeps the ring at the left at its own width rather than letting it span the window.
    filter->addStretch(1);
    lay->addLayout(filter);
    // The order fixes the column numbers: the logger is the second column and the state the
    // eighth. Code that writes or reads cells by position depends on it.
    const std::vector<TableColumnOptions> cols = {
        {"No.", TableCellKind::Integer, 0, 56},       {"Logger", TableCellKind::Text, 0, 130},
        {"Model", TableCellKind::Text, 0, 90},        {"First record", TableCellKind::Text, 0, 150},
        {"Last record", TableCellKind::Text, 0, 150}, {"Records", TableCellKind::Integer, 0, 90},
        {"Source", TableCellKind::Text, 0, 90},       {"State", TableCellKind::Text, 0, 90},
    };
    // Only the table grows with the window; the filter, status and button rows keep their height.
    lay->addWidget(b.table(HISTWINDOW_DOWNLOADS, "Downloads", cols, HistoryTableCallBack), 1);
    lay->addWidget(b.textMessage(HISTWINDOW_STATUS, ""));
    lay->addLayout(okCancelRow(b.button(HISTWINDOW_OPENBUTTON, "Open", HistoryOpenCallBack),
                               b.button(HISTWINDOW_CLOSEBUTTON, "Close", HistoryCloseCallBack)));
    // Enter presses Open, so a chosen download can be opened without the mouse.
    b.enterPresses(HISTWINDOW_OPENBUTTON);
    b.escapePresses(HISTWINDOW_CLOSEBUTTON);
}
