// The headless commands' help texts: the overview, one text per command (the commands that name
// a port share the lines of --port, --timeout and --settings) and the version.
#include "batch/Batch.h"

namespace {

// Returns the usage texts of vrx as strings and prints nothing itself. A topic name goes into
// batchHelpText, which either copies one complete raw literal or joins a head, the common port
// options and a tail; an empty topic gives the overview text below, and an unknown one gives an
// empty string. The literals are constants private to this file, so calls share no changeable
// state and may come in any order. The texts refer to one another: several send the reader to the
// exit status table of 'vrx help download' or to 'vrx help archive', so a changed number or topic
// name has to be followed through the others.
constexpr const char *kOverview = R"(Usage: vrx [COMMAND [OPTION]...]

Without arguments vrx opens its window; it also takes Qt's own options (-style, -platform)
and a data file to open (vrx FILE.csv). Any other word or option is refused with this text
(exit status 2), and without a display (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM) the window
is not started (exit status 1). With a command it runs without a window, so that scripts and
scheduled jobs can read loggers on machines without a screen. It goes the same way as the
window: the same start-up and settings, the same conversation with the logger and the same
data file writer.

Commands:
  info       identify the logger and print its model and logging status
  download   download the logger's stored records into a data file
  monitor    watch the logger's present readings, one line each, and save them
  setup      program the logger's schedule, alarms, identifier, sleep mode and clock
  report     turn a data file into the PDF report the window's report command writes
  ports      list the serial ports as COM numbers, who may open them and who holds them
  stats      print the statistics of a data file's series
  verify     check a PDF report's signature, and that a data file holds its records
  archive    add data files to the archive of downloads; make a server's schema, send the queue
  history    list the archived downloads and loggers, export a download, find excursions
  collect    download every logger plugged in, several at once, and save and archive each
  help       print the help of a command

Options:
  -h, --help     print this help and exit
  -V, --version  print the version and exit

Run 'vrx help COMMAND' for the options of a command.
)";

// This block sits in the middle of an option list. It starts directly with an option line and ends
// with a newline, so the head before it must end with a newline too, and the tail after it must
// bring its own blank line. Descriptions start after 21 characters ("  --port PORT" is 13, plus 8
// blanks), the column the four heads also use. A head must not list --port, --timeout, --settings
// or -h again under its options, or the joined text would show them twice. Values in square
// brackets, such as [300], are defaults.
constexpr const char *kPortHelp =
    R"(  --port PORT        the logger's serial port: a device path (/dev/ttyUSB0, a symbolic link,
                     a pseudo-terminal) or COMn (1 ... 30), which resolves as in the window:
                     the [Ports] section of local.ini, else the n-th USB serial device;
                     tcp://HOST:PORT reaches a logger behind a serial device server (raw TCP)
  --timeout SECONDS  give up when the command has not finished after this many seconds
                     [300]
  --settings DIR     use DIR as the program directory (local.ini, the language file) instead
                     of the window's ($VRX_HOME, the program's folder, ~/.local/share/varnex)
  -h, --help         print this help and exit
)";

// A complete text that is returned as it stands, so it carries its own --settings and -h lines; a
// change to their wording in kPortHelp does not reach it. In a raw literal, a closing parenthesis
// directly followed by a double quote ends the string: ("temperature") is fine because the quote
// comes first, but a quoted phrase that ends in a parenthesis would cut the text off and leave the
// rest to be parsed as code. Limits are described in order of application, [Limits] first and then
// --high and --low, which is the same order kStatsHelp states.
constexpr const char *kReportHelp =
    R"(Usage: vrx report --input FILE.csv --output REPORT.pdf [--summary] [--high SERIES=VALUE]...
                  [--low SERIES=VALUE]... [--sign KEY.p12 [--reason TEXT] [--signer-name NAME]
                  [--password-file FILE]] [--quiet] [--settings DIR]

Reads the data file FILE.csv as the window's Open command does and writes the PDF report that
the window's report command writes for that record set: the logo, the title and the address
line of the settings, the summary (identifier, first and last record, interval, record count),
every record in a table of 53 rows a page, and page numbers. No viewer is opened. The report is
written to a temporary file next to REPORT.pdf and renamed into place, so a failure leaves no
partial report and an existing file as it was.

Every report carries the records' fingerprint (SHA-256 of the records and their identity; see
'vrx help verify') in its document information (Keywords), with the title, the subject, the
logger's identifier as author, the creator and the creation date.

With --summary (or [Report] Summary = 1 in local.ini) the table is followed by a summary page
per series (count, minimum and maximum with their times, mean, standard deviation, the mean
kinetic temperature of temperature series with its activation energy, the time above and below
the series' limits and the number of excursions, the fingerprint), the excursion table (series,
limit, start, end or "open at" the last record, duration, peak) and the graph of the records
with their limits; every page's footer then shows the fingerprint's first 16 hex digits. A gap
(-49.0) splits no excursion and counts no time. The limits are those of [Limits] in local.ini
("Temperature = 2..8", "Humidity = ..65", in the unit of the file), then those of --high and
--low.

Options:
  -i, --input FILE     the data file to read
  --date-format ORDER  the data file's dates are M-D-Y, D-M-Y or Y-M-D (when they fit more
                       than one order; else the settings' Date Format, or the one order that fits)
  -o, --output FILE    the PDF report to write
  --summary            add the summary pages
  --high SERIES=VALUE  a high limit for a series, named by its column title (letter case
                       ignored), its column number from 1, its key ("temperature") or its
                       title in another language file; may be given for several series
  --low SERIES=VALUE   a low limit, likewise
  --sign KEY.p12       sign the report with the key and certificate of this PKCS#12 file
  --reason TEXT        the meaning of the signature ("Released for shipment")
  --signer-name NAME   the signer's name in the signature (default: the certificate's name)
  --password-file FILE the key's password on the first line of FILE
  -q, --quiet          no progress on standard error
  --settings DIR       use DIR as the program directory (local.ini with the [Report] address
                       line and [Limits], the language file, the logo pdf_Company_Logo.png)
                       instead of the window's ($VRX_HOME, the program's folder,
                       ~/.local/share/varnex)
  -h, --help           print this help and exit

With --sign KEY.p12 the report is signed: a PAdES signature (CMS detached, SHA-256, with the
signing-certificate attribute and the certificate with its chain) added to the finished report
as an incremental update, and a visible block with the signer, the meaning and the time on the
first summary page (or under the table of the last page; on a page of its own when that one is
full). Any PDF reader that checks signatures shows it ('pdfsig REPORT.pdf'); 'vrx verify
--report REPORT.pdf' checks it too. The key's password comes from --password-file, else from
the environment variable VRX_SIGN_PASSWORD, else it is asked on the terminal without echo; it is
never taken from the command line, and the key is never written anywhere. A wrong password, a
certificate that expired or is not yet valid or is not for signatures, or a file with a key but
no certificate ends the command before anything is written.

Exit status: 0 the report was written, 2 bad command line (also an output that is the input
file, a limit for a series the file does not hold, --reason, --signer-name or --password-file
without --sign, or a key that needs a password with none given and no terminal to ask on), 8
the report cannot be written (the reason follows on standard error; also an existing output
that is no regular file), 10 the input cannot be read, is no regular file, is larger than 64 MB,
is not a data file, or its dates fit no date order; also the signing key cannot be read, is no
PKCS#12 file, its password is wrong or its certificate cannot sign.
)";

// The fingerprint described here is the one kReportHelp says each report carries in Keywords, so
// the two descriptions must change together. Two statuses are kept apart for scripts: 10 means a
// file could not be read or was of the wrong kind, 11 means the check was made and did not hold,
// or there was no fingerprint to compare. An unsigned report without --input is a command line
// error (2), since neither a signature nor records are there to check. With both a signature and
// --input, status 0 requires both checks to hold.
constexpr const char *kVerifyHelp =
    R"(Usage: vrx verify --report REPORT.pdf [--input FILE.csv] [--ca CA.pem] [--quiet]
                  [--settings DIR]

Checks a PDF report: its signature when it is signed, and with --input that the data file
FILE.csv holds exactly the records it was made of.

A signed report (vrx report --sign) is checked as a PDF reader checks it: the signed byte range
must be the whole file but the signature itself (an update appended after signing is reported),
the digest of those bytes must be the signature's, and the CMS signature must hold with the
certificate it carries. The certificate must chain to the system's trust store, or to the
company CA's certificates in CA.pem. The result goes to standard output as "key: value" lines:
signature (valid or invalid), signer, reason, time, certificate, issuer and trusted (yes, or no
with the reason). An unsigned report needs --input.

Records: the report keeps the records' fingerprint in its document information (Keywords); the
data file is read as the window's Open command reads it and its fingerprint computed the same
way. When they are equal the fingerprint and FILE.csv are printed on standard output.

The fingerprint is the SHA-256 of a canonical text of the records: the identity (model number,
identifier, unit system, record count), then one line per record with its time as
YYYY-MM-DDTHH:MM:SS and its values as the data file's row writes them. It depends on neither
the date format, the locale nor the time zone; any changed value, time or identity, and any row
added, removed or moved changes it.

Options:
  -r, --report FILE  the PDF report (written by this program) to check
  -i, --input FILE   the data file to check against it
  --date-format ORDER  its dates are M-D-Y, D-M-Y or Y-M-D
  --ca FILE          PEM certificates of a CA trusted besides the system's
  -q, --quiet        no message on standard error when the records match
  --settings DIR     use DIR as the program directory (local.ini, the language file)
                     instead of the window's ($VRX_HOME, the program's folder,
                     ~/.local/share/varnex)
  -h, --help         print this help and exit

Exit status: 0 the signature is valid and trusted (a signed report) and the data file holds the
report's records (with --input), 2 bad command line (also an unsigned report without --input),
10 the report, the data file or the CA file cannot be read (or is no PDF, no data file, no
regular file, or a report larger than 256 MB), 11 the signature is not valid or its certificate
not trusted, the records are not the report's, or the report carries no fingerprint (the reason
follows on standard error).
)";

// The command lists ports instead of taking one, so it has no --port or --timeout and cannot use
// kPortHelp; --settings and -h are written out here. The text lines and the JSON keys differ in
// spelling: "by-id" and "held by" become by_id and held_by, and the single usb line is split into
// vendor_id, product_id and serial. Facts that are not known are null in the JSON, so a reader can
// rely on the key being there. An empty list also ends with 0, so a script has to look at the
// output to learn whether a port was found.
constexpr const char *kPortsHelp =
    R"(Usage: vrx ports [--json] [--probe] [--settings DIR]

Lists every candidate port as the program numbers them: the COM numbers the [Ports] section of
local.ini maps first, then the USB serial devices in their stable order (/dev/serial/by-id,
then /dev/ttyUSB*, then /dev/ttyACM*). For each port, one block of "key: value" lines:
  COMn         the device path, and "[Ports]" or "USB order" for where the number comes from
  device       the device the path resolves to
  by-id        its stable /dev/serial/by-id name, when it has one
  usb          the USB vendor and product id and the serial number, where udev knows them
  access       yes, or no with the reason and what to do about it
  held by      the processes that have the port open (those we can see), or none
  advice       what keeps the program off the port (a process holding it, ModemManager)
  logger       with --probe: the model and identifier of the logger that answers there, or
               why none does
The probe sends the identify command only, as every command does first; a port whose logger
sends nothing for 5 seconds has no logger. Nothing is changed on a logger.

Options:
  --json          print one JSON object {"ports": [...]} with the keys com, path, mapped,
                  device, by_id, vendor_id, product_id, serial, access, held_by (an array of
                  {"pid", "name"}), advice and, with --probe, logger ({"answered", "model",
                  "device_type", "identifier"} or {"answered": false, "reason"}); missing
                  facts are null
  --probe         ask each port which logger answers there
  --settings DIR  use DIR as the program directory (local.ini and its [Ports], the language
                  file) instead of the window's ($VRX_HOME, the program's folder,
                  ~/.local/share/varnex)
  -h, --help      print this help and exit

Exit status: 0 the list was printed (also when it is empty), 2 bad command line.
)";

// The time rule is easiest to see with numbers: for records 60 seconds apart with the values 7, 9,
// 9 and --high 8, the first 9 counts the 60 seconds to the next record and the last 9 counts the
// sample interval, so above is 120. The code -49.0 marks a gap and is left out of the count. ΔH/R
// contains a letter outside ASCII, so this literal depends on the source encoding being kept, and
// its byte length is greater than its number of characters.
constexpr const char *kStatsHelp =
    R"(Usage: vrx stats --input FILE.csv [--json] [--from TIME] [--to TIME]
                 [--high SERIES=VALUE]... [--low SERIES=VALUE]... [--quiet] [--settings DIR]

Reads the data file FILE.csv as the window's Open command does and prints, for each series in
the file's column order, what the window's statistics dialog shows:
  count    number of values (the no-value code -49.0 marks a gap and is not counted)
  min/max  the smallest and the largest value and the time of its first record
  mean     the mean, and stddev its sample standard deviation
  mkt      the mean kinetic temperature of a temperature series, in the series' unit, with the
           activation energy (ΔH/R in kelvin) of [Statistics] "Activation Energy" in local.ini
           [10000]
  above    seconds above the --high limit of the series; each value above it counts the time
           to the next record (the last record of the range: the sample interval)
  below    seconds below the --low limit, counted the same way
The unit of temperatures is the one the file's "Unit=" information text names (else the
settings' default unit).

Options:
  -i, --input FILE     the data file to read
  --date-format ORDER  the data file's dates are M-D-Y, D-M-Y or Y-M-D (when they fit more
                       than one order; else the settings' Date Format, or the one order that fits)
  --json               print one JSON object: {"records", "first", "last", "series": [{"name",
                       "unit", "count", "min", "max", "mean", "stddev", "mkt", "above",
                       "below"}, ...]}; numbers that do not apply are null
  --from TIME          only records at or after TIME (YYYY-MM-DD HH:MM:SS)
  --to TIME            only records at or before TIME
  --high SERIES=VALUE  a high limit for a series, named by its column title (letter case
                       ignored), its column number from 1, its key ("temperature") or its
                       title in another language file; may be given for several series
  --low SERIES=VALUE   a low limit, likewise
  -q, --quiet          no progress on standard error
  --settings DIR       use DIR as the program directory (local.ini, the language file)
                       instead of the window's ($VRX_HOME, the program's folder,
                       ~/.local/share/varnex)
  -h, --help           print this help and exit

The limits of [Limits] in local.ini ("Temperature = 2..8", "Humidity = ..65") apply first;
--high and --low replace them for the series they name.

Exit status: 0 the statistics were printed, 2 bad command line (also a limit for a series the
file does not hold), 10 the input cannot be read or is not a data file.
)";

// First part of the info text. It stops inside the option list, right after --json, because
// kPortHelp continues that list; a closing blank line here would split the options in two. The box
// numbers printed by info are the arguments of 'vrx setup --select' and '--alarm', so kSetupHead
// relies on this description. The selection is hexadecimal in the text lines but a plain number in
// the JSON: hexadecimal 1a, for example, is 26 there.
constexpr const char *kInfoHead =
    R"(Usage: vrx info --port PORT [--json] [--timeout SECONDS] [--settings DIR]

Identifies the logger on PORT, reads its logging status and prints one "key: value" a line:
  model        the model code the logger reports
  device_type  the model number (1 ... 38) the program takes it for
  identifier   the logger's identifier
  version      its firmware version text
  unit         unit character of its records (C or M metric, F or I imperial)
  points       number of values it holds
  interval     seconds between two records
  start        time of the first record, YYYY-MM-DD HH:MM:SS of the logger's clock
  selection    channels and derived quantities it logs, a bit set in hexadecimal
Then what the boxes of the logger settings mean for this model, one line each:
  select N     what selection box N logs, marked fixed when it is always logged
  alarm N      what alarm box N watches
These are the numbers 'vrx setup --select' and 'vrx setup --alarm' take.

Options:
  --json             print one JSON object with the same keys instead (selection as a
                     number; "select" and "alarm" as arrays of {"box", "label"} objects,
                     "select" with "fixed")
)";

// The literal opens with a line break on purpose: a raw string keeps it, and it becomes the blank
// line between the last option of kPortHelp and the exit status. Codes 6, 8 and 9 are not named
// because info downloads no records, writes no data file and sends no settings to compare. The
// meanings are not repeated here, so renumbering the table in kDownloadTail also means editing
// this list.
constexpr const char *kInfoTail = R"(
Exit status: 0 when the status was printed; otherwise 2, 3, 4, 5 or 7 as listed in
'vrx help download', with a one-line reason on standard error.
)";

// The temporary file is described as lying in FILE's own folder, and that matters: a rename
// replaces its target in one step only within one file system, so a temporary file elsewhere could
// not give the promise that an existing FILE is replaced only by a complete one. The 5 seconds of
// silence are separate from --timeout, which limits the whole command; silence leads to status 4
// or 6, a used-up time limit to 5. The option list stays open at the end for kPortHelp to
// continue.
constexpr const char *kDownloadHead =
    R"(Usage: vrx download --port PORT --output FILE [--timeout SECONDS] [--settings DIR]
                    [--quiet]

Identifies the logger on PORT, reads its logging status, downloads every record it holds and
writes them to FILE in the data file format of the window's save command (a .csv file). The
file is written under a temporary name in FILE's folder and renamed when complete, so an
existing FILE is replaced only by a complete new one. Progress (records and percentage) goes
to standard error.

A logger that sends nothing for 5 seconds while an answer is due counts as silent.

Options:
  -o, --output FILE  the data file to write
  -q, --quiet        no progress and no summary on standard error
)";

// This is the table other texts point to: the info, monitor and setup tails name 'vrx help
// download' for the meaning of their codes. That is why it also holds entries download itself does
// not return, such as 9 for setup and 11 for verify. The values 130 and 143 follow the shell's
// custom of 128 plus the signal number, with SIGINT being 2 and SIGTERM 15. The result of
// archiving is kept out of the status, so a script that needs to know about it has to read the
// "archive:" line on standard error.
constexpr const char *kDownloadTail = R"(
Exit status:
  0  the file was written
  1  the program could not start
  2  bad command line
  3  the port cannot be opened (no such device, no permission, COMn not mapped)
  4  no answer from the logger
  5  the time limit of --timeout ran out while the logger was still sending
  6  the logger sent fewer values than it announced, then nothing more
  7  the connection to the logger was lost (hang-up: logger or adapter unplugged)
  8  the output file cannot be written (missing folder, no permission, disk full)
  9  vrx setup: the logger reports other settings than those sent
  10 vrx report, stats, verify: an input file cannot be read or is of the wrong kind
  11 vrx verify: the data file's records are not those of the report
  130, 143  vrx download: interrupted by Ctrl-C (SIGINT) or SIGTERM; the logger was sent the
     stop command
Every failure prints a one-line reason on standard error; a failed download leaves no new file
and an existing FILE as it was. FILE may be a symbolic link (its target is written); an existing
FILE that is no regular file (a directory, device, FIFO or socket) is refused.

Every download, complete or interrupted, is also kept in the archive (see 'vrx help archive'):
after the file is written (or could not be), one "archive: ..." line on standard error says
what was added. An archive that cannot be written (locked, disk full, no permission) is named
there too; it never changes the exit status.
)";

// The three usage lines are three separate jobs: adding files, creating or migrating the tables,
// and sending what waits. Readings are counted per series, not per record, which the result line
// shows. A file of 100 records with two series and no gaps has 200 readings; if 40 of its records
// are archived already, 80 readings are known and the line says 120 new. The UTC offset is taken
// once, from the first record, and applied to the whole download, which keeps the spacing of its
// records even across a clock change.
constexpr const char *kArchiveHelp =
    R"(Usage: vrx archive --input FILE.csv [FILE.csv]... [--database DB] [--quiet] [--settings DIR]
       vrx archive --init [--database DB]
       vrx archive --sync [--database DB] [--quiet]

Adds data files to the archive, each read as the window's Open command reads it and kept with
the identity it names (model, identifier, unit system). Each reading is kept once per logger,
series and time: a file that overlaps what is archived adds only its new readings, and the
same records twice add nothing (and say so). One line per file on standard output:
  FILE: download N: R records, V readings (W new)
  FILE: the same records are already archived as download N: nothing added

The archive is the database [Archive] "Database" of local.ini names:
  (empty)                 archive.db in the program directory (SQLite)
  sqlite:PATH             another SQLite file
  postgresql://USER@HOST/DB, service=NAME or another libpq connection string
                          a PostgreSQL server many PCs share
[Archive] "Enabled = 0" stops vrx download, collect and monitor and the window from archiving
(vrx archive always adds what it is given). Times are kept in UTC with the offset of the PC's zone the logger's
clock was read in (that of the first record), so a series across a daylight-saving change
neither loses nor doubles an hour.

With a PostgreSQL server, every download goes into this PC's archive.db first and on to the
server at once; what cannot reach it (the server down, the network gone) waits in archive.db
and is sent, oldest first and each once, by the next download that reaches the server or by
--sync. Passwords come from ~/.pgpass or the libpq service file (~/.pg_service.conf), never
from local.ini or the command line: a connection string that holds one is refused.

Options:
  -i, --input FILE   a data file to add; more files may follow (FILE.csv b.csv ...) or
                     --input may be given again
  --init             create the archive's tables, or migrate them to this program's version
                     (on a server: run it as the schema's owner, see docs/archive.md)
  --sync             send the downloads waiting in this PC's archive.db to the server
                     (SIGINT or SIGTERM end it at once; what was not sent still waits)
  --database DB      another archive than local.ini's (as "Database" above)
  -q, --quiet        no progress on standard error
  --settings DIR     use DIR as the program directory (local.ini and its [Archive], the
                     language file) instead of the window's ($VRX_HOME, the program's folder,
                     ~/.local/share/varnex)
  -h, --help         print this help and exit

Exit status: 0 every file was added (or was already there) and everything was sent, 2 bad
command line, 8 the archive cannot be opened or written or the server cannot be reached (what
was not sent waits), 10 a file cannot be read or is not a data file (the others are still
added).
)";

// Scripts are likely to build on two things here, the file names and the event lines, so both are
// spelled out exactly. In names, characters outside the listed set become '_': a logger called
// "Lab 3/A" gives the folder Lab_3_A, so an identifier cannot add a folder level of its own. With
// --once several loggers may fail in different ways but there is one status, hence the fixed
// precedence: a lost line (7) wins over missing values (6), which wins over a file that could not
// be written (8). A port without a logger is reported but leaves the status alone.
constexpr const char *kCollectHelp =
    R"(Usage: vrx collect [--ports LIST] [--output-dir DIR] [--report] [--once] [--json]
                   [--quiet] [--settings DIR]

Reads every logger plugged in without a person: the serial ports are watched as the window
watches them (udev's tty events, else a look once a second), and on each port where a logger
answers it is identified, asked its status and its records downloaded as the start button
downloads them, each logger on a link of its own, several at once. Each download is saved as
the window's save command writes it (the file 'vrx download' writes) to
  DIR/IDENTIFIER/IDENTIFIER_YYYYMMDD-HHMMSS.csv
(the logger's identifier, any character but letters, digits, '-', '_' and '.' made '_'; the
time of its first record) and kept in the archive (see 'vrx help archive'). Records the archive
already holds (the same content) are not saved again. A logger unplugged or silent before all
its values arrived: what arrived is saved as ..._YYYYMMDD-HHMMSS-partial.csv and archived as
interrupted. No data file is overwritten: a name already taken gets -2, -3, ... (a second
cut-short download of the same logger and first record: ...-partial-2.csv). A port is read once each time a device appears on it; unplugging it ends that.

One line per event on standard output, PORT: EVENT MODEL IDENTIFIER: DETAIL, the events being
  found, downloading (the percentage, at most once a second per logger), saved, archived,
  already collected, interrupted (how many of how many values), report, empty (the logger
  holds no records), not archived (the archive failed; the file is saved), failed (with what
  keeps the program off the port: its group, the program holding it), removed.
With --json each event is one JSON object a line with port, logger, model, event, path and
values (null where none), and announced, percent, download and text where they apply. A text
that is one of the window's messages (empty: no records arrived; failed: no logger answers) is
the language file's; the others are English.

Ports already in use - by the window, or another vrx - are refused by their exclusive lock and
reported as failed with the holder's name. Without --once the collector runs until SIGINT or
SIGTERM; downloads under way then are stopped, saved as partial and archived as interrupted.
As a service: 'systemctl --user enable --now varnex-collect' (see the manual page).

Options:
  --ports LIST       the ports to watch, separated by commas: COMn (1 ... 30, resolving as in
                     the window) or device paths [every candidate port of 'vrx ports']
  --output-dir DIR   where the data files go [SaveFile/ of the program directory]
  --report           the PDF report beside each data file (as 'vrx report' writes it)
  --once             collect what is plugged in now and exit
  --json             the events as JSON objects, one a line
  -q, --quiet        no messages on standard error (the events still go to standard output)
  --settings DIR     use DIR as the program directory (local.ini, its [Archive], the language
                     file) instead of the window's ($VRX_HOME, the program's folder,
                     ~/.local/share/varnex)
  -h, --help         print this help and exit

Exit status: without --once 0 when it was told to end. With --once: 0 every logger was saved
(or already collected, or held nothing); 7 a line was lost during a download, else 6 a logger
sent fewer values than it announced, else 8 a data file could not be written; 3 no port could
be opened (none present, or every one refused); 130 or 143 interrupted by SIGINT or SIGTERM.
A port where no logger answers is reported (failed) but changes no status.
)";

// The four subcommands share one text, so option lines name the subcommands they belong to. An
// excursion is measured differently from the times in 'vrx stats'. With readings 7, 9, 10, 6 taken
// 60 seconds apart and a high limit of 8, the run is 9 and 10: the time between its first and last
// reading is 60 seconds, the peak is 10 and the number of readings 2, whereas stats counts each
// value up to the next record and gives 120. A run of a single reading therefore has a length of
// zero here.
constexpr const char *kHistoryHelp =
    R"(Usage: vrx history list [--logger ID] [--from TIME] [--to TIME] [--json] [--database DB]
       vrx history export --download N --output FILE.csv [--database DB]
       vrx history loggers [--json] [--database DB]
       vrx history excursions --series NAME (--high V | --low V) [--logger ID] [--from TIME]
                              [--to TIME] [--json] [--database DB]

Shows what the archive (see 'vrx help archive') holds; with a PostgreSQL server, the server's.
  list        the downloads, oldest first: number, logger, model, first and last record (the
              logger's clock with its UTC offset), records and where they came from; --logger
              keeps one logger's, --from and --to (YYYY-MM-DD HH:MM:SS, the PC's local time)
              those whose records reach into the range
  export      download N written as the data file the window's save writes for its records:
              byte for byte the file of that download but the date of saving
  loggers     each logger: model, firmware, number of downloads, last download and the whole
              days since it
  excursions  per logger, each run of readings of a series above --high V (or below --low V):
              its first and last reading beyond the limit, the time between them, the peak
              (highest or lowest value) and the number of readings; NAME is a column title
              such as Temp(oC), or the title without its unit: Temp

Options:
  --logger ID         list, excursions: the logger's identifier
  --from TIME         list, excursions: records at or after TIME
  --to TIME           list, excursions: records at or before TIME
  --download N        export: the download's number (as list shows it)
  -o, --output FILE   export: the data file to write
  --series NAME       excursions: the series, by its key ("temperature") or a column title
                      in any language file, with or without its unit
  --high V, --low V   excursions: the limit, in the series' unit
  --json              list, loggers, excursions: one JSON object {"downloads": [...]},
                      {"loggers": [...]} or {"excursions": [...]}
  --database DB       another archive than local.ini's (see vrx help archive)
  -q, --quiet         no progress on standard error
  --settings DIR      use DIR as the program directory instead of the window's
  -h, --help          print this help and exit

Exit status: 0 done, 2 bad command line, 8 the export cannot be written, 10 the archive cannot
be opened or read (missing, damaged, of another schema version) or holds no such download.
)";

// Two separate limits are described: --timeout ends when monitoring has started, and from then on
// silence is judged by the interval. At 60 seconds between readings a logger counts as silent
// after 2 x 60 + 5 = 125 seconds. In the influx example the time is in nanoseconds, that is
// 1767225600 seconds followed by nine zeros. The backslash in '\' is a single character in the
// output because raw strings process no escapes; in an ordinary literal it would have to be
// doubled. The note about reprogramming belongs in this text because the logger's own schedule is
// replaced unless --restore is given.
constexpr const char *kMonitorHead =
    R"(Usage: vrx monitor --port PORT [--interval SECONDS] [--unit metric|imperial] [--count N]
                   [--format csv|jsonl|influx] [--output FILE] [--restore] [--quiet]
                   [--timeout SECONDS] [--settings DIR]

Identifies the logger on PORT, reads its status and starts real-time monitoring as the logger
settings dialog does with start mode 2: the setup command carries the interval and unit, the
model's largest number of points and every channel of the model (no derived quantities); no
alarm command is sent. Each reading is printed on standard output as it arrives:
  YYYY-MM-DD HH:MM:SS,value,value,...
the PC's clock at reception, then the channel values with the decimals of the data file.
--format jsonl prints one JSON object a line instead:
  {"time": "YYYY-MM-DD HH:MM:SS", "logger": ID, "model": M, "values": {"Temperature": 21.5, ...}}
and --format influx InfluxDB line protocol, for Telegraf's execd input and the like:
  varnex,logger=ID,model=M Temperature=21.5,Humidity=55.1 1767225600000000000
(measurement varnex, tags logger and model, one field per series named by its data file column,
the time in nanoseconds since 1970 UTC; blanks, commas and equals signs escaped with '\').
Monitoring stops after --count readings, when the logger has sent all the points it was set up
for, on Ctrl-C (SIGINT) or SIGTERM - each time the stop command goes to the logger as the start
button sends it - or when the line is lost. With --output the readings are saved as the
window's save command writes them after monitoring, also after Ctrl-C or a lost line.
The time limit of --timeout applies until monitoring has started; a logger that then sends no
reading for twice the interval and 5 seconds more counts as silent (exit status 6, the
readings received saved). At its end the run is kept in the archive (see 'vrx help archive'),
complete when monitoring ended as asked, interrupted when the line was lost or the logger went
silent; one "archive: ..." line on standard error says what was added.

Monitoring reprograms the logger (the interval, the points, the real-time start), and the
logger keeps that schedule after the run: the next download finds the readings of monitoring,
not its own records. A note on standard error says so before monitoring starts. With --restore
the schedule the logger reported before (interval, unit and selection, starting at once, with
the model's whole memory as its points: the status tells only the values held) is sent back
after the run with the setup command 'vrx setup' sends, and read back; a logger that then
reports another schedule ends with exit status 9 naming each field.

Options:
  --interval SECONDS seconds between readings, 1 ... 86399 [the logger's present interval]
  --unit UNIT        metric or imperial [the logger's present unit]
  --count N          stop after N readings [at the logger's end, 32,000 values at most]
  --format FORMAT    csv, jsonl or influx: how each reading is printed [csv]
  -o, --output FILE  save the readings to this data file
  --restore          put the logger's schedule back after the run
  -q, --quiet        no note, no progress and no summary on standard error
)";

// Begins with a line break for the blank line after kPortHelp's last option. Just the cases where
// monitor gives a code its own meaning are written out; the rest is left to the download table.
// Ending by Ctrl-C or SIGTERM counts as success (0) here, because it is a normal way to stop
// monitoring, whereas the same signals end a download with 130 or 143. With --restore, 9 has the
// sense it has for setup: the read-back differs from what was sent.
constexpr const char *kMonitorTail = R"(
Exit status: as 'vrx help download' lists them; 0 when monitoring ended by --count, by the
logger's end or by Ctrl-C/SIGTERM (and the file, if any, was written); 7 when the line was lost
(the readings received are still saved; with --restore the schedule is not put back); 9 when
the logger does not report the schedule put back with --restore.
)";

// The interval range comes from the H:M:S form: 24 hours, 59 minutes and 59 seconds are 86400 +
// 3540 + 59 = 89999 seconds, the upper bound given for plain SECONDS. Points count values, not
// records, so 32000 points with two logged channels are 16000 records. The --unit-choice codes are
// hexadecimal with or without 0x: 100 means 256, and each listed code is one bit, twice the one
// before it. Like the other heads it breaks off inside the option list, here after -q, for
// kPortHelp to go on.
constexpr const char *kSetupHead =
    R"(Usage: vrx setup --port PORT [--interval TIME] [--points N]
                 [--start-mode 1|3|5 | --start-at TIME [--stop-at TIME]]
                 [--unit metric|imperial] [--select LIST] [--unit-choice HEX]
                 [--alarm N=VALUE]... [--no-alarms] [--id TEXT] [--sleep on|off]
                 [--clock now|TIME] [--quiet] [--timeout SECONDS] [--settings DIR]

Programs the logger on PORT as the logger settings dialog does. It identifies the logger and
reads its status as 'vrx info' does, takes the options as the dialog's entries and accepts them
as the dialog's OK buttons do; the commands go to the logger in the program's order: identifier
and sleep mode, clock, schedule, alarms - each only when one of its options is given. Then it
reads the logger back and prints what the logger now reports (the status lines of 'vrx info').

What is not given keeps the value the dialog opens with: the logger's present interval, unit,
selection and identifier, the model's largest number of points, start mode 1, sleep mode off,
and the alarm limits the dialog shows. TIME is 'YYYY-MM-DD HH:MM:SS' or YYYY-MM-DDTHH:MM:SS
whatever the date format setting; the logger's clock takes the years 2010 ... 2050.

Schedule (the setup command):
  --interval TIME    time between records: SECONDS (0 ... 89999) or H:M:S (hours 0 ... 24,
                     minutes and seconds 0 ... 59)
  --points N         values to log, all logged channels together: 1 ... the model's maximum
                     [the maximum, 32000 or 16000]
  --start-mode MODE  1, 3 or 5: the logger's start modes, passed on as they are [1]
  --start-at TIME    start logging at this date and time of the logger's clock
  --stop-at TIME     with --start-at: stop at this date and time; the points follow from the
                     interval and the channels logged as in the dialog (a stop that is not
                     after the start, or an interval of 0, leaves the points as they are)
  --unit UNIT        metric or imperial
  --select LIST      the selection boxes to tick by number, comma-separated (1,2,3); fixed
                     boxes are always ticked, derived quantities need both channels they come
                     from. 'vrx info' lists the model's boxes and what each logs [the boxes
                     that give what the logger logs now]
  --unit-choice HEX  the air velocity model only, with box 3: the unit of channel 3, 100 m/s,
                     200 km/h, 400 mph, 800 ft/min, 1000 Beaufort, 2000 knots (0x optional)
                     [the logger's present unit]
Alarms (the alarm command):
  --alarm N=VALUE    tick alarm box N (1 ... 4) with the limit VALUE; repeat for more boxes.
                     The boxes not named are unticked and keep the limits the dialog shows.
                     'vrx info' lists the model's boxes; boxes 2 and 4 are the low limits of
                     boxes 1 and 3. Where the model has one switch for all its alarms, any
                     ticked box switches them all on.
  --no-alarms        untick every alarm box
Identifier and sleep mode (one command carries both):
  --id TEXT          the identifier: 1 to 20 printable ASCII characters, no blanks
  --sleep on|off     the sleep mode, for the models that have one
Clock (the clock command):
  --clock TIME       set the logger's clock: now (the PC's clock) or a date and time

Options:
  -q, --quiet        no progress on standard error
)";

// Separates two kinds of failure that a script must treat differently. A refused setting ends with
// 2 before anything is sent, so the logger is unchanged; 9 comes after sending, when the read-back
// differs, so the logger may already hold part of the new settings. Alarm limits and the clock
// cannot be compared because the logger does not report them, and a status of 0 therefore says
// nothing about those two. The leading line break again supplies the blank line after the port
// options.
constexpr const char *kSetupTail = R"(
A setting the model does not take (a box it does not show, an alarm it does not offer, too
many points, a date the clock cannot hold, a bad identifier) is refused with the text of the
dialog's message, or a reason, on standard error, and nothing is sent. Options the model cannot
take at all are each named on a line of their own: a start mode, selection box, alarm or sleep
mode it lacks, too many points, and a --select that leaves out a box of a model whose selection
is fixed (one that logs the same channels whatever is ticked takes no other choice).

Read back and compared: the identifier (with --id), the interval, the unit system and the
selection (with a schedule option) and the start time (with --start-at); the logger does not
report its alarm limits or its clock.

Exit status: 0 when the logger reports what was sent; 9 when it reports something else (one
line per field on standard error: "interval: sent 30, logger reports 60"); 2 for a bad command
line or a refused setting; otherwise 3, 4, 5 or 7 as listed in 'vrx help download'.
)";

}  // namespace

// Picks the text by exact comparison, letter case included: "info" is found, "Info" or "inf" is
// not. The names exclude one another, so the order of the tests does not affect the result. The
// caller gets a string of its own, and topic is not kept after the return. A new command needs a
// line here, an entry in kOverview and its name in the list of the "help" topic; nothing ties
// these three together at compile time.
std::string batchHelpText(std::string_view topic) {
    // An empty topic is a request for the overview, not an error. It has to be handled here
    // because the final return gives an empty string for names it does not know, and a caller
    // could not tell the two cases apart.
    if (topic.empty()) return kOverview;
    // The first part is turned into a std::string because two const char pointers cannot be added;
    // from there on each + appends. The order is fixed by the texts themselves: the head leaves
    // its option list open, kPortHelp finishes it with -h, and the tail starts with the blank line
    // before the exit status. Leaving out the middle part would lose --port, --timeout, --settings
    // and -h from the option list, although the usage line still names the first three.
    if (topic == "info") return std::string(kInfoHead) + kPortHelp + kInfoTail;
    // The tail used here is the full exit status table, so this result has to remain readable on
    // its own for those sent to it from the other topics.
    if (topic == "download") return std::string(kDownloadHead) + kPortHelp + kDownloadTail;
    // Joined like info. The head ends with monitor's own -q line, so the user sees the command's
    // options first and the common port options after them in one list.
    if (topic == "monitor") return std::string(kMonitorHead) + kPortHelp + kMonitorTail;
    // The same three-part form. The longer sections on schedule, alarms, identifier and clock
    // stand in the head, ahead of "Options:", so kPortHelp's lines land in the general option list
    // and not among the logger settings.
    if (topic == "setup") return std::string(kSetupHead) + kPortHelp + kSetupTail;
    // From here to "collect" the literals are complete, and the return simply copies the
    // characters into a std::string. These commands do not take the --port and --timeout pair, so
    // adding kPortHelp to one of them would offer options its usage line does not have.
    if (topic == "report") return kReportHelp;
    if (topic == "ports") return kPortsHelp;
    if (topic == "stats") return kStatsHelp;
    if (topic == "verify") return kVerifyHelp;
    if (topic == "archive") return kArchiveHelp;
    if (topic == "history") return kHistoryHelp;
    if (topic == "collect") return kCollectHelp;
    // An ordinary literal, not a raw one, so the line breaks are written as \n. The compiler joins
    // the three pieces without adding anything, which is why the blanks at the ends of the first
    // two are needed; without them "download," would run into "monitor". The list names the eleven
    // commands tested above and has to grow with them; "help" itself is left out.
    if (topic == "help")
        return "Usage: vrx help [COMMAND]\n\nPrints the help of COMMAND (info, download, "
               "monitor, setup, report, ports, stats, verify, archive, history, collect), or the "
               "overview.\n";
    // An unknown topic gives an empty string and no message. The known topics, the overview
    // included, all give text that is not empty, so a caller can use empty() to detect a wrong
    // name and word the error itself.
    return {};
}

// The leading std::string makes both + operators string appends, so VRX_VERSION_TEXT must be
// something that can be appended to one, such as a string literal; a bare number would not
// compile. The result is one line that already ends with a newline, like the help texts, so a
// caller that prints it need not add another.
std::string batchVersionText() { return std::string("vrx (Varnex) ") + VRX_VERSION_TEXT + "\n"; }
