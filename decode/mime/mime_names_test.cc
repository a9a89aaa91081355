// Names in the MIME-structure mode: whatever a message says, one safe file
// name of at most 255 bytes of valid UTF-8; the save dialog's entry for it.
#include "decode/mime/mime_names.h"

#include <gtest/gtest.h>

#include <string>

#include "state/mime_state.h"

namespace {

// Checks the name functions against tables of inputs and against long names built to land on the
// cut limits. Expected strings are spelled as bytes, so the results depend neither on the source
// encoding nor on a locale. Safe carries the cleaning tests, while the filter and nameless tests
// call their functions directly.
constexpr char kFffd[] = "\xEF\xBF\xBD";

// Passes data and size, so a NUL inside raw reaches MakeSafeName instead of ending the input.
std::string Safe(const std::string& raw) {
  char out[kMimeNameCapacity];
  const int length = MakeSafeName(raw.data(), static_cast<int64_t>(raw.size()),
                                  out, kMimeNameCapacity);
  // Measuring out up to its first NUL also proves that no NUL was left inside the name.
  EXPECT_EQ(length, static_cast<int>(std::string(out).size()));
  return out;
}

// Whether every byte of text is part of a whole UTF-8 character.
bool WholeCharacters(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: C3 means 2, so one continuation byte must follow.
    const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
        return false;
    }
    i += length;
  }
  return true;
}

// A rejected sequence costs one replacement per byte, since the scan moves on by one: ED A0 80
// gives three. Literals are split before "b" because a hex escape would take that letter as
// another digit.
TEST(MimeNamesTest, AnyBytesBecomeOneSafeName) {
  const struct {
    const char* label;
    std::string raw;
    std::string safe;
  } kCases[] = {
      {"a plain name", "report.pdf", "report.pdf"},
      {"UTF-8 is kept", "nyan cat \xE2\x9C\x94.gif",
       "nyan cat \xE2\x9C\x94.gif"},
      {"slashes", "/evil/because:of\\path", "-evil-because:of-path"},
      {"a path that climbs", "../../x", "..-..-x"},
      {"the folder", ".", "-."},
      {"its parent", "..", "-.."},
      {"three dots are a name", "...", "..."},
      {"control bytes and DEL", "a\tb\r\nc\x7F", "a-b--c-"},
      {"a NUL byte", std::string("a\0b", 3), "a-b"},
      {"C1 controls (U+0085)",
       "a\xC2\x85"
       "b",
       "a-b"},
      {"U+00A0 is no control",
       "a\xC2\xA0"
       "b",
       "a\xC2\xA0"
       "b"},
      {"raw Latin-1", "Fr\xF6sche.txt", std::string("Fr") + kFffd + "sche.txt"},
      {"an overlong slash", "\xC0\xAF", std::string(kFffd) + kFffd},
      {"a surrogate", "\xED\xA0\x80", std::string(kFffd) + kFffd + kFffd},
      {"past U+10FFFF", "\xF4\x90\x80\x80x",
       std::string(kFffd) + kFffd + kFffd + kFffd + "x"},
      {"a character cut at the end", "ab\xE2\x9C",
       std::string("ab") + kFffd + kFffd},
      {"empty", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Safe(c.raw), c.safe);
  }
}

TEST(MimeNamesTest, LongNamesAreCutAtAWholeCharacterKeepingTheExtension) {
  std::string tenThousand;
  for (int i = 0; i < 10000; ++i) tenThousand += "\xC3\xA9";  // é
  // 20004 bytes, so only the first 2048 and last 64 are used. The extension leaves 251 bytes,
  // which falls inside a two-byte character; the cut drops to 250 and the result has 254.
  const std::string cut = Safe(tenThousand + ".pdf");
  EXPECT_LE(cut.size(), 255u);
  EXPECT_GE(cut.size(), 253u);
  EXPECT_EQ(cut.substr(cut.size() - 4), ".pdf");
  EXPECT_TRUE(WholeCharacters(cut));

  // Without an extension, or with one too long to keep: the first 255
  // bytes' whole characters.
  const std::string bare = Safe("a" + tenThousand);
  // The leading "a" shifts each pair by one, so 1 + 127 * 2 fills 255 exactly.
  EXPECT_EQ(bare.size(), 255u);
  EXPECT_TRUE(WholeCharacters(bare));
  const std::string longSuffix =
      Safe(std::string(300, 'x') + "." + std::string(40, 'y'));
  // The suffix is 41 bytes with its dot, over the limit of 32.
  EXPECT_EQ(longSuffix, std::string(255, 'x'));

  // A name of 255 bytes is left as it is; one more byte cuts it.
  EXPECT_EQ(Safe(std::string(251, 'n') + ".doc").size(), 255u);
  EXPECT_EQ(Safe(std::string(252, 'n') + ".doc"),
            std::string(251, 'n') + ".doc");
}

// Indexes count the patterns in the filter string from 1, so reordering that list changes these
// numbers. The whole extension must match, hence no entry for "jpeg"; a dot in first place starts
// no extension.
TEST(MimeNamesTest, TheSaveDialogEntryFollowsTheExtension) {
  const struct {
    const char* name;
    int16_t index;
  } kCases[] = {
      {"photo.JPG", 1},
      {"anim.gif", 2},
      {"a.b.bmp", 3},
      {"sound.wav", 4},
      {"all.zip", 5},
      {"clip.MPG", 6},
      {"setup.exe", 7},
      {"figure.eps", 8},
      {"scan.tif", 9},
      {"letter.doc", 10},
      {"sums.xls", 11},
      {"old.pcx", 12},
      {"movie.avi", 13},
      {"photo.jpeg", kMimeFilterAll},
      {"report.pdf", kMimeFilterAll},
      {"README", kMimeFilterAll},
      {".gif", kMimeFilterAll},
      {"x.", kMimeFilterAll},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FilterIndexOfName(c.name), c.index) << c.name;
  }
}

TEST(MimeNamesTest, ANamelessAttachmentIsNamedAfterTheInput) {
  char out[kMimeNameCapacity];
  NamelessName("inbox", "png", out, kMimeNameCapacity);
  EXPECT_STREQ(out, "inbox.png");
  NamelessName("inbox", "", out, kMimeNameCapacity);
  EXPECT_STREQ(out, "inbox.bin");
  NamelessName(std::string(300, 'b').c_str(), "jpeg", out, kMimeNameCapacity);
  // ".jpeg" takes 5 of the 255 bytes, leaving 250 for the base.
  EXPECT_EQ(std::string(out), std::string(250, 'b') + ".jpeg");
}

}  // namespace
