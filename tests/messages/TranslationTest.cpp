/*
 * Checks how message texts change with the installed translator, first with an in-memory table and
 * then with small .qm files written to a temporary folder. A key without a usable translation
 * falls back to its built-in Japanese or English default. Translators are global to the
 * application, so each test has to leave none of its texts behind for the next. The last test
 * reads the accessors and MC::FillMsg from several threads at once.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTranslator>
#include <QtEndian>
#include <future>
#include <thread>

#include "DefaultTexts.h"
#include "support/TestSupport.h"
#include "messages/MC.h"

namespace {

// Answers a fixed table; anything else untranslated.
class TableTranslator : public QTranslator {
 public:
  explicit TableTranslator(QHash<QByteArray, QString> table) : table_(std::move(table)) {}
  // A plain QTranslator with no file loaded counts as empty; this one is judged by its table
  // instead.
  bool isEmpty() const override { return table_.isEmpty(); }
  QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                    int /*n*/) const override {
    if (QByteArray(context) != "MC") return {};
    // A key that is not in the table gives a null QString, which Qt takes as "no translation".
    return table_.value(QByteArray(sourceText));
  }

 private:
  QHash<QByteArray, QString> table_;
};

// Installs a translator for the scope of a test.
class ScopedTranslator {
 public:
  explicit ScopedTranslator(QHash<QByteArray, QString> table) : translator_(std::move(table)) {
    QCoreApplication::installTranslator(&translator_);
  }
  // Qt keeps only the pointer, so the translator is taken out here, before the member it points to
  // is destroyed.
  ~ScopedTranslator() { QCoreApplication::removeTranslator(&translator_); }

 private:
  TableTranslator translator_;
};

TEST(Translation, InstalledTranslatorWinsAndRemovalRestoresTheDefault) {
  {
    // Cancel is left out on purpose, as the case of a key the table does not know.
    ScopedTranslator t({{"MC.OK", QStringLiteral("Okay")},
                        {"MC.Quit", QString()},           // empty: no translation
                        {"MC.Save", QStringLiteral("MC.Save")}});  // echoes the key: none either
    EXPECT_EQ(MC::OK(), QStringLiteral("Okay"));
    EXPECT_EQ(MC::Cancel(), QStringLiteral("キャンセル"));
    EXPECT_EQ(MC::Quit(), QStringLiteral("終了"));
    EXPECT_EQ(MC::Save(), QStringLiteral("保存"));
  }
  EXPECT_EQ(MC::OK(), QStringLiteral("OK"));
}

TEST(Translation, TranslatedTemplateIsFilled) {
  ScopedTranslator t({{"MC.Msg_Fail", QStringLiteral("<1:action> failed")}});
  EXPECT_EQ(MC::FillMsg(MC::Msg_Fail(), QStringLiteral("Copy")), QStringLiteral("Copy failed"));
  // The installed table has no entry for this message, so the accessor still gives the default and
  // can be compared with the key list. The check relies on this message being the first key.
  EXPECT_EQ(MC::AllKeys()[0].defaultText, MC::Msg_ObjectSort_ExpectedKeyTypeIsNotMatchForParamType());
}

// A minimal compiled translation file: one context "MC", one message `source` -> `translation`.
// Layout of Qt's .qm: magic, then blocks of (tag, big-endian length, data); a hash table of
// (ELF hash of the source text, offset into the message block) and the message records.
QByteArray BuildQm(const QByteArray& source, const QString& translation) {
  auto be32 = [](quint32 v) {
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
  };
  // Each byte is added after a shift by four bits, and bits that reach the top four are folded
  // back and cleared, so the hash stays within 28 bits. "MC.OK" gives 0x51633b without folding.
  quint32 h = 0;
  for (unsigned char c : source) {
    h = (h << 4) + c;
    const quint32 g = h & 0xf0000000u;
    if (g) h ^= g >> 24;
    h &= ~g;
  }
  // Qt's own hash turns 0 into 1 too, so an empty source text would still be found.
  if (!h) h = 1;

  // size() counts UTF-16 units, so two bytes each is exact, also for surrogate pairs: "Okay" takes
  // 8 bytes.
  QByteArray utf16(translation.size() * 2, '\0');
  qToBigEndian<char16_t>(translation.utf16(), translation.size(), utf16.data());
  QByteArray message;
  message += char(0x03) + be32(utf16.size()) + utf16;          // translation (UTF-16BE)
  message += char(0x06) + be32(source.size()) + source;        // source text
  // The length 2 belongs to "MC" and has to change along with it.
  message += char(0x07) + be32(2) + QByteArray("MC");          // context
  message += char(0x01);                                       // end

  // The only record starts at offset 0. A second message would need its own entry and offset, with
  // the entries in ascending hash order.
  const QByteArray hashes = be32(h) + be32(0);
  static const unsigned char magic[] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                                        0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};
  // The length is passed because the array has no terminating NUL.
  QByteArray qm(reinterpret_cast<const char*>(magic), sizeof magic);
  qm += char(0x42) + be32(hashes.size()) + hashes;
  qm += char(0x69) + be32(message.size()) + message;
  return qm;
}

// The QFile closes when the function returns, so the bytes are on disk before a translator loads
// them. A failed ASSERT leaves only this helper, not the calling test.
void WriteFile(const std::filesystem::path& path, const QByteArray& bytes) {
  QFile f(QString::fromStdString(path.string()));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Each file translates a different single key, so the key that falls back shows which file is
// active. The files are named by language alone, yet en_US and de_DE must find them. The test ends
// with the defaults in force, which later tests rely on.
TEST(Translation, InstallTranslationsLoadsTheFileForTheLocaleAndReplacesTheLastOne) {
  TestSupport::ScopedTempDir dir;
  const QString folder = QString::fromStdString(dir.Path().string());
  WriteFile(dir.Path() / "orvel_en.qm", BuildQm("MC.OK", QStringLiteral("Okay")));
  WriteFile(dir.Path() / "orvel_de.qm", BuildQm("MC.Cancel", QStringLiteral("Abbrechen")));

  EXPECT_TRUE(MC::InstallTranslations(folder, QLocale(QLocale::English, QLocale::UnitedStates)));
  EXPECT_EQ(MC::OK(), QStringLiteral("Okay"));
  EXPECT_EQ(MC::Cancel(), QStringLiteral("キャンセル"));

  // A second language replaces the first rather than stacking on it.
  EXPECT_TRUE(MC::InstallTranslations(folder, QLocale(QLocale::German, QLocale::Germany)));
  EXPECT_EQ(MC::OK(), QStringLiteral("OK"));
  EXPECT_EQ(MC::Cancel(), QStringLiteral("Abbrechen"));

  // A language without a file falls back to the defaults.
  EXPECT_FALSE(MC::InstallTranslations(folder, QLocale(QLocale::Japanese, QLocale::Japan)));
  EXPECT_EQ(MC::Cancel(), QStringLiteral("キャンセル"));
  EXPECT_FALSE(MC::InstallTranslations(folder + QStringLiteral("/missing"), QLocale(QLocale::English)));
  EXPECT_EQ(MC::OK(), QStringLiteral("OK"));
}

TEST(Translation, AccessorsAndFillMsgAgreeAcrossThreads) {
  auto work = [] {
    QStringList out;
    for (int round = 0; round < 50; ++round) {
      for (const auto& row : DefaultTexts::kRows) out << row.accessor({});
      out << MC::Msg_Fail() << MC::Cancel()
          << MC::FillMsg(MC::Msg_FileAction_CannotMoveInternal(), QStringLiteral("a<2:x>"),
                         QStringLiteral("$1"))
          << MC::FillMsg(MC::Msg_Slideshow_HasTashMark(), QString::number(round));
    }
    return out;
  };
  // The reference list is built on one thread first; the workers must then reproduce it exactly.
  // The round number in the last message makes each round's output differ, so mixed-up results
  // would show.
  const QStringList expected = work();
  std::vector<std::future<QStringList>> results;
  // std::launch::async forces real threads; the default policy could run the work lazily inside
  // get(), one after another.
  for (int t = 0; t < 8; ++t) results.push_back(std::async(std::launch::async, work));
  for (auto& r : results) EXPECT_EQ(r.get(), expected);
}

}  // namespace
