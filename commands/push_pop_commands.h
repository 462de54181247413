// push and pop: a list of remembered cards, last in, first out.
//   push [card] | push recent [card] | push <card, background or stack>
//   pop card [into | before | after <container>]
// A pop without a container goes to the card (a push made meanwhile by a
// handler of its messages is ignored); with one it puts the card's long id
// there and stays.
#pragma once

void PushCommand();
void PopCommand();
void InstallPushPopCommands();
