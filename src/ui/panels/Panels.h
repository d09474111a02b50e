// The panels of "Vrx.uir": resource numbers, control numbers and menu-bar item numbers.
//
// The builders in this folder make the panels; Resources.cpp registers them under these
// numbers, so LoadPanel(0, "Vrx.uir", MAINWINDOW) works wherever this header is included
// (RegisterVrxResources() may also be called directly; it is idempotent).
#pragma once

inline constexpr const char *VRX_UIR = "Vrx.uir";

bool RegisterVrxResources();
inline const bool kVrxResourcesRegistered = RegisterVrxResources();

// ---- Panel resource numbers ---------------------------------------------------------------
inline constexpr int REPORTTEMPLATE = 1;  // the report layout template (never shown)
inline constexpr int MAINWINDOW = 2;
inline constexpr int CUTWINDOW = 3;
inline constexpr int LOGGERSETWINDOW = 4;
inline constexpr int COMMSETWINDOW = 5;
inline constexpr int YAXISWINDOW = 6;
inline constexpr int TABLEWINDOW = 7;
inline constexpr int STATWINDOW = 8;
inline constexpr int HISTWINDOW = 9;
// Menu bar resource numbers
inline constexpr int MAINMENUBAR = 1;

// ---- MainWindow ---------------------------------------------------------------------------
inline constexpr int MAINWINDOW_TIMEDISPLAY = 2;
inline constexpr int MAINWINDOW_DATEDISPLAY = 3;
inline constexpr int MAINWINDOW_MESSAGELINE = 4;
inline constexpr int MAINWINDOW_LIVEINDICATOR = 5;
inline constexpr int MAINWINDOW_IDENTIFIERTEXT = 6;
inline constexpr int MAINWINDOW_IDENTIFIERTITLE = 7;  // left click: re-identify
inline constexpr int MAINWINDOW_READINGDATE = 8;
inline constexpr int MAINWINDOW_READINGTIME = 9;
inline constexpr int MAINWINDOW_MAINGRAPH = 10;
inline constexpr int MAINWINDOW_TICKTIMER = 11;
inline constexpr int MAINWINDOW_CHARTOFFSET = 12;
inline constexpr int MAINWINDOW_CHARTGAIN = 13;
inline constexpr int MAINWINDOW_GETIDBUTTON = 14;
inline constexpr int MAINWINDOW_ENDBUTTON = 15;
inline constexpr int MAINWINDOW_DATATABLEBUTTON = 16;
inline constexpr int MAINWINDOW_YAXISBUTTON = 17;
inline constexpr int MAINWINDOW_STARTBUTTON = 18;
inline constexpr int MAINWINDOW_EXITBUTTON = 19;
inline constexpr int MAINWINDOW_PRINTGRAPHBUTTON = 20;
inline constexpr int MAINWINDOW_PRINTWINDOWBUTTON = 21;
inline constexpr int MAINWINDOW_COMMSETBUTTON = 22;
inline constexpr int MAINWINDOW_LOGGERSETBUTTON = 23;
inline constexpr int MAINWINDOW_OPENFILEBUTTON = 24;
inline constexpr int MAINWINDOW_SAVEFILEBUTTON = 25;
inline constexpr int MAINWINDOW_SERIESCOLOUR6 = 26;
inline constexpr int MAINWINDOW_CHANNELVALUE6 = 27;
inline constexpr int MAINWINDOW_CHANNELFRAME6 = 28;
inline constexpr int MAINWINDOW_SERIESCOLOUR5 = 29;
inline constexpr int MAINWINDOW_CHANNELVALUE5 = 30;
inline constexpr int MAINWINDOW_CHANNELFRAME5 = 31;
inline constexpr int MAINWINDOW_SERIESCOLOUR4 = 32;
inline constexpr int MAINWINDOW_CHANNELVALUE4 = 33;
inline constexpr int MAINWINDOW_CHANNELFRAME4 = 34;
inline constexpr int MAINWINDOW_SERIESCOLOUR3 = 35;
inline constexpr int MAINWINDOW_CHANNELVALUE3 = 36;
inline constexpr int MAINWINDOW_CHANNELFRAME3 = 37;
inline constexpr int MAINWINDOW_SERIESCOLOUR2 = 38;
inline constexpr int MAINWINDOW_CHANNELVALUE2 = 39;
inline constexpr int MAINWINDOW_CHANNELFRAME2 = 40;
inline constexpr int MAINWINDOW_CHANNELVALUE1 = 41;
inline constexpr int MAINWINDOW_SCHEDULETEXT = 42;
inline constexpr int MAINWINDOW_SERIESCOLOUR1 = 43;
inline constexpr int MAINWINDOW_CUTBUTTON = 44;
inline constexpr int MAINWINDOW_REPORTBUTTON = 45;

// Timer interval of MAINWINDOW_TICKTIMER: the link sequencer counts these ticks.
inline constexpr double MAINWINDOW_TICK_SECONDS = 0.250;

// The six channel groups by series number 1 to 6 (index 0 unused); frame 1 does not exist.
inline constexpr int MAINWINDOW_CHANNELVALUE[7] = {0,
                                                   MAINWINDOW_CHANNELVALUE1,
                                                   MAINWINDOW_CHANNELVALUE2,
                                                   MAINWINDOW_CHANNELVALUE3,
                                                   MAINWINDOW_CHANNELVALUE4,
                                                   MAINWINDOW_CHANNELVALUE5,
                                                   MAINWINDOW_CHANNELVALUE6};
inline constexpr int MAINWINDOW_SERIESCOLOUR[7] = {0,
                                                   MAINWINDOW_SERIESCOLOUR1,
                                                   MAINWINDOW_SERIESCOLOUR2,
                                                   MAINWINDOW_SERIESCOLOUR3,
                                                   MAINWINDOW_SERIESCOLOUR4,
                                                   MAINWINDOW_SERIESCOLOUR5,
                                                   MAINWINDOW_SERIESCOLOUR6};
inline constexpr int MAINWINDOW_CHANNELFRAME[7] = {0,
                                                   0,
                                                   MAINWINDOW_CHANNELFRAME2,
                                                   MAINWINDOW_CHANNELFRAME3,
                                                   MAINWINDOW_CHANNELFRAME4,
                                                   MAINWINDOW_CHANNELFRAME5,
                                                   MAINWINDOW_CHANNELFRAME6};

// ---- Menu bar of MainWindow (items labelled from the language file as noted) --------------
inline constexpr int MAINMENUBAR_FILE = 2;            // menu
inline constexpr int MAINMENUBAR_FILE_OPEN = 3;       // "Menu11"
inline constexpr int MAINMENUBAR_FILE_SAVE = 4;       // "Menu12"
inline constexpr int MAINMENUBAR_FILE_SAVEIMAGE = 5;  // (fixed label) graph image as PNG
inline constexpr int MAINMENUBAR_FILE_DOWNLOAD = 6;   // "Menu13"
inline constexpr int MAINMENUBAR_FILE_SEPARATOR = 7;
inline constexpr int MAINMENUBAR_FILE_EXIT = 8;        // "Menu14"
inline constexpr int MAINMENUBAR_VIEW = 9;             // menu
inline constexpr int MAINMENUBAR_VIEW_DATATABLE = 10;  // "Menu21"
inline constexpr int MAINMENUBAR_SETUP = 11;           // menu
inline constexpr int MAINMENUBAR_SETUP_COMMPORT = 12;  // "Menu31"
inline constexpr int MAINMENUBAR_SETUP_SEPARATOR = 13;
inline constexpr int MAINMENUBAR_SETUP_LOGGER = 14;  // "Menu32"
inline constexpr int MAINMENUBAR_PRINT = 15;         // menu
inline constexpr int MAINMENUBAR_PRINT_GRAPH = 16;   // "Menu41"
inline constexpr int MAINMENUBAR_PRINT_WINDOW = 17;  // "Menu42"
inline constexpr int MAINMENUBAR_PRINT_SEPARATOR = 18;
inline constexpr int MAINMENUBAR_PRINT_TABLE = 19;      // "Menu43"
inline constexpr int MAINMENUBAR_HELP = 20;             // menu
inline constexpr int MAINMENUBAR_HELP_ABOUT = 21;       // "Menu51"
inline constexpr int MAINMENUBAR_VIEW_STATISTICS = 22;  // "STAT1"
inline constexpr int MAINMENUBAR_VIEW_LANGUAGE = 23;    // submenu, "LANG1"
// Its items: one per language file of the program directory, each named by the file.
inline constexpr int MAINMENUBAR_VIEW_LANGUAGE_FIRST = 24;
inline constexpr int kLanguageMenuItems = 8;
inline constexpr int MAINMENUBAR_VIEW_LIMITS = 40;   // (fixed label) limit lines, checked
inline constexpr int MAINMENUBAR_FILE_HISTORY = 41;  // "HIST1": the archive's downloads

// ---- StatWindow: the statistics of the record set -----------------------------------------
inline constexpr int STATWINDOW_TEXT = 2;            // the numbers, selectable text
inline constexpr int STATWINDOW_BETWEENCURSORS = 3;  // check box: records between the cursors
inline constexpr int STATWINDOW_SERIES = 4;          // ring: the series the limits belong to
inline constexpr int STATWINDOW_HIGHLIMIT = 5;       // text box: high limit ("" none)
inline constexpr int STATWINDOW_LOWLIMIT = 6;        // text box: low limit ("" none)
inline constexpr int STATWINDOW_COPYBUTTON = 7;
inline constexpr int STATWINDOW_CLOSEBUTTON = 8;
inline constexpr int STATWINDOW_SECTION = 9;  // text message: where the limits are kept ("STAT22")

// ---- HistWindow: the downloads of the archive ----------------------------------------------
inline constexpr int HISTWINDOW_LOGGER = 2;      // ring: every logger, or one
inline constexpr int HISTWINDOW_DOWNLOADS = 3;   // table: one row per download
inline constexpr int HISTWINDOW_STATUS = 4;      // text message: how many, or what went wrong
inline constexpr int HISTWINDOW_OPENBUTTON = 5;  // the chosen download into the window
inline constexpr int HISTWINDOW_CLOSEBUTTON = 6;
// The table's columns.
inline constexpr int HISTWINDOW_COLUMN_NUMBER = 1;
inline constexpr int HISTWINDOW_COLUMN_LOGGER = 2;
inline constexpr int HISTWINDOW_COLUMN_MODEL = 3;
inline constexpr int HISTWINDOW_COLUMN_FIRST = 4;
inline constexpr int HISTWINDOW_COLUMN_LAST = 5;
inline constexpr int HISTWINDOW_COLUMN_RECORDS = 6;
inline constexpr int HISTWINDOW_COLUMN_SOURCE = 7;
inline constexpr int HISTWINDOW_COLUMN_STATE = 8;

// ---- ReportTemplate: the page elements of the PDF report ----------------------------------
inline constexpr int REPORTTEMPLATE_LOGOBOX = 3;
inline constexpr int REPORTTEMPLATE_TITLEBOX = 4;
inline constexpr int REPORTTEMPLATE_TABLEAREA = 5;
inline constexpr int REPORTTEMPLATE_FOOTERRULE = 8;

// ---- CutWindow ----------------------------------------------------------------------------
inline constexpr int CUTWINDOW_CUTSAVEBUTTON = 2;
inline constexpr int CUTWINDOW_CUTSTARTLIST = 3;
inline constexpr int CUTWINDOW_CUTENDLIST = 4;

// ---- LoggerSetWindow ----------------------------------------------------------------------
inline constexpr int LOGGERSETWINDOW_TAB = 2;
inline constexpr int LOGGERSETWINDOW_PAGE_CLOCK = 0;     // TabPage1
inline constexpr int LOGGERSETWINDOW_PAGE_ALARM = 1;     // TabPage2
inline constexpr int LOGGERSETWINDOW_PAGE_SCHEDULE = 2;  // TabPage3

// TabPage1: clock, sleep mode, identifier
inline constexpr int TABPAGE1_IDENTIFIERFIELD = 2;
inline constexpr int TABPAGE1_IDENTIFIERGROUPTITLE = 3;
inline constexpr int TABPAGE1_IDENTIFIERCANCELBUTTON = 4;
inline constexpr int TABPAGE1_IDENTIFIEROKBUTTON = 5;
inline constexpr int TABPAGE1_CLOCKTIMEFIELD = 6;
inline constexpr int TABPAGE1_IDENTIFIERHINT = 7;
inline constexpr int TABPAGE1_CLOCKDATEFIELD = 8;
inline constexpr int TABPAGE1_CLOCKGROUPTITLE = 11;
inline constexpr int TABPAGE1_CLOCKCANCELBUTTON = 12;
inline constexpr int TABPAGE1_CLOCKOKBUTTON = 13;
inline constexpr int TABPAGE1_SLEEPSWITCH = 14;
inline constexpr int TABPAGE1_SLEEPGROUPTITLE = 15;
inline constexpr int TABPAGE1_SLEEPOKBUTTON = 16;

// TabPage2: alarms and data selection
inline constexpr int TABPAGE2_SELECTGROUPTITLE = 2;
inline constexpr int TABPAGE2_ALARMGROUPTITLE = 3;
inline constexpr int TABPAGE2_ALARMLIMITFIELD1 = 5;
inline constexpr int TABPAGE2_ALARMLIMITFIELD2 = 7;
inline constexpr int TABPAGE2_ALARMLIMITFIELD3 = 8;
inline constexpr int TABPAGE2_ALARMLIMITFIELD4 = 9;
inline constexpr int TABPAGE2_ALARMCHECK3 = 10;
inline constexpr int TABPAGE2_ALARMCHECK1 = 11;
inline constexpr int TABPAGE2_ALARMCHECK2 = 12;
inline constexpr int TABPAGE2_ALARMCHECK4 = 13;
inline constexpr int TABPAGE2_SELECTCHECK5 = 14;
inline constexpr int TABPAGE2_SELECTCHECK4 = 15;
inline constexpr int TABPAGE2_SELECTCHECK3 = 16;
inline constexpr int TABPAGE2_SELECTCHECK2 = 17;
inline constexpr int TABPAGE2_SELECTCHECK1 = 18;
inline constexpr int TABPAGE2_SELECTCHECK6 = 19;
inline constexpr int TABPAGE2_UNITCHOICERING = 20;

// TabPage3: sampling, start and stop
inline constexpr int TABPAGE3_SAMPLEPOINTSFIELD = 2;
inline constexpr int TABPAGE3_INTERVALHOURS = 3;
inline constexpr int TABPAGE3_INTERVALMINUTES = 4;
inline constexpr int TABPAGE3_INTERVALSECONDS = 5;
inline constexpr int TABPAGE3_STOPTIMEFIELD = 6;
inline constexpr int TABPAGE3_STARTTIMEFIELD = 7;
inline constexpr int TABPAGE3_UNITRING = 8;
inline constexpr int TABPAGE3_SCHEDULEGROUPTITLE = 9;
inline constexpr int TABPAGE3_STOPDATEFIELD = 10;
inline constexpr int TABPAGE3_STARTDATEFIELD = 11;
inline constexpr int TABPAGE3_SCHEDULECANCELBUTTON = 12;
inline constexpr int TABPAGE3_STARTMODERING = 13;
inline constexpr int TABPAGE3_SCHEDULEOKBUTTON = 14;

// ---- CommSetWindow ------------------------------------------------------------------------
inline constexpr int COMMSETWINDOW_STOPBITSSELECTOR = 2;
inline constexpr int COMMSETWINDOW_PARITYSELECTOR = 3;
inline constexpr int COMMSETWINDOW_DATABITSSELECTOR = 4;
inline constexpr int COMMSETWINDOW_PORTSELECTOR = 5;
inline constexpr int COMMSETWINDOW_BAUDSELECTOR = 6;
inline constexpr int COMMSETWINDOW_COMMGROUPTITLE = 8;
inline constexpr int COMMSETWINDOW_COMMOKBUTTON = 9;
inline constexpr int COMMSETWINDOW_COMMCANCELBUTTON = 10;

// ---- YAxisWindow --------------------------------------------------------------------------
inline constexpr int YAXISWINDOW_LEFTYAUTO = 2;
inline constexpr int YAXISWINDOW_LEFTYMAX = 3;
inline constexpr int YAXISWINDOW_LEFTYMIN = 4;
inline constexpr int YAXISWINDOW_RIGHTYAUTO = 5;
inline constexpr int YAXISWINDOW_RIGHTYMAX = 6;
inline constexpr int YAXISWINDOW_RIGHTYMIN = 7;
inline constexpr int YAXISWINDOW_OKBUTTON = 8;
inline constexpr int YAXISWINDOW_CANCELBUTTON = 9;

// ---- TableWindow --------------------------------------------------------------------------
inline constexpr int TABLEWINDOW_DATATABLE = 2;
inline constexpr int TABLEWINDOW_EXITBUTTON = 3;
inline constexpr int TABLEWINDOW_PRINTBUTTON = 4;
inline constexpr int TABLEWINDOW_COLUMNS = 9;  // index, date, time, six series
