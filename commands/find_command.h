// The find command: searches the texts of the current stack from this card
// for a pattern, goes to the card of the first match and selects the match
// in its field; "find next" and "find same" go on from the last match.
//   find [word | chars | characters | whole | string] [international]
//        [casesensitive] expression [(in | of) part specification]
// A failed search is no error: "the result" becomes "Not found" and the
// found functions answer empty; an empty pattern does nothing at all.
#pragma once
#include <cstdint>

#include "runtime/korvin.h"
#include "stackdb/text_search.h"

// The request's words after "find" (or after "mark cards by finding"): the
// mode word, "international", "casesensitive", the pattern and the
// restriction; raises the errors of the pattern and the restriction. A name
// restriction keeps a handle in the request that FreeFindRequest frees.
void ParseFindOptions(FindRequest* request);
void FreeFindRequest(FindRequest* request);
// A restriction typed into the Find dialog (counted script text such as
// "card field 2" or "bkgnd field \"Name\"", the part specification of the
// command's "in" clause) into the request's restriction fields, the scanner
// left where it stood: 0, or the error that reading it raised (any text
// after the part named is 88). A name restriction's handle is the
// request's, for FreeFindRequest.
int32_t ReadFindRestriction(const unsigned char* restriction, FindRequest* request);
// The scope of a new search: 1 (wrap) in HyperCard compatibility mode,
// else 2 (stop at the end).
uint8_t NewSearchScope();

void FindCommand();
void InstallFindCommand();
