// The DDE functions: ddeconnect, dderequest, ddeget and ddeserverinfo.
#pragma once

void InstallDdeFunctions();
