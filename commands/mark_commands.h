// mark and unmark: set or clear the marked flag of cards.
//   (mark | unmark) <card>
//   (mark | unmark) all cards [(of | in) <stack>]
//   (mark | unmark) cards [(of | in) <stack>] (where <condition> | by finding <find options>)
// A condition that fails on a card leaves that card alone and raises nothing.
#pragma once

void MarkCommand();
void UnmarkCommand();
void InstallMarkCommands();
