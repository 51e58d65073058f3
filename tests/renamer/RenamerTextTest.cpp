#include "renamer/RenamerText.h"

#include "core/FileNameText.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

// A name's bytes go to text and back unchanged, whatever they are; valid UTF-8 reads as
// QString::fromUtf8 reads it, and the user sees U+FFFD for each byte outside it.
TEST(RenamerTextTest, NamesKeepTheirBytesThroughText) {
  struct Case {
    const char* what;
    std::string bytes;
    int kept;  // bytes outside valid UTF-8
  };
  const Case cases[] = {
      {"plain", "photo.jpg", 0},
      {"Japanese and a character beyond the first plane", "\xe5\x86\x99\xf0\x9f\x93\xb7.jpg", 0},
      {"stray bytes", "bad-\xff\xfe-name.jpg", 2},
      {"a cut sequence at the end", "x.jp\xe3\x81", 2},
      {"an overlong slash", "a\xc0\xaf" "b", 2},
      {"an encoded surrogate", "\xed\xa0\x80", 3},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", 4},
      {"a continuation byte alone", "\x80", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString text = FileNameText::Text(c.bytes);
    EXPECT_EQ(FileNameText::Bytes(text), c.bytes);
    const QString shown = FileNameText::Shown(text);
    EXPECT_EQ(shown.count(QChar::ReplacementCharacter), c.kept);
    if (c.kept == 0) {
      EXPECT_EQ(text, QString::fromUtf8(c.bytes.data(), qsizetype(c.bytes.size())));
      EXPECT_EQ(shown, text);
    }
    // Through the language's code points and back, as a script keeps a name.
    EXPECT_EQ(RenamerText::FromUcs4(RenamerText::ToUcs4(text)), text);
  }
  // A surrogate that stands for no byte has no bytes.
  EXPECT_EQ(FileNameText::Bytes(QStringLiteral("a") + QChar(char16_t(0xD800))), std::nullopt);
  EXPECT_EQ(FileNameText::Bytes(QStringLiteral("a") + QChar(char16_t(0xDC10))), std::nullopt);
}

}  // namespace
