// A user for tests: answers every question from a script and records every pop-up.
//
//   vrxtest::ScriptedUser user;          // installed at once; the destructor uninstalls it
//   user.yes().reply("1-20").file("/tmp/out.csv");
//   ... code that asks ...
//   EXPECT_TRUE(user.saw("No logger"));  // title or text of any pop-up
//   EXPECT_EQ(user.count("message"), 1u);
//
// Answers are used in the order they were queued. A question takes the next answer only when
// it is of its own kind (a confirm takes yes/no, a prompt reply/cancelPrompt, a password prompt
// password, a file dialog file/cancelFile, a print dialog print/cancelPrint, a choice
// choose/cancelChoice). When there is
// none, or the next one is of another kind, a strict user (the default) fails the running test with
// ADD_FAILURE naming the question, and a lenient one (setStrict(false)) does not; either way the
// question gets the cautious answer: no, cancel, no file, no printing. Messages need no answer.
//
// Recorded kinds, in order of occurrence: "message", "confirm", "prompt", "password", "file",
// "choice" (extra: the choices and then the cancel button, each followed by "|"),
// "print" (print dialogs), "printed" (each finished printout: title = what, text = where),
// "open" (documents handed to the desktop viewer; none is actually opened).
#pragma once

#include "platform/Ui.h"

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace vrxtest {

struct Popup {
    std::string kind;
    std::string title;
    std::string text;   // file dialogs: the initial directory
    std::string extra;  // file dialogs: "<default file>|<type list>|save" or "|load"
};

class ScriptedUser : public User {
public:
    ScriptedUser();
    ~ScriptedUser() override;
    ScriptedUser(const ScriptedUser &) = delete;
    ScriptedUser &operator=(const ScriptedUser &) = delete;

    ScriptedUser &yes();
    ScriptedUser &no();
    ScriptedUser &reply(std::string text);
    ScriptedUser &cancelPrompt();
    // A password prompt's answer (recorded as the kind "password").
    ScriptedUser &password(std::string text);
    ScriptedUser &file(std::string path);
    ScriptedUser &cancelFile();
    ScriptedUser &print();
    ScriptedUser &cancelPrint();
    // The choice with this text (a choice that offers none of that text is cancelled).
    ScriptedUser &choose(std::string text);
    ScriptedUser &cancelChoice();
    void setStrict(bool strict) { strict_ = strict; }

    std::vector<Popup> popups;
    size_t count(std::string_view kind) const;
    // True when the title or text of any recorded pop-up contains part.
    bool saw(std::string_view part) const;
    // The last pop-up of a kind (any kind when empty); null when there is none.
    const Popup *last(std::string_view kind = {}) const;
    size_t pendingAnswers() const { return answers_.size(); }
    void clear();

    void message(std::string_view title, std::string_view text) override;
    bool confirm(std::string_view title, std::string_view text) override;
    bool prompt(std::string_view title, std::string_view text, std::string &reply) override;
    bool password(std::string_view title, std::string_view text, std::string &reply) override;
    std::string selectFile(std::string_view directory, std::string_view defaultFile,
                           std::string_view typeList, std::string_view title, bool save) override;
    int choose(std::string_view title, std::string_view text,
               const std::vector<std::string> &choices, std::string_view cancelText) override;
    bool printDialog(std::string_view what) override;
    void printed(std::string_view what, std::string_view target) override;
    bool openDocument(std::string_view path) override;

private:
    struct Answer {
        std::string kind;
        bool go;
        std::string value;
    };
    // The next answer when it is of this kind; otherwise reports and gives a cautious one.
    Answer take(const std::string &kind, std::string_view question);

    std::deque<Answer> answers_;
    bool strict_ = true;
    User *previous_ = nullptr;
};

}  // namespace vrxtest
