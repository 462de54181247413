// visual [effect] <effect>: queues the effect for the next card the card
// window draws.
#pragma once

void VisualCommand();
void InstallVisualCommand();
