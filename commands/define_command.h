// define: "define class" makes a run-time class derived from a card
// component class (with an optional class script); "define synonym" a new
// word for an object type.
#pragma once

void InstallDefineCommand();
