// Pop-ups, file dialogs, printing and document viewing all go through the installed user;
// the scripted user answers in order and records what was asked.
#include "TestEnv.h"

#include "platform/Ui.h"
#include "platform/UiBuild.h"

#include <gtest/gtest-spi.h>

#include <QPrinter>

#include <cstdio>
#include <filesystem>
#include <fstream>

// Declared outside the unnamed namespace: inside it, the name would mean a function local to this
// file and would not link to the printer the platform uses.
QPrinter &vrxSharedPrinter();

namespace {

class UserTest : public vrxtest::UiTest {};

TEST_F(UserTest, PopupsAreAnsweredInOrderAndRecorded) {
    // Answers are queued in the order the questions will come. The message pop-up takes none, so
    // it can stand first without using up the yes.
    user().yes().no().reply("20-300");
    MessagePopup("Version", "  Varnex V3.4");
    EXPECT_EQ(ConfirmPopup("Warning", "Leave without saving?"), 1);
    EXPECT_EQ(ConfirmPopup("Warning", "Really?"), 0);
    // Room for 20 characters and the terminator.
    char reply[21];
    EXPECT_EQ(PromptPopup("Print", "Rows (1-250):", reply, sizeof reply), 1);
    EXPECT_STREQ(reply, "20-300");

    // One message, two confirmations and one prompt: pop-ups that need no answer are recorded too.
    ASSERT_EQ(user().popups.size(), 4u);
    EXPECT_EQ(user().popups[0].kind, "message");
    EXPECT_EQ(user().popups[0].title, "Version");
    EXPECT_EQ(user().popups[0].text, "  Varnex V3.4");
    EXPECT_EQ(user().count("confirm"), 2u);
    EXPECT_TRUE(user().saw("Rows (1-250)"));
    EXPECT_EQ(user().last()->kind, "prompt");
}

TEST_F(UserTest, PromptRepliesAreCutToTheCallersCapacity) {
    // Fifty characters meet a buffer for 20, so 20 sevens remain. The cancelled prompt that
    // follows must clear the buffer, not leave those sevens for the caller to take as a reply.
    user().reply(std::string(50, '7')).cancelPrompt();
    char reply[21];
    EXPECT_EQ(PromptPopup("t", "x", reply, sizeof reply), 1);
    EXPECT_EQ(std::string(reply), std::string(20, '7'));
    EXPECT_EQ(PromptPopup("t", "x", reply, sizeof reply), 0);
    EXPECT_STREQ(reply, "");
}

TEST_F(UserTest, FileSelectionReportsNewAndExistingFiles) {
    const std::string existing = home().file("local.ini");
    const std::string fresh = home().file("out.csv");
    // Four answers for the next four calls: a file that exists, one that does not, a cancel, and a
    // name without an extension for the restricted case.
    user().file(existing).file(fresh).cancelFile().file(home().file("image"));
    char path[260];
    EXPECT_EQ(FileSelectPopup(home().path().string(), "*.csv", "*.csv;*.txt", "Open", VAL_OK_BUTTON,
                              false, false, true, false, path, sizeof path),
              VAL_EXISTING_FILE_SELECTED);
    EXPECT_EQ(std::string(path), existing);
    EXPECT_EQ(FileSelectPopup("", "*.csv", "ASCII files(*.csv)", "Save", VAL_SAVE_BUTTON, false,
                              false, true, true, path, sizeof path),
              VAL_NEW_FILE_SELECTED);
    EXPECT_EQ(std::string(path), fresh);
    EXPECT_EQ(FileSelectPopup("", "*.csv", "", "Save", VAL_OK_BUTTON, false, false, true, true,
                              path, sizeof path),
              VAL_NO_FILE_SELECTED);
    // With the extension restricted, the pattern's extension is added.
    EXPECT_EQ(FileSelectPopup("", "*.png", "Png files(*.png)", "Image", VAL_OK_BUTTON, false, true,
                              true, true, path, sizeof path),
              VAL_NEW_FILE_SELECTED);
    EXPECT_EQ(std::string(path), home().file("image.png"));

    const vrxtest::Popup *f = user().last("file");
    EXPECT_EQ(f->title, "Image");
    // The record joins pattern, type list and mode with bars, so one comparison covers all three.
    EXPECT_EQ(f->extra, "*.png|Png files(*.png)|save");
    EXPECT_EQ(user().popups[0].text, home().path().string());

    // A path that does not fit the caller's buffer is refused, not cut into another name.
    user().file(home().file(std::string(300, 'a')));
    // The name alone has 300 characters against a buffer of 260. The caller gets a negative status
    // and an empty path.
    EXPECT_LT(FileSelectPopup("", "*.csv", "", "Save", VAL_OK_BUTTON, false, false, true, true,
                              path, sizeof path),
              0);
    EXPECT_STREQ(path, "");
}

TEST_F(UserTest, PrintingAsksFirstAndWritesTheFile) {
    RegisterPanelResource("UserTest.uir", 1, [](PanelBuilder &b) {
        b.title("Main");
        b.button(2, "Button");
    });
    const int panel = LoadPanel(0, "UserTest.uir", 1);
    const std::string pdf = home().file("window.pdf");
    SetPrintAttribute(ATTR_ORIENTATION, VAL_LANDSCAPE);

    // The cancelled run comes first, while no file exists yet, so the missing file shows that
    // nothing was written before the answer.
    user().cancelPrint();
    EXPECT_EQ(PrintPanel(panel, pdf, 1, 1, 1), VAL_PRINT_CANCELLED);
    EXPECT_FALSE(std::filesystem::exists(pdf));

    user().print();
    EXPECT_EQ(PrintPanel(panel, pdf, 1, 1, 1), 0);
    EXPECT_GT(std::filesystem::file_size(pdf), 500u);
    ASSERT_NE(user().last("printed"), nullptr);
    // The finished printout is recorded under the panel's title, with the target file as its text.
    EXPECT_EQ(user().last("printed")->title, "Main");
    EXPECT_EQ(user().last("printed")->text, pdf);

    // The two statuses need different texts, or the user could not tell a missing printer from a
    // failed printout.
    EXPECT_STRNE(GetUILErrorString(VAL_PRINT_NO_PRINTER), GetUILErrorString(VAL_PRINT_FAILED));
}

// Pages of a PDF file, as pdfinfo counts them (0 when it cannot read the file).
int pdfPages(const std::string &pdf) {
    // Stays 0 when pdfinfo cannot be run or prints no page line. Other lines do not match the
    // format and leave the count alone; the blank in it matches however many spaces come before
    // the number.
    int pages = 0;
    if (FILE *out = popen(("pdfinfo '" + pdf + "' 2>/dev/null").c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, out)) std::sscanf(line, "Pages: %d", &pages);
        pclose(out);
    }
    return pages;
}

TEST_F(UserTest, PrintJobPutsItsPagesIntoOnePrintout) {
    RegisterPanelResource("UserTest.uir", 1, [](PanelBuilder &b) {
        b.title("Main");
        b.button(2, "Button");
    });
    const int panel = LoadPanel(0, "UserTest.uir", 1);
    const std::string pdf = home().file("job.pdf");

    // Jobs do not nest: ending without a job is refused, and so is a second begin. The refused
    // begin leaves the open job intact, as the successful end after it shows.
    EXPECT_EQ(EndPrintJob(), UIE_BAD_VALUE);
    ASSERT_EQ(BeginPrintJob(), 0);
    EXPECT_EQ(BeginPrintJob(), UIE_BAD_VALUE);
    EXPECT_EQ(EndPrintJob(), 0);  // no page: nothing printed
    EXPECT_EQ(user().count("printed"), 0u);

    // A single answer for three pages: a second dialog would find no scripted answer and fail the
    // test.
    user().print();
    ASSERT_EQ(BeginPrintJob(), 0);
    EXPECT_EQ(PrintPanel(panel, pdf, 1, 1, 1), 0);
    EXPECT_EQ(PrintCtrl(panel, 2, "", 0, 1), 0);  // the job's target, no second dialog
    // Empty file name and no dialog: inside a job the page follows the first one into its file.
    EXPECT_EQ(PrintPanel(panel, "", 0, 0, 0), 0);
    EXPECT_EQ(EndPrintJob(), 0);
    EXPECT_EQ(user().count("print"), 1u);
    ASSERT_EQ(user().count("printed"), 1u);
    // The job counts as one printout whose title strings together the titles of its pages, in
    // print order.
    EXPECT_EQ(user().last("printed")->title, "Main; Button; Main");
    EXPECT_EQ(user().last("printed")->text, pdf);
    EXPECT_EQ(pdfPages(pdf), 3);

    // A cancel ends the job: the later pages are neither asked for nor printed.
    const std::string cancelled = home().file("cancelled.pdf");
    user().cancelPrint();
    ASSERT_EQ(BeginPrintJob(), 0);
    EXPECT_EQ(PrintPanel(panel, cancelled, 1, 1, 1), VAL_PRINT_CANCELLED);
    // The second call gets the cancel status without a question, and so does the end of the job.
    // Were it to ask, no answer would be queued.
    EXPECT_EQ(PrintPanel(panel, cancelled, 1, 1, 1), VAL_PRINT_CANCELLED);
    EXPECT_EQ(EndPrintJob(), VAL_PRINT_CANCELLED);
    // Counts run on from the first job: one dialog there and one here, but still one finished
    // printout.
    EXPECT_EQ(user().count("print"), 2u);
    EXPECT_EQ(user().count("printed"), 1u);
    EXPECT_FALSE(std::filesystem::exists(cancelled));
}

// A user whose print dialog chooses to print into a file, as the desktop's dialog can.
class PrintToFileUser : public vrxtest::ScriptedUser {
public:
    // Target the dialog pretends the user picked; it has to be set before anything is printed.
    std::string file;
    bool printDialog(std::string_view what) override {
        // Called for its effects only, recording the question and using up the scripted answer.
        // Its result is dropped, since this dialog accepts in any case.
        ScriptedUser::printDialog(what);
        // Changes the shared printer directly, the way a real dialog stores its choices in the
        // printer it is given.
        vrxSharedPrinter().setOutputFormat(QPrinter::PdfFormat);
        vrxSharedPrinter().setOutputFileName(QString::fromStdString(file));
        return true;
    }
};

TEST_F(UserTest, PrintDialogsChoiceOfAFileIsKept) {
    RegisterPanelResource("UserTest.uir", 1, [](PanelBuilder &b) { b.title("Main"); });
    const int panel = LoadPanel(0, "UserTest.uir", 1);
    // A scripted user installs itself on construction, so from here on this one answers in place
    // of the fixture's until the test ends.
    PrintToFileUser dialogUser;
    dialogUser.file = home().file("chosen.pdf");
    dialogUser.print();
    // The caller names no file, so the one set by the dialog must survive until the page is
    // written and be reported as the target.
    EXPECT_EQ(PrintPanel(panel, "", 1, 1, 1), 0);
    EXPECT_EQ(pdfPages(dialogUser.file), 1);
    ASSERT_NE(dialogUser.last("printed"), nullptr);
    EXPECT_EQ(dialogUser.last("printed")->text, dialogUser.file);
}

TEST_F(UserTest, DocumentsGoToTheUserAndMissingOnesAreRefused) {
    EXPECT_EQ(OpenDocumentInDefaultViewer(home().file("local.ini")), 0);
    EXPECT_EQ(user().last("open")->text, home().file("local.ini"));
    EXPECT_EQ(OpenDocumentInDefaultViewer(home().file("missing.pdf")), UIE_NOT_FOUND);
    // The missing document was refused before it reached the user; only the first one was
    // recorded.
    EXPECT_EQ(user().count("open"), 1u);
}

TEST_F(UserTest, UnscriptedQuestionsFailTheTestAndGetCautiousAnswers) {
    // The macro wants exactly one failure containing the given text. The inner comparison
    // therefore has to hold, as a wrong return value would add a second failure.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(ConfirmPopup("Warning", "Exit?"), 0), "unscripted confirm");
    // A prompt reply is next in the queue, but a confirmation is asked. The mismatch is reported
    // and the reply stays queued, which is why the prompt below still gets it.
    user().reply("x");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(ConfirmPopup("Warning", "Exit?"), 0),
                            "next answer is a prompt");
    char buf[4];
    EXPECT_EQ(PromptPopup("t", "q", buf, sizeof buf), 1);

    // Without strictness the same questions raise no failure and still get the cautious answers:
    // no, and no file.
    user().setStrict(false);
    EXPECT_EQ(ConfirmPopup("Warning", "Exit?"), 0);
    char path[32];
    EXPECT_EQ(FileSelectPopup("", "*.csv", "", "Open", VAL_LOAD_BUTTON, false, false, true, false,
                              path, sizeof path),
              VAL_NO_FILE_SELECTED);
}

TEST(ScriptedUserTest, InstallsItselfForItsLifetime) {
    // Remembered by address: the scripted user must put back the very object that was current, not
    // just some default.
    User *before = &CurrentUser();
    {
        vrxtest::ScriptedUser u;
        EXPECT_EQ(&CurrentUser(), &u);
    }
    EXPECT_EQ(&CurrentUser(), before);
}

}  // namespace
