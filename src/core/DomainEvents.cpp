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

const char *orEmpty(const char *text) { return text ? text : ""; }

}  // namespace

DomainEvents &domainEvents() { return gEvents ? *gEvents : gSilent; }

void setDomainEvents(DomainEvents *events) { gEvents = events; }

void StreamEvents::showMessage(const char *text) {
    if (stream_) std::fprintf(stream_, "%s\n", orEmpty(text));
}

void StreamEvents::showPopup(const char *title, const char *text) {
    if (stream_) std::fprintf(stream_, "%s: %s\n", orEmpty(title), orEmpty(text));
}

void StreamEvents::showScheduleText(const char *text) {
    if (stream_) std::fprintf(stream_, "%s\n", orEmpty(text));
}
