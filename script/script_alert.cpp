// The alert box of the script engine, over the installed host.
#include "script/script_alert.h"

#include "platform/util/resources.h"

namespace {
ScriptAlertHost AlertHost = nullptr;
}  // namespace

ScriptAlertHost SetScriptAlertHost(ScriptAlertHost host) {
    ScriptAlertHost before = AlertHost;
    AlertHost = host;
    return before;
}

void ScriptAlert(const unsigned char* counted) {
    static const unsigned char kEmpty[1] = {0};
    if (counted == nullptr) counted = kEmpty;
    if (AlertHost != nullptr) {
        AlertHost(counted);
        return;
    }
    ShowMessageText(counted);
}
