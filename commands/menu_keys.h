// Keys that scripts make reach the menus' accelerators first, then the
// handlers in their key order (a palette's focus lets the document's handler
// see the key first).
#pragma once

void InstallMenuKeys();
