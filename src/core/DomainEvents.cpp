/*
 * Holds the one installed event receiver. domainEvents() looks at the pointer on each call and
 * falls back to a silent object, so callers need no null check.
 */
#include "core/DomainEvents.h"

namespace {

class SilentEvents : public DomainEvents {
public:
    void showMessage(const char *) override {}
    void redrawRecords() override {}
    void refreshPanelLayout() override {}
    void showPopup(const char *, const char *) override {}
    void showScheduleText(const char *) override {}
};

SilentEvents gSilent;
DomainEvents *gEvents = nullptr;

}  // namespace

DomainEvents &domainEvents() { return gEvents ? *gEvents : gSilent; }

void setDomainEvents(DomainEvents *events) { gEvents = events; }
