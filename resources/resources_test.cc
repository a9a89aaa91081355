// Checks on the resources as data: the faults a table edit can bring in
// (a clashing id, a second default button, a command the shell does not
// know, an icon the loader rejects, a filter pair out of step with the
// content kinds, a sample mail whose line ends were converted).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/windows_api.h"
#include "resources/dialog_templates.h"
#include "resources/icons.h"
#include "resources/menu_resource.h"
#include "resources/string_table.h"
#include "state/app_state.h"

namespace {

// Each resource test fetches a table entry through its Find function, the way the program does,
// and then checks the data behind the returned pointer; the last test instead reads the sample
// mail byte by byte from the source tree. The small helpers here turn raw data into something
// comparable: a shown length, a flat list of command ids, the parts of a filter. ASSERT guards
// what later lines dereference or index by, while EXPECT lets a test go on, so one run reports
// several faults of a table. The tests share no changing state and can run in any order.
const char* const kDialogNames[] = {"DIR", "AboutBox"};

// The low four bits of a button's or a static text's style are its kind.
constexpr DWORD kKindMask = 0x000F;

// A dialog unit is a quarter of the font's average character width.
constexpr int kDialogUnitsPerChar = 4;

// The class is compared first because the kind bits mean different things per class:
// BS_DEFPUSHBUTTON and SS_CENTER are both 1, so a centred text would otherwise count as a default
// button.
bool IsButtonKind(const DialogControl& control, DWORD kind) {
  return std::strcmp(control.className, "BUTTON") == 0 &&
         (control.style & kKindMask) == kind;
}

// The characters a control shows: '&' marks the next one as the mnemonic.
int ShownLength(const char* text) {
  int length = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    // Skipping the mark makes "&OK" count 2 and "&&" count 1. A trailing '&' marks nothing and
    // counts as itself; skipping it would carry p past the terminator.
    if (*p == '&' && p[1] != '\0') ++p;
    ++length;
  }
  return length;
}

TEST(DialogTemplatesTest, FoundByNameInAnyCase) {
  for (const char* name : kDialogNames) {
    SCOPED_TRACE(name);
    const DialogTemplate* dialog = FindDialogTemplate(name);
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(dialog->name, name);
  }
  // Comparing pointers shows that both spellings reach the same table entry, not merely an equal
  // one.
  EXPECT_EQ(FindDialogTemplate("dir"), FindDialogTemplate("DIR"));
  EXPECT_EQ(FindDialogTemplate("ABOUTBOX"), FindDialogTemplate("AboutBox"));
  // One letter more and one letter less than "DIR", so a match on a prefix in either direction
  // fails here.
  EXPECT_EQ(FindDialogTemplate("DIRS"), nullptr);
  EXPECT_EQ(FindDialogTemplate("DI"), nullptr);
  EXPECT_EQ(FindDialogTemplate(""), nullptr);
  EXPECT_EQ(FindDialogTemplate(nullptr), nullptr);
}

TEST(DialogTemplatesTest, ControlsAreWellFormed) {
  for (const char* name : kDialogNames) {
    const DialogTemplate* dialog = FindDialogTemplate(name);
    ASSERT_NE(dialog, nullptr) << name;
    ASSERT_GT(dialog->controlCount, 0) << name;
    std::set<int> ids;
    int defaultButtons = 0;
    for (int i = 0; i < dialog->controlCount; ++i) {
      const DialogControl& control = dialog->controls[i];
      SCOPED_TRACE(std::string(name) + " control " + std::to_string(i) + " \"" +
                   control.text + "\"");
      // Labels share IDC_STATIC since nothing addresses them; any other id must be unique for a
      // lookup by id to find the right control.
      if (control.id != IDC_STATIC) {
        EXPECT_TRUE(ids.insert(control.id).second) << "id " << control.id;
      }
      if (IsButtonKind(control, BS_DEFPUSHBUTTON)) ++defaultButtons;
      // Compared with the whole mask, as a test for non-zero would accept a control that has just
      // one of the two bits.
      EXPECT_EQ(control.style & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
      EXPECT_EQ(control.style & WS_POPUP, 0u);
      // Keyboard users reach every field and button by Tab.
      if (std::strcmp(control.className, "STATIC") != 0) {
        EXPECT_NE(control.style & WS_TABSTOP, 0u);
      }
      // Inside the dialog's client area, and wide enough for its text.
      EXPECT_GE(control.x, 0);
      EXPECT_GE(control.y, 0);
      EXPECT_LE(control.x + control.width, dialog->width);
      EXPECT_LE(control.y + control.height, dialog->height);
      if (std::strcmp(control.className, "STATIC") == 0 &&
          (control.style & kKindMask) == SS_ICON) {
        // An SS_ICON control's text is the name of an icon resource, not words to show, so it is
        // looked up instead of measured.
        EXPECT_NE(FindIconResource(control.text), nullptr);
      } else {
        // "Free mail and file tool" is 23 characters, so it needs 92 units and fits its width of
        // 97. The empty edit fields need 0.
        EXPECT_LE(ShownLength(control.text) * kDialogUnitsPerChar,
                  control.width);
      }
    }
    // Enter presses the default button, so a dialog needs one, and a second would make the choice
    // unclear.
    EXPECT_EQ(defaultButtons, 1) << name;
  }
}

TEST(DialogTemplatesTest, DefaultButtonsAreOk) {
  for (const char* name : kDialogNames) {
    const DialogTemplate* dialog = FindDialogTemplate(name);
    ASSERT_NE(dialog, nullptr) << name;
    for (int i = 0; i < dialog->controlCount; ++i) {
      if (IsButtonKind(dialog->controls[i], BS_DEFPUSHBUTTON)) {
        EXPECT_EQ(dialog->controls[i].id, IDOK) << name;
      }
    }
  }
  // The directory dialog reads its two fields and can be cancelled.
  const DialogTemplate* dir = FindDialogTemplate("DIR");
  ASSERT_NE(dir, nullptr);
  std::set<int> ids;
  for (int i = 0; i < dir->controlCount; ++i) ids.insert(dir->controls[i].id);
  // The set folds the repeated IDC_STATIC into one entry and would hide duplicates; this loop
  // checks presence only, and ControlsAreWellFormed checks uniqueness.
  for (int id : {IDC_INPUT_DIR, IDC_OUTPUT_DIR, IDOK, IDCANCEL}) {
    EXPECT_EQ(ids.count(id), 1u) << "id " << id;
  }
}

// Walks the menu depth first and appends the id of each leaf to ids, which the caller supplies
// empty. The path only labels failures, as in "/&Options/&Directories/Decoding".
void CollectCommands(const MenuResourceItem* items, int count,
                     const std::string& path, std::vector<unsigned>* ids) {
  for (int i = 0; i < count; ++i) {
    const MenuResourceItem& item = items[i];
    std::string where = path + "/" + item.text;
    if (item.popup != nullptr) {
      // A popup opens a submenu and sends no command, so its id stays 0; a leaf is the reverse,
      // with an id and no children.
      EXPECT_EQ(item.id, 0u) << where;
      EXPECT_GT(item.popupCount, 0) << where;
      CollectCommands(item.popup, item.popupCount, where, ids);
    } else {
      EXPECT_NE(item.id, 0u) << where;
      EXPECT_EQ(item.popupCount, 0) << where;
      ids->push_back(item.id);
    }
  }
}

TEST(MenuResourceTest, EveryCommandOnce) {
  const MenuResource* menu = FindMenuResource("B64WIN");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(FindMenuResource("b64win"), menu);
  EXPECT_EQ(FindMenuResource("B64WI"), nullptr);
  EXPECT_EQ(FindMenuResource(nullptr), nullptr);

  std::vector<unsigned> ids;
  CollectCommands(menu->items, menu->count, "", &ids);
  // Multisets ignore the menu's order but keep duplicates, so a command listed twice fails the
  // comparison; a plain set would hide it. A new command must be added to wanted as well.
  const std::multiset<unsigned> found(ids.begin(), ids.end());
  const std::multiset<unsigned> wanted = {
      IDM_DECODE_FILE,   IDM_ENCODE_FILE, IDM_EXIT,        IDM_DIRS_DECODING,
      IDM_DIRS_ENCODING, IDM_AUTO_CLOSE,  IDM_AUTO_DECODE, IDM_MIME_STRUCTURE,
      IDM_HELP,          IDM_ABOUT};
  EXPECT_EQ(found, wanted);
}

// The classic 16-colour VGA palette, and the transparent "colour".
const char* const kVgaColours[] = {
    "#000000", "#000080", "#008000", "#008080", "#800000", "#800080",
    "#808000", "#C0C0C0", "#808080", "#0000FF", "#00FF00", "#00FFFF",
    "#FF0000", "#FF00FF", "#FFFF00", "#FFFFFF", "None"};

bool IsVgaColour(const std::string& value) {
  for (const char* colour : kVgaColours) {
    // Equal sizes keep colour[i] within its string in the loop below.
    if (value.size() != std::strlen(colour)) continue;
    bool same = true;
    for (size_t i = 0; i < value.size(); ++i) {
      same = same && std::toupper(static_cast<unsigned char>(value[i])) ==
                         std::toupper(static_cast<unsigned char>(colour[i]));
    }
    if (same) return true;
  }
  return false;
}

TEST(IconsTest, ParseAs32By32In16Colours) {
  for (const char* name : {"B64WIN", "ABOUTICON"}) {
    SCOPED_TRACE(name);
    const IconResource* icon = FindIconResource(name);
    ASSERT_NE(icon, nullptr);
    int width = 0, height = 0, colours = 0, charsPerPixel = 0;
    // The first XPM string holds the four numbers that give the layout of the rest: one string per
    // colour, then one per pixel row.
    ASSERT_EQ(std::sscanf(icon->xpm[0], "%d %d %d %d", &width, &height,
                          &colours, &charsPerPixel),
              4);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    EXPECT_EQ(charsPerPixel, 1);
    ASSERT_GE(colours, 1);
    // Asserted because colours decides which strings are read below. A transparent "None" entry
    // takes one of the 16 places.
    ASSERT_LE(colours, 16);

    std::set<char> keys;
    for (int i = 1; i <= colours; ++i) {
      const char* line = icon->xpm[i];
      SCOPED_TRACE(line);
      ASSERT_GE(std::strlen(line), 4u);
      EXPECT_TRUE(keys.insert(line[0]).second) << "colour key used twice";
      char kind[8] = {0};
      char value[16] = {0};
      // Parsing starts after the key, which may itself be a blank. The limits 7 and 15 leave room
      // for the terminator in kind and value.
      ASSERT_EQ(std::sscanf(line + 1, " %7s %15s", kind, value), 2);
      EXPECT_STREQ(kind, "c");
      EXPECT_TRUE(IsVgaColour(value)) << value;
    }
    for (int row = 0; row < height; ++row) {
      // Rows follow the header and the colour lines: with 16 colours, row 0 is string 17.
      const char* pixels = icon->xpm[1 + colours + row];
      // The length must hold before pixels[x] is read for the full width.
      ASSERT_EQ(std::strlen(pixels), static_cast<size_t>(width)) << row;
      for (int x = 0; x < width; ++x) {
        EXPECT_EQ(keys.count(pixels[x]), 1u)
            << "row " << row << " column " << x;
      }
    }
  }
  EXPECT_EQ(FindIconResource("abouticon"), FindIconResource("ABOUTICON"));
  EXPECT_EQ(FindIconResource("B64"), nullptr);
}

// A filter text is pairs of description and pattern, each ended by '|'.
std::vector<std::string> SplitFilter(const char* text) {
  std::vector<std::string> parts;
  std::string part;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '|') {
      // A part is stored even when empty, so "a||" gives "a" and "", and the caller can notice the
      // gap.
      parts.push_back(part);
      part.clear();
    } else {
      part += *p;
    }
  }
  // Without its final '|', "All(*.*)|*.*" would leave "*.*" here and drop it from the result.
  EXPECT_EQ(part, "") << "text after the last '|': " << text;
  return parts;
}

TEST(StringTableTest, FiltersAreWholePairs) {
  for (unsigned id : {IDS_ENCODED_FILTER, IDS_DECODED_FILTER, IDS_ALL_FILTER}) {
    SCOPED_TRACE("string " + std::to_string(id));
    const char* text = FindStringResource(id);
    ASSERT_NE(text, nullptr);
    std::vector<std::string> parts = SplitFilter(text);
    ASSERT_EQ(parts.size() % 2, 0u);
    // In the filter list of a file dialog an empty string marks the end, so an empty part would
    // cut off the pairs after it.
    for (const std::string& part : parts) EXPECT_FALSE(part.empty());
    EXPECT_EQ(parts.back(), "*.*");
  }
}

std::string Lower(std::string text) {
  for (char& c : text) c = std::tolower(static_cast<unsigned char>(c));
  return text;
}

TEST(StringTableTest, SaveFilterFollowsContentKinds) {
  // The save dialog preselects pair number contentKind, so pair k must be
  // the pattern of kind k.
  const struct {
    ContentKind kind;
    const char* pattern;
  } kPairs[] = {
      {KindJpeg, "*.jpg"}, {KindGif, "*.gif"},        {KindBmp, "*.bmp"},
      {KindWav, "*.wav"},  {KindZip, "*.zip"},        {KindMpeg, "*.mpg"},
      {KindExe, "*.exe"},  {KindPostscript, "*.eps"}, {KindTiff, "*.tif"},
      {KindWord, "*.doc"}, {KindExcel, "*.xls"},      {KindPcx, "*.pcx"},
      {KindMisc, "*.avi"},
  };
  const char* text = FindStringResource(IDS_DECODED_FILTER);
  ASSERT_NE(text, nullptr);
  // Thirteen kinds and the closing "All" make 14 pairs, each with two '|'.
  EXPECT_EQ(std::count(text, text + std::strlen(text), '|'), 28);
  std::vector<std::string> parts = SplitFilter(text);
  ASSERT_EQ(parts.size(), 28u);
  for (const auto& pair : kPairs) {
    // Descriptions sit at even indexes and patterns at odd ones, while kinds count from 1: kind 1
    // reads parts[1] and kind 13 reads parts[25]. Lower is needed as the table mixes "*.jpg" and
    // "*.EPS".
    const std::string& pattern = parts[2 * (pair.kind - 1) + 1];
    EXPECT_EQ(Lower(pattern), pair.pattern) << "kind " << pair.kind;
  }
  EXPECT_EQ(parts[27], "*.*");
}

// The sample mail is fed to the decoder as it lies in the tree, so its CR LF
// line ends and 76-character Base64 lines must survive checkouts and editors.
TEST(SampleMailTest, KeepsCrLfLineEnds) {
  const std::string path =
      std::string(PELKOR_SOURCE_DIR) + "/resources/samples/two-attachments.eml";
  // Binary mode, since a text mode that converts line ends would hide the very fault looked for.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr) << path;
  int lines = 0, longest = 0, length = 0, previous = 0, c = 0;
  while ((c = std::fgetc(file)) != EOF) {
    if (c == '\n') {
      EXPECT_EQ(previous, '\r') << "bare LF ending line " << lines + 1;
      ++lines;
      // length has counted the CR but not the LF: a full Base64 line arrives here as 77 and is
      // recorded as 76.
      longest = std::max(longest, length - 1);
      length = 0;
    } else {
      // Checked on the byte after a CR: anything but LF there means the CR stood alone.
      EXPECT_TRUE(previous != '\r') << "bare CR in line " << lines + 1;
      ++length;
    }
    previous = c;
  }
  std::fclose(file);
  // Bytes counted since the last LF remain here when the file stops in mid-line, also after a lone
  // final CR.
  EXPECT_EQ(length, 0) << "the last line has no line end";
  EXPECT_GT(lines, 10);
  EXPECT_LE(longest, 76);
}

}  // namespace
