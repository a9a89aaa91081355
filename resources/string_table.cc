// The string table. Texts 3, 7 and 8 are file-dialog filters: their last
// character, '|', separates the pairs of description and pattern.
#include "resources/string_table.h"

namespace {

struct StringResource {
  unsigned id;
  const char* text;
};

constexpr StringResource kStrings[] = {
    {IDS_CANT_OPEN_OUTPUT, "Unable to Open Output File"},
    {IDS_CANT_OPEN_INPUT, "Unable to Open Input File"},
    {IDS_ENCODED_FILTER,
     "Base64 Encoded Files(*.B64)|*.b64|Text Files(*.TXT)|*.txt|"
     "All Files(*.*)|*.*|"},
    {IDS_NO_DATA, "No Data to Decode"},
    {IDS_NOT_SUPPORTED, "Not a Supported Binary Type"},
    {IDS_SAVE_CANCELLED, "Save Operation Cancelled"},
    // One pair per content kind 1..13, in that order, then "All".
    {IDS_DECODED_FILTER,
     "JPEG(*.JPG)|*.jpg|GIF(*.GIF)|*.gif|BMP(*.BMP)|*.bmp|WAV(*.WAV)|*.wav|"
     "ZIP(*.ZIP)|*.zip|MPEG(*.MPG)|*.mpg|EXE(*.EXE)|*.exe|"
     "Postscript(*.EPS)|*.EPS|TIFF(*.TIF)|*.TIF|MSWord(*.DOC)|*.DOC|"
     "MSExcel(*.XLS)|*.XLS|PCX(*.PCX)|*.PCX|AVI(*.AVI)|*.AVI|All(*.*)|*.*|"},
    {IDS_ALL_FILTER, "All Files(*.*)|*.*|"},
    // The decode session's reports of a failed write or read.
    {IDS_CANT_WRITE_OUTPUT, "Unable to Write Output File"},
    {IDS_CANT_READ_INPUT, "Unable to Read Input File"},
    // Batch mode, decoding standard input: the temporary file it is copied
    // into could not be made or written.
    {IDS_CANT_SPOOL_INPUT, "Unable to Copy Standard Input to a Temporary File"},
    // The session adds ": " and why the MIME module could not be loaded.
    {IDS_MIME_UNAVAILABLE, "MIME Structure Mode Not Available"},
};

}  // namespace

const char* FindStringResource(unsigned id) {
  for (const StringResource& entry : kStrings) {
    if (entry.id == id) return entry.text;
  }
  return nullptr;
}
