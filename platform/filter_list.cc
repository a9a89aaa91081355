// File-dialog filter lists from the string table.
#include "platform/filter_list.h"

int LoadFilterList(HINSTANCE instance, UINT id, char* filter, int capacity) {
  const int length = LoadString(instance, id, filter, capacity);
  if (length == 0) return 0;
  // Read before the loop, which overwrites this last character too; the terminator after it then
  // ends the list.
  const char separator = filter[length - 1];
  for (int i = 0; i < length; ++i) {
    if (filter[i] == separator) filter[i] = '\0';
  }
  return 1;
}
