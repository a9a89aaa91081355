// File-dialog filter lists from the string table.
#ifndef PELKOR_PLATFORM_FILTER_LIST_H_
#define PELKOR_PLATFORM_FILTER_LIST_H_

#include "platform/windows_api.h"

// Loads string id of the string table into filter and turns it into the list
// OPENFILENAME takes: every occurrence of the text's last character (its
// separator, '|') becomes NUL, which leaves pairs of description and pattern
// ended by a second NUL. Returns 1, or 0 when the string is missing.
// REQUIRES: capacity >= 2.
int LoadFilterList(HINSTANCE instance, UINT id, char* filter, int capacity);

#endif  // PELKOR_PLATFORM_FILTER_LIST_H_
