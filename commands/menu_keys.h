// Keys that scripts make reach the menus' accelerators first.
#pragma once

void InstallMenuKeys();
