#include "ui/ReportCommand.h"

#include <openssl/crypto.h>
#include <sys/stat.h>

#include <climits>
#include <ctime>
#include <memory>
#include <string>

#include "core/Vrx.h"
#include "files/PdfSignature.h"
#include "files/Report.h"
#include "locale/Catalogue.h"
#include "platform/Ini.h"
#include "platform/Ui.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

bool boxOf(int panel, int control, ReportBox &box) {
    return GetCtrlBoundingRect(panel, control, box.top, box.left, box.height, box.width) == 0;
}

// The signing key of [Report] Certificate (relative to the program directory), when the user
// chooses to sign: its password asked without echo, the meaning and the name of [Report] Reason
// and Signer. False when the report is not to be written (the password or the choice
// cancelled, or the key refused with a message).
bool signingChoice(std::unique_ptr<SigningIdentity> &identity, SignatureRequest &request) {
    IniText ini;
    if (!ini.readFile(GeneralSettings.SettingsPath)) return true;
    std::string certificate = ini.value("Report", "Certificate").value_or("");
    if (certificate.empty()) return true;
    if (certificate[0] != '/') certificate = ProjectDir() + "/" + certificate;
    if (ConfirmPopup("Signed report",
                     "Sign the report with the key and certificate of " + certificate + "?") != 1)
        return true;
    std::string error;
    std::string password;
    const bool needed = SigningIdentity::needsPassword(certificate, error);
    if (error.empty() && needed &&
        PasswordPopup("Signed report", "Password of the signing key " + certificate + ":",
                      password) != 1)
        return false;
    if (error.empty()) identity = SigningIdentity::load(certificate, password, error);
    OPENSSL_cleanse(password.data(), password.size());
    if (!identity) {
        MessagePopup("Signed report", error + "\nNo report was written.");
        return false;
    }
    request = {identity.get(), ini.value("Report", "Signer").value_or(""),
               ini.value("Report", "Reason").value_or(""), std::time(nullptr)};
    return true;
}

}  // namespace

bool reportTemplateLayout(ReportLayout &layout) {
    const int panel = LoadPanel(0, VRX_UIR, REPORTTEMPLATE);
    if (panel < 0) return false;
    const bool ok = boxOf(panel, REPORTTEMPLATE_LOGOBOX, layout.logo) &&
                    boxOf(panel, REPORTTEMPLATE_TITLEBOX, layout.title) &&
                    boxOf(panel, REPORTTEMPLATE_TABLEAREA, layout.table) &&
                    boxOf(panel, REPORTTEMPLATE_FOOTERRULE, layout.footer);
    DiscardPanel(panel);
    return ok;
}

int cCreate_PDFCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const std::string directory = ProjectDir() + "/SaveFile";
    mkdir(directory.c_str(), 0777);  // the dialog opens there; it may not exist yet
    char path[PATH_MAX] = {};
    const int chosen =
        FileSelectPopup(directory, "*.pdf", "Adobe(*.pdf)", Txt("Menu12"), VAL_SAVE_BUTTON, false,
                        false, true, true, path, static_cast<int>(sizeof path));
    if (chosen == VAL_NO_FILE_SELECTED || !path[0]) return 0;

    ReportOptions options = currentReportOptions(windowRecords(), ProjectDir());
    if (!reportTemplateLayout(options.layout)) return 0;
    // The summary pages: always with [Report] Summary = 1, else the user's choice.
    if (!options.summary)
        options.summary =
            ConfirmPopup("Summary page",
                         "Add a summary page per series after the table (limits, time beyond "
                         "them, excursions, mean kinetic temperature) with the graph and the "
                         "records' fingerprint?") == 1;
    std::unique_ptr<SigningIdentity> identity;
    SignatureRequest signature;
    if (!signingChoice(identity, signature)) return 0;
    if (identity) options.signature = &signature;
    sendUserMessage(Txt("MSG13"));
    const ReportOutcome outcome = writeRecordSetReport(windowRecords(), path, options);
    if (!outcome.ok) {
        // Nothing is opened: the user learns where and why.
        MessagePopup(Txt("WARN6"), std::string(path) + "\n" + outcome.error);
        return 0;
    }
    sendUserMessage("");
    OpenDocumentInDefaultViewer(path);
    return 0;
}
