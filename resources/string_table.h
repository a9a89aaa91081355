// The string table: the messages and file-dialog filter lists, loaded by id.
#ifndef PELKOR_RESOURCES_STRING_TABLE_H_
#define PELKOR_RESOURCES_STRING_TABLE_H_

// Ids of the texts.
inline constexpr unsigned IDS_CANT_OPEN_OUTPUT = 1;
inline constexpr unsigned IDS_CANT_OPEN_INPUT = 2;
inline constexpr unsigned IDS_ENCODED_FILTER = 3;
inline constexpr unsigned IDS_NO_DATA = 4;
inline constexpr unsigned IDS_NOT_SUPPORTED = 5;
inline constexpr unsigned IDS_SAVE_CANCELLED = 6;
inline constexpr unsigned IDS_DECODED_FILTER = 7;
inline constexpr unsigned IDS_ALL_FILTER = 8;
inline constexpr unsigned IDS_CANT_WRITE_OUTPUT = 9;
inline constexpr unsigned IDS_CANT_READ_INPUT = 10;
inline constexpr unsigned IDS_CANT_SPOOL_INPUT = 11;
// MIME mode's texts, apart from the default mode's.
inline constexpr unsigned IDS_MIME_UNAVAILABLE = 20;

// The text of id, or nullptr when the table has none.
const char* FindStringResource(unsigned id);

#endif  // PELKOR_RESOURCES_STRING_TABLE_H_
