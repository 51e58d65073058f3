/*
 * Checks the table of message texts behind the MC accessors: its size, its key names, and the
 * exact or typical form of the default texts. Most tests walk MC::AllKeys() and compare each
 * entry's name with its text, while others call accessors and compare what they return with the
 * table or with literals. The numbers and name lists are written out here, so adding, renaming or
 * rewording a key can require a matching change in them.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <set>

#include "DefaultTexts.h"
#include "messages/MC.h"

namespace {

// Compares bytes and respects case. The suffix of a key name states how its text has to end, and
// the convention test rests on that.
bool HasSuffix(const char* name, const char* suffix) {
  return QByteArray(name).endsWith(suffix);
}

// Collects names in catalogue order. QStringList equality respects order too, so the lists written
// out below must follow the catalogue, not the alphabet.
QStringList NamesWhere(const std::function<bool(const MC::KeyInfo&)>& pred) {
  QStringList names;
  for (const auto& key : MC::AllKeys())
    if (pred(key)) names << QString::fromLatin1(key.name);
  return names;
}

}  // namespace

TEST(Catalogue, HoldsFiveHundredDistinctKeysLookedUpUnderTheirNames) {
  const auto& keys = MC::AllKeys();
  // An ASSERT because front() and back() below need a table that is not empty. The number has to
  // change together with the table.
  ASSERT_EQ(keys.size(), 640u);
  std::set<QByteArray> names;
  for (const auto& key : keys) {
    // insert() reports false in .second when the name is already in the set, so a duplicate is
    // reported at its second appearance.
    EXPECT_TRUE(names.insert(QByteArray(key.name)).second) << key.name;
    // The lookup key is the name with "MC." in front, for example "MC.File" for "File". A renamed
    // key would therefore no longer find its translation.
    EXPECT_EQ(key.lookupKey, QStringLiteral("MC.") + QString::fromLatin1(key.name));
    EXPECT_FALSE(key.defaultText.isEmpty()) << key.name;
  }
  EXPECT_STREQ(keys.front().name, "Msg_ObjectSort_ExpectedKeyTypeIsNotMatchForParamType");
  EXPECT_STREQ(keys.back().name, "Msg_Metadata_Broken");
  // Names kept exactly as translations know them, misspellings included.
  for (const char* name : {"Msg_OrvelPrinting_FailAllDet", "File", "UninstallOrvelAndQuit",
                           "ErrorReport", "DefautlFolderName", "Act_CreateFavolite", "Radious_c",
                           "Msg_App_OpenLibNoParmission", "Msg_PVT_BreforeClosing_DetEditing"})
    EXPECT_TRUE(names.count(QByteArray(name))) << name;
}

TEST(Catalogue, AccessorsReturnTheDefaultsWithoutTranslation) {
  // The accessors named here must exist; all of them answer their catalogue entry.
  EXPECT_EQ(MC::Msg_ObjectSort_ExpectedKeyTypeIsNotMatchForParamType(),
            MC::AllKeys().front().defaultText);
  // Together with the first entry above, this ties both ends of the table to the accessors of the
  // same names.
  EXPECT_EQ(MC::Msg_Metadata_Broken(), MC::AllKeys().back().defaultText);
  EXPECT_EQ(MC::ErrorReport(), QStringLiteral("エラー報告"));
  EXPECT_EQ(MC::File(), QStringLiteral("ファイル"));
  EXPECT_EQ(MC::UninstallOrvelAndQuit(QStringLiteral("")),
            QStringLiteral("オルベルをアンインストール（削除）して終了する"));
  EXPECT_TRUE(MC::Msg_OrvelPrinting_FailAllDet().startsWith(QStringLiteral("指定されたファイルは全て")));
}

TEST(Catalogue, FixedTextsAreReturnedByteForByte) {
  // Compared as UTF-8 bytes, so differences that are hard to see, such as a full-width sign or
  // another kind of line break, count as well.
  for (const auto& row : DefaultTexts::kRows)
    EXPECT_EQ(row.accessor({}).toUtf8(), QByteArray(row.expected)) << row.name;

  EXPECT_EQ(MC::Msg_App_DeleteFinished(), QStringLiteral("Finish uninstalling"));
  EXPECT_TRUE(MC::Msg_PlanePref_Comment().endsWith(QLatin1Char('\r')));
  // The count includes the carriage return that ends the text, so two more stand inside it. Line
  // breaks are checked by their exact character because some texts use \r and others \n.
  EXPECT_EQ(MC::Msg_PlanePref_Comment().count(QLatin1Char('\r')), 3);
  EXPECT_TRUE(MC::Msg_AppPref_FolderViewLoaderMax().contains(QStringLiteral(" \r\r")));
  EXPECT_EQ(MC::Msg_CopyMove_CollisionWarn().count(QLatin1Char('\n')), 1);
  EXPECT_FALSE(MC::Msg_CopyMove_CollisionWarn().contains(QLatin1Char('\r')));
  EXPECT_EQ(MC::Icon_Previous(), QStringLiteral("▲"));
  EXPECT_EQ(MC::Icon_Next(), QStringLiteral("▼"));
  EXPECT_EQ(MC::LANG(), QStringLiteral("ja"));
  EXPECT_EQ(MC::Max10Times(), QStringLiteral("（最大10回）"));
  // This text ends in the ASCII question mark, not the full-width one, and its key carries no "_q"
  // suffix, so the rule for such keys does not apply to it.
  EXPECT_EQ(MC::Msg_Slideshow_TrashMarkedFiles().back(), QLatin1Char('?'));
}

TEST(Catalogue, TextsWorkedOutFromTheirDescriptionKeepTheirShape) {
  const QString please = MC::Msg_CommentReport_PleaseDet();
  // With the prefix check below, which ends in \r, this fixes the only break directly after the
  // first sentence.
  EXPECT_EQ(please.count(QLatin1Char('\r')), 1);
  EXPECT_TRUE(please.startsWith(
      QStringLiteral("オルベルをよりよくするため、動作報告やご意見・ご要望を募集しています。\r")));
  const QString note = MC::SendErrReportNote();
  // Reports go only to the address the user set; the note names that setting, not a host.
  EXPECT_TRUE(note.contains(QStringLiteral("「OrvelService:BaseURL」")));
  EXPECT_FALSE(note.contains(QStringLiteral("https://")));
  EXPECT_FALSE(note.contains(QLatin1Char('\r')) || note.contains(QLatin1Char('\n')));
}

TEST(Catalogue, TextsFollowTheNamingConventions) {
  const QChar fullColon(0xFF1A);
  const QChar fullQuestion(0xFF1F);

  // The colon rule is checked both ways: the 71 "_c" keys must end in the full-width colon U+FF1A,
  // and of the other keys only the two named below may do so.
  const QStringList colonKeys = NamesWhere([](const auto& k) { return HasSuffix(k.name, "_c"); });
  EXPECT_EQ(colonKeys.size(), 71);
  for (const auto& key : MC::AllKeys())
    if (HasSuffix(key.name, "_c")) {
      EXPECT_TRUE(key.defaultText.endsWith(fullColon)) << key.name;
    }
  EXPECT_EQ(NamesWhere([&](const auto& k) {
              return !HasSuffix(k.name, "_c") && k.defaultText.endsWith(fullColon);
            }),
            (QStringList{"Msg_CopyMove_SourceItem", "Msg_CopyMove_DestItem"}));

  const QStringList dotsKeys = NamesWhere([](const auto& k) { return HasSuffix(k.name, "_r"); });
  EXPECT_EQ(dotsKeys.size(), 53);
  // Comparing the two lists covers both directions at once: a "_r" key without three ASCII dots
  // fails, and so does a text with the dots whose key lacks the suffix.
  EXPECT_EQ(NamesWhere([](const auto& k) { return k.defaultText.endsWith(QStringLiteral("...")); }),
            dotsKeys);

  // Checked in one direction only: a "_q" key must end in the full-width question mark U+FF1F, but
  // other texts may end in one too.
  const QStringList questionKeys =
      NamesWhere([](const auto& k) { return HasSuffix(k.name, "_q"); });
  EXPECT_EQ(questionKeys.size(), 6);
  for (const auto& key : MC::AllKeys())
    if (HasSuffix(key.name, "_q")) {
      EXPECT_TRUE(key.defaultText.endsWith(fullQuestion)) << key.name;
    }

  // A line feed is the exception among the texts, so the keys that use it are listed by name. The
  // next check makes sure that no text mixes both kinds of break.
  EXPECT_EQ(NamesWhere([](const auto& k) { return k.defaultText.contains(QLatin1Char('\n')); }),
            (QStringList{"Msg_FileAction_CannotMoveInternal", "Msg_ViewerOFI_ActionCannotUndoDet_q",
                         "Msg_AppPref_FolderViewAbout", "Msg_AppPref_ImgViewAndEditDet",
                         "Msg_AppPref_PickupActionForOld", "Msg_CopyMove_CollisionWarn"}));
  EXPECT_TRUE(NamesWhere([](const auto& k) {
                return k.defaultText.contains(QLatin1Char('\n')) &&
                       k.defaultText.contains(QLatin1Char('\r'));
              }).isEmpty());

  // Placeholders: only "<1:...>" and "<2:...>", in exactly these 67 texts; none without a number.
  static const QRegularExpression anyNumbered(QStringLiteral("<(\\d+):[^>]*>"));
  // The order is free here, unlike in the lists above, because membership is tested name by name
  // in both directions.
  const QStringList expectedWithPlaceholders = {
      "Msg_ObjectSort_ExpectedKeyTypeIsNotMatchForParamType", "ExchangeTo_Format_r", "Saving_r",
      "Msg_Specify", "NSec", "InfoOf", "Msg_Fail", "Msg_Cannot", "Msg_FileAction_CannotWriteDir",
      "Msg_FileAction_CannotMoveInternal", "CopyOf", "Msg_FileAction_FailToOpenText_TooLarge", "NewNameOf",
      "NImgPerPage", "NItems", "Opening_r", "Msg_OrvelPrinting_FailPartDet", "Msg_Doing_r",
      "Msg_Theme_NotFound", "Msg_Theme_Invalid", "Msg_Filter_CellOutOfRange", "Msg_App_DamagedSettingsDet", "Msg_App_DamagedSettingsNotKeptDet", "Msg_PVT_BeforeClosing", "Msg_FileAction_CannotWriteFile",
      "Msg_NotFound", "Msg_SaveBeforeClose_q", "Msg_FileAction_OpenItemsWarn",
      "Msg_FileAction_FileNotFoundDet", "Msg_ViewerOFI_SetDefault_q", "Msg_ViewerOFI_ItemUnExchangableDet_q",
      "Msg_ViewerOFI_ActionCannotUndoDet_q", "NChar", "Msg_AppPref_FolderViewLoaderMax",
      "Msg_FileName_ChangeExtension", "Msg_FileName_AddExtension", "Msg_FileName_DelExtension",
      "Msg_FileName_ExtensionMissMatch", "Msg_FileName_TypeMissMatchImg",
      "Msg_FileName_TypeMissMatchUnknownImg", "Msg_CopyMove_CollisionWarn", "Msg_FileAction_ReplaceErr",
      "Act_OpenWith", "Msg_IfNotSave", "Msg_Slideshow_HasTashMark", "Msg_None", "CopyX",
      "Msg_ExchangeFormat_NothingToExchangeDet", "Msg_ExchangeFormat_Skipped",
      "Msg_Renamer_AskDeleteScript", "Msg_Renamer_RowsLeft", "Msg_Job_FailedItems",
      "Msg_ExchangeFormat_CannotWriteFormat", "Msg_Save_NoMetadata", "Msg_Edit_NoUndoCopy", "Msg_Edit_NoMemory",
      "Msg_Picture_TooLarge", "Msg_Picture_Damaged", "Msg_Save_MetadataUnreadable", "Msg_Alert_MoreRows",
      "Msg_ReasonWithDetail", "Msg_Save_ShownInPart", "Msg_SaveAs_Replace_q", "Msg_Save_FewerBitsRefused",
      "Msg_Save_NotChecked", "Msg_Convert_NotReadBack", "Msg_Save_PagesNotKept"};
  QStringList withPlaceholders;
  for (const auto& key : MC::AllKeys()) {
    bool has = false;
    // The pattern captures the digits between "<" and ":", so "<1:x>" gives 1. It accepts longer
    // numbers as well, so that "<12:x>" is found and then rejected by the check instead of being
    // overlooked.
    for (const auto& m : anyNumbered.globalMatch(key.defaultText)) {
      has = true;
      EXPECT_TRUE(m.captured(1) == QLatin1String("1") || m.captured(1) == QLatin1String("2"))
          << key.name;
    }
    // The name is added once, however many placeholders the text holds, so the total counts texts
    // and not placeholders.
    if (has) withPlaceholders << QString::fromLatin1(key.name);
    EXPECT_FALSE(key.defaultText.contains(QStringLiteral("<:"))) << key.name;
  }
  EXPECT_EQ(withPlaceholders.size(), 67);
  // The two loops report the two kinds of change apart: a text that gained a placeholder and a
  // text that lost its last one. Either way the accessor's arguments and the text may no longer
  // fit together.
  for (const QString& name : withPlaceholders)
    EXPECT_TRUE(expectedWithPlaceholders.contains(name)) << name.toStdString() << " gained a placeholder";
  for (const QString& name : expectedWithPlaceholders)
    EXPECT_TRUE(withPlaceholders.contains(name)) << name.toStdString() << " lost its placeholders";
}

TEST(Catalogue, DefaultsNameNoProgramOfAnotherDesktop) {
  // The search respects case and also finds parts of words, so a default text containing "Machine"
  // would be rejected because of "Mac".
  for (const auto& key : MC::AllKeys())
    for (const char* word : {"Finder", "QuickTime", "CoreGraphics", "GCD", "Mac", "FSRef", "FSSpec"})
      EXPECT_FALSE(key.defaultText.contains(QLatin1String(word))) << key.name << " " << word;
}
