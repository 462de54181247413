// The alert box of the script engine: a counted text shown to the user, who
// acknowledges it. The window system installs its alert as the host; until
// then the text goes to the utility library's message display.
#pragma once

using ScriptAlertHost = void (*)(const unsigned char* counted);

// Installs the host (null: the utility library's display); answers the one before.
ScriptAlertHost SetScriptAlertHost(ScriptAlertHost host);
// Shows the counted text (null shows an empty alert).
void ScriptAlert(const unsigned char* counted);
