/*
 * Stands in for the person at the screen: queued answers feed the program's questions, and pop-ups
 * are kept for later checks. The builder methods append to answers_ and return the object so that
 * calls chain. Each question method records its pop-up first, then calls take(), which hands out
 * the front answer or a refusal, and turns that into its own return value. Pop-ups and answers are
 * separate lists, so inspecting the one never uses up the other.
 */
#include "ScriptedUser.h"

#include <gtest/gtest.h>

namespace vrxtest {

// previous_ is read before SetUser replaces the current user; the other way round it would point
// at this object.
ScriptedUser::ScriptedUser() : previous_(&CurrentUser()) { SetUser(this); }

ScriptedUser::~ScriptedUser() {
    // When another user has been installed since, it stays in place; restoring previous_ here
    // would push it out.
    if (&CurrentUser() == this) SetUser(previous_);
}

ScriptedUser &ScriptedUser::yes() {
    answers_.push_back({"confirm", true, {}});
    return *this;
}
ScriptedUser &ScriptedUser::no() {
    answers_.push_back({"confirm", false, {}});
    return *this;
}
ScriptedUser &ScriptedUser::reply(std::string text) {
    answers_.push_back({"prompt", true, std::move(text)});
    return *this;
}
ScriptedUser &ScriptedUser::cancelPrompt() {
    answers_.push_back({"prompt", false, {}});
    return *this;
}
ScriptedUser &ScriptedUser::password(std::string text) {
    answers_.push_back({"password", true, std::move(text)});
    return *this;
}
ScriptedUser &ScriptedUser::file(std::string path) {
    answers_.push_back({"file", true, std::move(path)});
    return *this;
}
ScriptedUser &ScriptedUser::cancelFile() {
    answers_.push_back({"file", false, {}});
    return *this;
}
ScriptedUser &ScriptedUser::print() {
    answers_.push_back({"print", true, {}});
    return *this;
}
ScriptedUser &ScriptedUser::cancelPrint() {
    answers_.push_back({"print", false, {}});
    return *this;
}
ScriptedUser &ScriptedUser::choose(std::string text) {
    answers_.push_back({"choice", true, std::move(text)});
    return *this;
}
ScriptedUser &ScriptedUser::cancelChoice() {
    answers_.push_back({"choice", false, {}});
    return *this;
}

size_t ScriptedUser::count(std::string_view kind) const {
    size_t n = 0;
    for (const Popup &p : popups)
        if (p.kind == kind) ++n;
    return n;
}

bool ScriptedUser::saw(std::string_view part) const {
    for (const Popup &p : popups)
        if (p.title.find(part) != std::string::npos || p.text.find(part) != std::string::npos)
            return true;
    return false;
}

const Popup *ScriptedUser::last(std::string_view kind) const {
    // Searches from the newest backwards. The pointer leads into the popups vector, so a later
    // pop-up or clear() can make it dangle.
    for (auto it = popups.rbegin(); it != popups.rend(); ++it)
        if (kind.empty() || it->kind == kind) return &*it;
    return nullptr;
}

void ScriptedUser::clear() {
    popups.clear();
    answers_.clear();
}

// Looks at the front answer only, and one of another kind stays queued. With yes() then
// reply("1-20") queued, a prompt that comes first is refused, the next confirm takes the yes, and
// a prompt after that gets "1-20".
ScriptedUser::Answer ScriptedUser::take(const std::string &kind, std::string_view question) {
    if (!answers_.empty() && answers_.front().kind == kind) {
        // Copied out first, since pop_front destroys the element.
        Answer a = answers_.front();
        answers_.pop_front();
        return a;
    }
    if (strict_) {
        ADD_FAILURE() << "unscripted " << kind << ": \"" << question << "\""
                      << (answers_.empty() ? std::string(" (no answer queued)")
                                           : " (next answer is a " + answers_.front().kind + ")");
    }
    return {kind, false, {}};
}

void ScriptedUser::message(std::string_view title, std::string_view text) {
    popups.push_back({"message", std::string(title), std::string(text), {}});
}

bool ScriptedUser::confirm(std::string_view title, std::string_view text) {
    popups.push_back({"confirm", std::string(title), std::string(text), {}});
    return take("confirm", std::string(title) + " / " + std::string(text)).go;
}

bool ScriptedUser::prompt(std::string_view title, std::string_view text, std::string &reply) {
    popups.push_back({"prompt", std::string(title), std::string(text), {}});
    const Answer a = take("prompt", std::string(title) + " / " + std::string(text));
    // On a cancelled prompt the caller's reply keeps whatever it held before.
    if (a.go) reply = a.value;
    return a.go;
}

bool ScriptedUser::password(std::string_view title, std::string_view text, std::string &reply) {
    popups.push_back({"password", std::string(title), std::string(text), {}});
    const Answer a = take("password", std::string(title) + " / " + std::string(text));
    if (a.go) reply = a.value;
    return a.go;
}

std::string ScriptedUser::selectFile(std::string_view directory, std::string_view defaultFile,
                                     std::string_view typeList, std::string_view title, bool save) {
    popups.push_back(
        {"file", std::string(title), std::string(directory),
         std::string(defaultFile) + "|" + std::string(typeList) + (save ? "|save" : "|load")});
    const Answer a = take("file", title);
    // A cancelled dialog gives an empty string, so file("") looks the same to the caller as
    // cancelFile().
    return a.go ? a.value : std::string();
}

int ScriptedUser::choose(std::string_view title, std::string_view text,
                         const std::vector<std::string> &choices, std::string_view cancelText) {
    std::string offered;
    // Choices "A" and "B" with the cancel text "Back" are recorded as "A|B|Back|".
    for (const std::string &c : choices) offered += c + "|";
    offered += std::string(cancelText) + "|";
    popups.push_back({"choice", std::string(title), std::string(text), offered});
    const Answer a = take("choice", std::string(title) + " / " + std::string(text));
    if (!a.go) return -1;
    // The whole text must match, and the first match gives the zero-based index. The cancel text
    // is not searched, so a script cancels with cancelChoice() rather than by naming that button.
    for (std::size_t k = 0; k < choices.size(); ++k)
        if (choices[k] == a.value) return static_cast<int>(k);
    ADD_FAILURE() << "the choice \"" << a.value << "\" is not offered: " << offered;
    return -1;
}

bool ScriptedUser::printDialog(std::string_view what) {
    popups.push_back({"print", std::string(what), {}, {}});
    return take("print", what).go;
}

void ScriptedUser::printed(std::string_view what, std::string_view target) {
    popups.push_back({"printed", std::string(what), std::string(target), {}});
}

bool ScriptedUser::openDocument(std::string_view path) {
    popups.push_back({"open", {}, std::string(path), {}});
    return true;
}

}  // namespace vrxtest
