// MainWindow and its menu bar.
#include "core/Commands.h"
#include "locale/Catalogue.h"
#include "platform/UiBuild.h"
#include "ui/Charts.h"
#include "ui/CommSettings.h"
#include "ui/FileCommands.h"
#include "ui/HistoryDialog.h"
#include "ui/LoggerSettings.h"
#include "ui/PrintCommands.h"
#include "ui/RangeCut.h"
#include "ui/ReportCommand.h"
#include "ui/StatisticsDialog.h"
#include "ui/WindowLink.h"
#include "ui/panels/PanelBuilders.h"
#include "ui/panels/Panels.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Default curve colours of the six series.
constexpr int kSeriesColour[7] = {0, 0xE00000, 0x0000E0, 0x008000, 0xC000C0, 0xE07000, 0x008080};

// Takes the font by value, so the caller's font stays untouched and the changed copy has to be set
// back on the widget. Family and other attributes carry over. The size must be above zero, as Qt
// requires; callers that pass the font's own size change only its weight.
QFont sized(QFont f, double points, bool bold) {
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// One channel group: a frame behind the value display and the colour selector. The frame is a
// sibling of the two (not their parent), so dimming or hiding one never touches the others.
QWidget *channelGroup(PanelBuilder &b, int series) {
    // The cell owns a one-cell grid in which the frame and the controls overlap. Valid series
    // numbers are 1 to 6, because index 0 of the number tables is a placeholder.
    auto *cell = new QWidget(b.content());
    auto *grid = new QGridLayout(cell);
    grid->setContentsMargins(0, 0, 0, 0);
    // Series 1 has 0 in the table, so it gets a plain group box that carries no control number;
    // series 2 looks up 40 and gets a numbered frame. Looking up a frame number for series 1
    // elsewhere therefore has to allow for 0.
    const int frameId = MAINWINDOW_CHANNELFRAME[series];
    QWidget *frame = frameId ? b.frame(frameId) : new QGroupBox(b.content());
    grid->addWidget(frame, 0, 0);

    // Created only after the grid has taken the frame into the cell. Qt paints later siblings on
    // top, so the value and the selector appear in front of the frame; the other way round the
    // frame would cover them and take their clicks.
    auto *inner = new QWidget(cell);
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(10, 6, 10, 8);
    row->setSpacing(8);
    const std::string label = "Channel " + std::to_string(series);
    QWidget *value = b.textBox(MAINWINDOW_CHANNELVALUE[series], label, 24, true, nullptr);
    // The widget returned by textBox is what goes into the row, while the styling belongs on the
    // edit field registered under the control number. If that control is not a QLineEdit, the
    // styling is skipped and the group is still built.
    if (auto *e = qobject_cast<QLineEdit *>(b.widgetOf(MAINWINDOW_CHANNELVALUE[series]))) {
        e->setFont(sized(e->font(), 15, true));
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setMinimumWidth(120);
    }
    QWidget *colour =
        b.colourSelector(MAINWINDOW_SERIESCOLOUR[series], {}, kSeriesColour[series], colorCallBack);
    colour->setToolTip(QStringLiteral("Curve colour"));
    // The joined string is a temporary that lives only until this call returns. That is enough,
    // because accessibleName copies the text into a QString.
    accessibleName(b, MAINWINDOW_SERIESCOLOUR[series], ("Colour of " + label).c_str());
    row->addWidget(value, 1);
    // The value box takes the spare width through its stretch of 1. Aligning the selector to the
    // bottom keeps it at its preferred height instead of stretching it over the row.
    row->addWidget(colour, 0, Qt::AlignBottom);
    grid->addWidget(inner, 0, 0);
    return cell;
}

// Gives null for a null pointer or for a widget of another class, so the result has to be tested
// before use.
QPushButton *asButton(QWidget *w) { return qobject_cast<QPushButton *>(w); }

}  // namespace

// Finds the control by number, so it has to run after the control was created; an unknown number
// is passed over silently. The name is read as UTF-8. It stays outside the unnamed namespace
// because the other panel builders share it through the header.
void accessibleName(PanelBuilder &b, int id, const char *name) {
    if (QWidget *w = b.widgetOf(id)) w->setAccessibleName(QString::fromUtf8(name));
}

// Stacks four rows in one vertical layout. Each numbered control is made through the builder,
// which ties it to its number and callback, and is then placed by its returned widget or found
// again with widgetOf. The tab order comes last because it refers to controls that must already
// exist; a new focusable control needs a place in that list too.
void BuildMainWindow(PanelBuilder &b) {
    b.title("Varnex");
    b.size(1200, 780);
    b.panelCallback(pMonitorCallBack);
    QWidget *root = b.content();
    auto *outer = new QVBoxLayout(root);
    outer->setContentsMargins(8, 6, 8, 6);
    outer->setSpacing(6);

    // Logger line: identifier, schedule, live lamp; the PC's date and time on the right.
    auto *top = new QGridLayout();
    top->setHorizontalSpacing(8);
    top->setVerticalSpacing(3);
    QWidget *idTitle = b.textMessage(MAINWINDOW_IDENTIFIERTITLE, "Logger ID:", tTitle1CallBack);
    idTitle->setCursor(Qt::PointingHandCursor);
    idTitle->setToolTip(QStringLiteral("Click to identify the logger again"));
    // Passing the font's own size back changes only the weight. The schedule title copies this
    // font further down, so this has to come first.
    idTitle->setFont(sized(idTitle->font(), idTitle->font().pointSizeF(), true));
    QWidget *idText = b.textBox(MAINWINDOW_IDENTIFIERTEXT, {}, 40, true);
    idText->setMinimumWidth(240);
    // Shares its callback with the clickable title, so both controls start the same action.
    QWidget *getId = b.button(MAINWINDOW_GETIDBUTTON, "Get ID", tTitle1CallBack);
    QWidget *live = b.led(MAINWINDOW_LIVEINDICATOR, "Live", 0x00D000);
    // Starts hidden. Qt layouts reserve no room for a hidden widget, so the lamp takes up space
    // only once it is shown.
    live->setVisible(false);
    auto *schedTitle = new QLabel(QStringLiteral("Schedule:"), root);
    schedTitle->setFont(idTitle->font());
    QWidget *sched = b.textBox(MAINWINDOW_SCHEDULETEXT, {}, 120, true);
    accessibleName(b, MAINWINDOW_IDENTIFIERTEXT, "Logger identifier");
    accessibleName(b, MAINWINDOW_SCHEDULETEXT, "Logging schedule");
    QWidget *date = b.textBox(MAINWINDOW_DATEDISPLAY, "Date", 12, true, nullptr, LabelSide::Left);
    QWidget *time = b.textBox(MAINWINDOW_TIMEDISPLAY, "Time", 10, true, nullptr, LabelSide::Left);
    for (int id : {MAINWINDOW_DATEDISPLAY, MAINWINDOW_TIMEDISPLAY})
        if (auto *e = qobject_cast<QLineEdit *>(b.widgetOf(id))) {
            e->setFont(sized(e->font(), 11, true));
            e->setAlignment(Qt::AlignCenter);
            e->setFixedWidth(id == MAINWINDOW_DATEDISPLAY ? 110 : 90);
        }
    accessibleName(b, MAINWINDOW_DATEDISPLAY, "Date of the computer");
    accessibleName(b, MAINWINDOW_TIMEDISPLAY, "Time of the computer");
    top->addWidget(idTitle, 0, 0);
    top->addWidget(idText, 0, 1);
    top->addWidget(getId, 0, 2);
    top->addWidget(live, 0, 3);
    // Column 4 stays empty and takes all the spare width, which pushes the date and time to the
    // right edge.
    top->setColumnStretch(4, 1);
    top->addWidget(date, 0, 5);
    top->addWidget(time, 0, 6);
    top->addWidget(schedTitle, 1, 0);
    // Spans columns 1 to 6, so the long schedule text runs under everything to the right of its
    // title.
    top->addWidget(sched, 1, 1, 1, 6);
    outer->addLayout(top);

    // Graph with the channel groups beside it.
    auto *middle = new QHBoxLayout();
    middle->setSpacing(8);
    QWidget *graph = b.graph(MAINWINDOW_MAINGRAPH, "Recorded data", mDataChartCallBack);
    accessibleName(b, MAINWINDOW_MAINGRAPH, "Graph of the records");
    middle->addWidget(graph, 1);

    auto *side = new QVBoxLayout();
    side->setSpacing(4);
    // Starts at 1 to match the number tables, whose seven entries leave index 0 unused.
    for (int s = 1; s <= 6; ++s) side->addWidget(channelGroup(b, s));
    auto *cursorBox = new QGroupBox(QStringLiteral("At cursor"), root);
    auto *cursorLay = new QHBoxLayout(cursorBox);
    cursorLay->setContentsMargins(8, 4, 8, 6);
    cursorLay->addWidget(b.textBox(MAINWINDOW_READINGDATE, "Date", 12, true));
    cursorLay->addWidget(b.textBox(MAINWINDOW_READINGTIME, "Time", 12, true));
    accessibleName(b, MAINWINDOW_READINGDATE, "Date at the cursor");
    accessibleName(b, MAINWINDOW_READINGTIME, "Time at the cursor");
    side->addWidget(cursorBox);
    side->addStretch(1);
    auto *sideBox = new QWidget(root);
    // The column was filled without a parent; setting it here makes its widgets children of this
    // box. The fixed width then holds for the whole column, and the graph gets whatever width
    // remains.
    sideBox->setLayout(side);
    sideBox->setFixedWidth(270);
    middle->addWidget(sideBox);
    // The only row with a stretch factor, so extra window height goes to the graph and not to the
    // button rows.
    outer->addLayout(middle, 1);

    // Commands.
    auto *cmds = new QHBoxLayout();
    cmds->setSpacing(6);
    QWidget *start = b.button(MAINWINDOW_STARTBUTTON, "Download", cStartCallBack);
    if (auto *s = asButton(start)) {
        s->setFont(sized(s->font(), s->font().pointSizeF(), true));
        s->setMinimumWidth(110);
    }
    cmds->addWidget(start);
    cmds->addWidget(b.button(MAINWINDOW_ENDBUTTON, "Stop Logger", cEndCallBack));
    cmds->addSpacing(10);
    cmds->addWidget(b.button(MAINWINDOW_OPENFILEBUTTON, "Open...", cOpenFileCallBack));
    cmds->addWidget(b.button(MAINWINDOW_SAVEFILEBUTTON, "Save...", cSaveFileCallBack));
    cmds->addWidget(b.button(MAINWINDOW_CUTBUTTON, "Save Range...", cSaveFileCutCallBack));
    cmds->addWidget(b.button(MAINWINDOW_REPORTBUTTON, "Report...", cCreate_PDFCallBack));
    cmds->addSpacing(10);
    cmds->addWidget(b.button(MAINWINDOW_DATATABLEBUTTON, "Data Table", cDataTableCallBack));
    cmds->addWidget(b.button(MAINWINDOW_PRINTGRAPHBUTTON, "Print Graph", cPrintGraphCallBack));
    cmds->addWidget(b.button(MAINWINDOW_PRINTWINDOWBUTTON, "Print Window", cPrintWindowCallBack));
    cmds->addSpacing(10);
    cmds->addWidget(b.button(MAINWINDOW_COMMSETBUTTON, "Port...", cSettingCallBack));
    cmds->addWidget(b.button(MAINWINDOW_LOGGERSETBUTTON, "Logger Setup...", cSetLoggerCallBack));
    // Absorbs the spare width so that Exit stands apart at the right end.
    cmds->addStretch(1);
    QWidget *exit = b.button(MAINWINDOW_EXITBUTTON, "Exit", cExitCallBack);
    exit->setMinimumWidth(90);
    cmds->addWidget(exit);
    outer->addLayout(cmds);

    // Chart scaling controls and the Y-axis dialog.
    auto *chart = new QHBoxLayout();
    chart->setSpacing(8);
    // Both controls start at the lower end of their range, the offset at 0 and the gain at 1.
    NumericOptions offset;
    offset.min = 0;
    offset.max = 32400;
    offset.value = 0;
    NumericOptions gain;
    gain.min = 1;
    gain.max = 100;
    gain.value = 1;
    chart->addWidget(b.numeric(MAINWINDOW_CHARTOFFSET, "Chart offset", offset, sChartOffsetCallBack,
                               LabelSide::Left));
    chart->addWidget(
        b.numeric(MAINWINDOW_CHARTGAIN, "Chart gain", gain, sChartGainCallBack, LabelSide::Left));
    chart->addWidget(b.button(MAINWINDOW_YAXISBUTTON, "Y Axes...", cSetYaxisCallBack));
    chart->addSpacing(12);
    // Room for a download's outcome followed by the archive's (a server's error, a path).
    QWidget *msg = b.textBox(MAINWINDOW_MESSAGELINE, {}, 512, true);
    accessibleName(b, MAINWINDOW_MESSAGELINE, "Message line");
    if (auto *e = qobject_cast<QLineEdit *>(b.widgetOf(MAINWINDOW_MESSAGELINE))) {
        e->setFont(sized(e->font(), 11, true));
        // Sets the text colour along with the background, since a light text colour from a dark
        // desktop theme would be hard to read on this pale field.
        e->setStyleSheet(
            QStringLiteral("QLineEdit { background-color: #fffbe6; color: #202020; }"));
    }
    chart->addWidget(msg, 1);
    outer->addLayout(chart);

    // At 0.250 seconds the callback runs about four times a second. Anything that counts ticks
    // changes its real duration if the interval changes.
    b.timer(MAINWINDOW_TICKTIMER, MAINWINDOW_TICK_SECONDS, timeTickCallBack);

    // Tab follows the window as it reads: the logger line, the graph and the values beside it,
    // the commands, the chart controls and the message line.
    b.tabOrder(
        {MAINWINDOW_IDENTIFIERTEXT,   MAINWINDOW_GETIDBUTTON,       MAINWINDOW_DATEDISPLAY,
         MAINWINDOW_TIMEDISPLAY,      MAINWINDOW_SCHEDULETEXT,      MAINWINDOW_MAINGRAPH,
         MAINWINDOW_CHANNELVALUE1,    MAINWINDOW_SERIESCOLOUR1,     MAINWINDOW_CHANNELVALUE2,
         MAINWINDOW_SERIESCOLOUR2,    MAINWINDOW_CHANNELVALUE3,     MAINWINDOW_SERIESCOLOUR3,
         MAINWINDOW_CHANNELVALUE4,    MAINWINDOW_SERIESCOLOUR4,     MAINWINDOW_CHANNELVALUE5,
         MAINWINDOW_SERIESCOLOUR5,    MAINWINDOW_CHANNELVALUE6,     MAINWINDOW_SERIESCOLOUR6,
         MAINWINDOW_READINGDATE,      MAINWINDOW_READINGTIME,       MAINWINDOW_STARTBUTTON,
         MAINWINDOW_ENDBUTTON,        MAINWINDOW_OPENFILEBUTTON,    MAINWINDOW_SAVEFILEBUTTON,
         MAINWINDOW_CUTBUTTON,        MAINWINDOW_REPORTBUTTON,      MAINWINDOW_DATATABLEBUTTON,
         MAINWINDOW_PRINTGRAPHBUTTON, MAINWINDOW_PRINTWINDOWBUTTON, MAINWINDOW_COMMSETBUTTON,
         MAINWINDOW_LOGGERSETBUTTON,  MAINWINDOW_EXITBUTTON,        MAINWINDOW_CHARTOFFSET,
         MAINWINDOW_CHARTGAIN,        MAINWINDOW_YAXISBUTTON,       MAINWINDOW_MESSAGELINE});
}

// The order of calls is the structure: an item belongs to the menu or submenu opened last.
// Position does not follow the item numbers; History has number 41 yet comes second in File.
void BuildMainMenuBar(MenuBarBuilder &m) {
    m.menu(MAINMENUBAR_FILE, "File");
    // Shortcuts must differ across the whole bar, because Qt treats one shared by two actions as
    // ambiguous and runs neither.
    m.item(MAINMENUBAR_FILE_OPEN, "Open...", MMenuOpenCallBack, "Ctrl+O");
    m.item(MAINMENUBAR_FILE_HISTORY, "History...", MMenuHistoryCallBack, "Ctrl+H");
    m.item(MAINMENUBAR_FILE_SAVE, "Save...", MMenuSaveCallBack, "Ctrl+S");
    m.item(MAINMENUBAR_FILE_SAVEIMAGE, "Save Graph Image (PNG)...", MMenuPrintPngCallBack);
    m.item(MAINMENUBAR_FILE_DOWNLOAD, "Download", MMenuDownloadCallBack, "Ctrl+D");
    m.separator(MAINMENUBAR_FILE_SEPARATOR);
    m.item(MAINMENUBAR_FILE_EXIT, "Exit", MMenuExitCallBack, "Ctrl+Q");
    m.menu(MAINMENUBAR_VIEW, "View");
    m.item(MAINMENUBAR_VIEW_DATATABLE, "Data Table", MMenuDataTableCallBack, "Ctrl+T");
    m.item(MAINMENUBAR_VIEW_STATISTICS, "Statistics...", MMenuStatisticsCallBack);
    // The last argument makes the item start out checked.
    m.checkItem(MAINMENUBAR_VIEW_LIMITS, "Limits", MMenuLimitsCallBack, true);
    m.submenu(MAINMENUBAR_VIEW_LANGUAGE, "Language");
    const std::vector<LanguageChoice> languages = languageChoices(ProjectDir());
    // Stops at the end of the list or after eight items, whichever comes first. Three languages
    // take numbers 24, 25 and 26; with ten, only the first eight appear, ending at 31 and so below
    // the 40 used by Limits. An empty list leaves the submenu empty. All the items share one
    // callback, so the item number less the first one gives the index of the choice.
    for (int k = 0; k < kLanguageMenuItems && k < static_cast<int>(languages.size()); ++k)
        m.item(MAINMENUBAR_VIEW_LANGUAGE_FIRST + k, languages[static_cast<std::size_t>(k)].name,
               MMenuLanguageCallBack);
    // Has to come before the next menu is opened, so that later entries do not land under
    // Language.
    m.endSubmenu();
    m.menu(MAINMENUBAR_SETUP, "Setup");
    m.item(MAINMENUBAR_SETUP_COMMPORT, "Communication Port...", MMenuCommPortCallBack);
    m.separator(MAINMENUBAR_SETUP_SEPARATOR);
    m.item(MAINMENUBAR_SETUP_LOGGER, "Logger Settings...", MMenuLogCallBack);
    m.menu(MAINMENUBAR_PRINT, "Print");
    m.item(MAINMENUBAR_PRINT_GRAPH, "Print Graph...", MMenuPrintGraphCallBack);
    m.item(MAINMENUBAR_PRINT_WINDOW, "Print Window...", MMenuPrintWindowCallBack);
    m.separator(MAINMENUBAR_PRINT_SEPARATOR);
    // Ctrl+P belongs to the table; printing the graph or the window has no shortcut.
    m.item(MAINMENUBAR_PRINT_TABLE, "Print Table...", MMenuPrintTableCallBack, "Ctrl+P");
    m.menu(MAINMENUBAR_HELP, "Help");
    m.item(MAINMENUBAR_HELP_ABOUT, "About", MMenuAboutCallBack);
}
