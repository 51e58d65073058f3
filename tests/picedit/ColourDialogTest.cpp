/*
 * Drives the real colour dialog through its controls and checks its labels, its preview, its
 * answer and the stored settings record. Use queues the test's actions, opens the dialog modally
 * and returns the settings once it has closed. The dialog works directly on the record in
 * PicEditPrefCenter, so changes appear there before an answer is given and return at the next
 * opening. Expected previews come from applying PicEditServices to a copy of the same photo. The
 * last test reaches the dialog through the colour change edit itself.
 */
#include "picedit/PicEditMng.h"
#include "picedit/PicEditPrefCenter.h"
#include "picedit/PicEditRegistration.h"
#include "picedit/PicEditServices.h"
#include "picedit/TPicEditChangeColor.h"
#include "picedit/WinPicEdit_HSV.h"

#include "EditTaskTesting.h"
#include "core/DictionaryServices.h"
#include "files/SpFolders.h"
#include "picview/MivoImgView.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace {

// Serves as the dialog's signature, as the key of its record in the store and as the record's
// EditFunctionName.
const QString kName = QStringLiteral("ChangeColorHSV");

// Every hue across, from pale to full colour downwards and from dark to bright across, so that
// each of the dialog's settings changes the pixels.
QImage Photo(int width, int height) {
  // Hue runs from 0 to just under 1 across, saturation from 0.2 to just under 0.8 downwards and
  // value from 0.4 to just under 0.9 across. No pixel is grey or black, where a hue change would
  // be invisible.
  QImage photo(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      photo.setPixel(x, y,
                     QColor::fromHsvF(float(x) / width, 0.2f + 0.6f * y / height, 0.4f + 0.5f * x / width).rgb());
  return photo;
}

// Takes the units of the edit, not those of the sliders: positions 30, 40 and 100 correspond to
// 0.3, 0.4 and 1. The colour change works in place, so it is given a copy and the source stays
// usable for the next comparison.
QImage HsvOf(const QImage& source, float hue, float saturation, float value) {
  QImage copy = PicEditServices::CopyPicture(source);
  PicEditServices::ChangeColorHSV(copy, hue, saturation, value);
  return copy;
}

// Here the offsets are the slider positions themselves, in channel steps.
QImage RgbOf(const QImage& source, int64_t red, int64_t green, int64_t blue) {
  QImage copy = PicEditServices::CopyPicture(source);
  PicEditServices::ChangeColorRGB(copy, red, green, blue);
  return copy;
}

// What the dialog displays at one moment. The fields h, s and v are the positions of the three
// sliders, which in RGB mode stand for red, green and blue; row is 0 for HSV and 1 for RGB.
struct Shown {
  int row;
  int h, s, v;
  QString labels;  // the value labels, "|"-joined
  QString tags;    // the name labels, "|"-joined
};

Shown ShownBy(WinPicEdit_HSV& d) {
  return {d.PopupMenu1()->currentIndex(),
          d.SlH()->value(),
          d.SlS()->value(),
          d.SlV()->value(),
          d.STH()->text() + '|' + d.STS()->text() + '|' + d.STV()->text(),
          d.STTagH()->text() + '|' + d.STTagS()->text() + '|' + d.STTagV()->text()};
}

// Compares field by field without stopping, so one failure shows everything that differs; what
// names the case in the messages.
void ExpectShown(WinPicEdit_HSV& d, const Shown& expected, const std::string& what) {
  const Shown shown = ShownBy(d);
  EXPECT_EQ(shown.row, expected.row) << what;
  EXPECT_EQ(shown.h, expected.h) << what;
  EXPECT_EQ(shown.s, expected.s) << what;
  EXPECT_EQ(shown.v, expected.v) << what;
  EXPECT_EQ(shown.labels, expected.labels) << what;
  EXPECT_EQ(shown.tags, expected.tags) << what;
}

const QString kHsvTags = QStringLiteral("色相：|彩度：|明度：");
const QString kRgbTags = QStringLiteral("赤：|緑：|青：");

// Keeps the dictionary's own order, so a comparison also fixes the order in which the keys were
// added.
QStringList KeysOf(const Dictionary& dict) {
  QStringList keys;
  for (int64_t i = 0; i < dict.Count(); ++i) keys << dict.Key(i).ToString();
  return keys;
}

// Each test starts from an empty settings store in a settings folder of its own.
class ColourDialogTest : public testing::Test {
 protected:
  // Members are built before this body runs and destroyed after the destructor's body, so the
  // store is discarded both times while the test's own settings folder is in place.
  ColourDialogTest() { PicEditPrefCenter::DiscardPicEditPrefCenter(); }
  ~ColourDialogTest() override { PicEditPrefCenter::DiscardPicEditPrefCenter(); }

  // Opens a dialog on picture as the colour change edit does, lets act work in it (a dialog act
  // leaves open is cancelled) and answers its settings.
  static std::shared_ptr<Dictionary> Use(const QImage& picture, const std::function<void(WinPicEdit_HSV&)>& act) {
    WinPicEdit_HSV dialog;
    // Queued before the dialog opens, because the next call returns only when the dialog has
    // closed; the timer fires inside the dialog's event loop.
    QTimer::singleShot(0, &dialog, [&] {
      act(dialog);
      // Without this an act that leaves the dialog open would block the test for good. It also
      // covers a failed ASSERT in act, which leaves just the lambda.
      if (dialog.isVisible()) dialog.PushButton2()->click();
    });
    dialog.ShowWithPreviwPicture(picture, nullptr);
    // Asked after the dialog has closed but before CloseSetting, the order in which an edit would
    // use it.
    const auto answer = dialog.GetSettingDict();
    dialog.CloseSetting();
    return answer;
  }
  // A stored record of mode (none when null) with the given values.
  static std::shared_ptr<Dictionary> Store(const char* mode, const std::vector<std::pair<const char*, Variant>>& values) {
    auto record = Dictionary::Create();
    for (const auto& [key, value] : values) record->SetValue(key, value);
    // A null mode leaves the key out altogether, which the tests of incomplete records rely on.
    if (mode) record->SetValue("AnsExchangeType", mode);
    // Stored as yes on purpose, so that a test can see the opening of the dialog set it back to
    // no.
    record->SetValue("UserSelectedOK", true);
    record->SetValue("EditFunctionName", kName);
    // The store keeps this very object, so the returned pointer shows what the dialog does to the
    // record.
    PicEditPrefCenter::SetDict(kName, record);
    return record;
  }
  static QByteArray FileContent() {
    QFile in(QString::fromStdString((SpFolders::AppPrefFolder() / "PictureEditPrefs.pref").native()));
    // A file that cannot be opened reads as empty, so a comparison fails instead of the helper.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
  }

  TestSupport::LogCapture log_;
  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
};

TEST_F(ColourDialogTest, TheFirstOpeningStoresANewRecordBeforeAnyAnswer) {
  const QImage photo = Photo(200, 150);
  std::shared_ptr<Dictionary> bound;
  const auto answer = Use(photo, [&](WinPicEdit_HSV& d) {
    ExpectShown(d, {0, 0, 100, 100, QStringLiteral("0|100%|100%"), kHsvTags}, "first opening");
    // The hue slider counts hundredths of the circle, so its ends are half a turn either way.
    EXPECT_EQ(d.SlH()->minimum(), -50);
    EXPECT_EQ(d.SlH()->maximum(), 50);
    EXPECT_EQ(d.SlS()->maximum(), 200);
    // Fetched while the dialog is still open, which proves that the record is stored at the
    // opening and not with the answer.
    bound = PicEditPrefCenter::GetDict(kName);
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound, d.SettingDict()) << "the dialog works on the store's own record";
    EXPECT_EQ(KeysOf(*bound), QStringList({"H", "S", "V", "R", "G", "B", "AnsExchangeType", "UserSelectedOK",
                                           "EditFunctionName"}));
    EXPECT_EQ(bound->Value("S").ToInt64(), 100);
    EXPECT_EQ(bound->Value("AnsExchangeType").ToString(), QStringLiteral("HSV"));
    // The kind is checked as well, since a number 0 could also read as false.
    EXPECT_EQ(bound->Value("UserSelectedOK").Kind(), VarKind::Boolean);
    EXPECT_FALSE(bound->Value("UserSelectedOK").ToBoolean());
    EXPECT_EQ(bound->Value("EditFunctionName").ToString(), kName);
    // Compared with a neutral change rather than with the photo, because the conversion to HSV and
    // back may round.
    EXPECT_EQ(d.AttachedPreview(), HsvOf(photo, 0, 1, 1));
    EXPECT_EQ(d.CanPreview()->Image(), d.AttachedPreview());
  });
  ASSERT_TRUE(answer);
  // The act left the dialog open, so Use cancelled it.
  EXPECT_FALSE(answer->Value("UserSelectedOK").ToBoolean());

  // The quit step writes the record into the store's file.
  PicEditMng::SavePicEditMng();
  auto expected = Dictionary::Create();
  // The store's file is expected to be one dictionary with the record under its name, and it is
  // compared byte for byte.
  expected->SetValue(kName, bound);
  EXPECT_EQ(FileContent(), DictionaryServices::Dictionary_Description(expected));
  EXPECT_TRUE(log_.Take("!").isEmpty());
}

TEST_F(ColourDialogTest, StoredSettingsAreRestoredInTheirMode) {
  const QImage photo = Photo(200, 150);
  // Expected as factors in the preview: -20, 150 and 80 become -0.2, 1.5 and 0.8. The RGB values
  // beside them must neither show nor count.
  const std::vector<std::pair<const char*, Variant>> hsv = {{"H", -20}, {"S", 150}, {"V", 80},
                                                            {"R", 5},   {"G", 6},   {"B", 7}};
  const std::vector<std::pair<const char*, Variant>> rgb = {{"H", 0}, {"S", 100}, {"V", 100},
                                                            {"R", 40}, {"G", -10}, {"B", 0}};
  // Lower-case hsv opens as HSV and is answered in capitals, while the unknown xyz opens as RGB.
  // The values are held by reference, so the two lists above have to outlive this table.
  const struct {
    const char* mode;
    const std::vector<std::pair<const char*, Variant>>& values;
    Shown shown;
    QImage preview;
    const char* storedMode;
  } cases[] = {
      {"HSV", hsv, {0, -20, 150, 80, QStringLiteral("-20|150%|80%"), kHsvTags}, HsvOf(photo, -0.2f, 1.5f, 0.8f), "HSV"},
      {"hsv", hsv, {0, -20, 150, 80, QStringLiteral("-20|150%|80%"), kHsvTags}, HsvOf(photo, -0.2f, 1.5f, 0.8f), "HSV"},
      {"RGB", rgb, {1, 40, -10, 0, QStringLiteral("+40|-10|0"), kRgbTags}, RgbOf(photo, 40, -10, 0), "RGB"},
      {"xyz", rgb, {1, 40, -10, 0, QStringLiteral("+40|-10|0"), kRgbTags}, RgbOf(photo, 40, -10, 0), "RGB"},
  };
  for (const auto& c : cases) {
    const auto record = Store(c.mode, c.values);
    const auto answer = Use(photo, [&](WinPicEdit_HSV& d) {
      ExpectShown(d, c.shown, c.mode);
      if (c.shown.row == 1) {
        for (QSlider* slider : {d.SlH(), d.SlS(), d.SlV()}) {
          // The sliders are shared by both modes, so the restored mode must also bring its own
          // range; with the HSV limits of the hue slider, -255 could not be reached.
          EXPECT_EQ(slider->minimum(), -255) << c.mode;
          EXPECT_EQ(slider->maximum(), 255) << c.mode;
        }
      }
      EXPECT_EQ(d.AttachedPreview(), c.preview) << c.mode;
      // The stored yes is cleared on opening, so an old confirmation cannot pass for a new one.
      EXPECT_FALSE(record->Value("UserSelectedOK").ToBoolean()) << c.mode;
    });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Value("AnsExchangeType").ToString(), QString::fromLatin1(c.storedMode)) << c.mode;
    // The first slider writes to H or to R depending on the mode.
    EXPECT_EQ(answer->Value(c.shown.row == 0 ? "H" : "R").ToInt64(), c.shown.h) << c.mode;
  }
  EXPECT_TRUE(log_.Take("!").isEmpty());
}

TEST_F(ColourDialogTest, StoredValuesOutsideTheRangesAreBroughtIntoThem) {
  // H is cut from 70 to 50, S is raised from -5 to 0, and V loses its fraction and becomes 100.
  Store("HSV", {{"H", 70}, {"S", -5}, {"V", 100.9}, {"R", 0}, {"G", 0}, {"B", 0}});
  const auto answer = Use(QImage(), [](WinPicEdit_HSV& d) {
    ExpectShown(d, {0, 50, 0, 100, QStringLiteral("+50|0%|100%"), kHsvTags}, "clamped");
  });
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Value("H").ToInt64(), 50);
  EXPECT_EQ(answer->Value("S").ToInt64(), 0);
  // What the slider shows is what the answer says.
  EXPECT_EQ(answer->Value("V").Kind(), VarKind::Int64);
  EXPECT_EQ(answer->Value("V").ToInt64(), 100);
}

TEST_F(ColourDialogTest, ASwitchStartsTheModeAtItsNeutralValuesAndResetKeepsTheMode) {
  const QImage photo = Photo(200, 150);
  const auto answer = Use(photo, [&](WinPicEdit_HSV& d) {
    d.SlH()->setValue(30);
    d.SlS()->setValue(40);
    EXPECT_EQ(d.STH()->text(), QStringLiteral("+30"));
    // The third slider was not moved, so the value factor is still 100 percent.
    EXPECT_EQ(d.AttachedPreview(), HsvOf(photo, 0.3f, 0.4f, 1));
    d.PopupMenu1()->setCurrentIndex(1);
    // The hue of 30 and the saturation of 40 are not carried over; reading them as red and green
    // would tint the picture.
    ExpectShown(d, {1, 0, 0, 0, QStringLiteral("0|0|0"), kRgbTags}, "to RGB");
    EXPECT_EQ(d.SettingDict()->Value("AnsExchangeType").ToString(), QStringLiteral("RGB"));
    EXPECT_EQ(d.AttachedPreview(), RgbOf(photo, 0, 0, 0));
    d.SlH()->setValue(40);
    d.PopupMenu1()->setCurrentIndex(0);
    // The switch back starts from neutral as well: neither the red of 40 nor the earlier hue of 30
    // returns.
    ExpectShown(d, {0, 0, 100, 100, QStringLiteral("0|100%|100%"), kHsvTags}, "back to HSV");
    EXPECT_EQ(d.AttachedPreview(), HsvOf(photo, 0, 1, 1));

    d.PopupMenu1()->setCurrentIndex(1);
    d.SlH()->setValue(40);
    d.SlS()->setValue(-10);
    d.SlV()->setValue(5);
    EXPECT_EQ(d.AttachedPreview(), RgbOf(photo, 40, -10, 5));
    // The reset button clears 40, -10 and 5 to zero but must not fall back to HSV, the mode of a
    // new record.
    d.PushButton3()->click();
    ExpectShown(d, {1, 0, 0, 0, QStringLiteral("0|0|0"), kRgbTags}, "reset in RGB");
    EXPECT_EQ(d.SettingDict()->Value("AnsExchangeType").ToString(), QStringLiteral("RGB"));
    EXPECT_EQ(d.AttachedPreview(), RgbOf(photo, 0, 0, 0));
    d.PushButton1()->click();
  });
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Value("AnsExchangeType").ToString(), QStringLiteral("RGB"));
  for (const char* key : {"R", "G", "B"}) EXPECT_EQ(answer->Value(key).ToInt64(), 0) << key;
}

TEST_F(ColourDialogTest, OnlyOkAnswersYesAndEveryWayOutKeepsTheMovedValues) {
  // Cancel, Escape and the close button answer no; the values moved stay in the record.
  const std::vector<std::pair<const char*, std::function<void(WinPicEdit_HSV&)>>> noWays = {
      {"cancel", [](WinPicEdit_HSV& d) { d.PushButton2()->click(); }},
      {"escape",
       [](WinPicEdit_HSV& d) {
         // Sent directly rather than posted, so the dialog has handled the key by the time the
         // checks after leave run.
         QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&d, &escape);
       }},
      {"close button", [](WinPicEdit_HSV& d) { d.close(); }},
  };
  // Each way out gets its own number, 10, 20 and 30, so a value left from the previous round
  // cannot pass for the new one.
  int value = 10;
  for (const auto& [name, leave] : noWays) {
    bool wasModal = false;
    const auto answer = Use(QImage(), [&](WinPicEdit_HSV& d) {
      // Noted inside the act, since the question is whether the dialog is modal while it is open.
      wasModal = d.isModal() && d.windowModality() == Qt::ApplicationModal;
      d.SlH()->setValue(value);
      leave(d);
      EXPECT_FALSE(d.isVisible()) << name;
      EXPECT_FALSE(d.IsUserAnserOk()) << name;
    });
    EXPECT_TRUE(wasModal) << name;
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->Value("UserSelectedOK").ToBoolean()) << name;
    EXPECT_EQ(answer->Value("H").ToInt64(), value) << name;
    // A new dialog object reads the moved value from the shared record, although the previous one
    // was not confirmed.
    Use(QImage(), [&](WinPicEdit_HSV& d) { EXPECT_EQ(d.SlH()->value(), value) << name << ", next opening"; });
    value += 10;
  }

  std::shared_ptr<Dictionary> record;
  const auto yes = Use(QImage(), [&](WinPicEdit_HSV& d) {
    EXPECT_TRUE(d.PushButton1()->isDefault());
    d.PopupMenu1()->setCurrentIndex(1);
    d.SlS()->setValue(-30);
    d.PushButton1()->click();
    EXPECT_TRUE(d.IsUserAnserOk());
    // Kept so that the record can be compared with the store and with the answer after the dialog
    // is gone.
    record = d.SettingDict();
  });
  ASSERT_TRUE(yes);
  EXPECT_TRUE(yes->Value("UserSelectedOK").ToBoolean());
  EXPECT_EQ(yes->Value("AnsExchangeType").ToString(), QStringLiteral("RGB"));
  EXPECT_EQ(yes->Value("G").ToInt64(), -30);
  EXPECT_EQ(PicEditPrefCenter::GetDict(kName), record);

  // The answer is a copy both ways.
  yes->SetValue("G", 99);
  // Changing the answer to 99 leaves the record at -30, and the change to the record below does
  // not reach the answer. A caller may therefore keep or alter its answer freely.
  EXPECT_EQ(record->Value("G").ToInt64(), -30);
  record->SetValue("R", 12);
  EXPECT_FALSE(yes->Value("R").ToInt64() == 12);
}

TEST_F(ColourDialogTest, WithoutARecordTheAnswerIsEmptyAndTheDialogSaysNo) {
  // Never shown, so no record has been bound; the answer must then be an empty dictionary and not
  // null.
  WinPicEdit_HSV dialog;
  const auto answer = dialog.GetSettingDict();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Count(), 0);
  EXPECT_FALSE(dialog.IsUserAnserOk());
  EXPECT_EQ(dialog.SigName(), kName);
}

TEST_F(ColourDialogTest, ThePreviewFitsTheViewAndIsNeverEnlarged) {
  const struct {
    QSize source;
    double scale;
  } cases[] = {{{400, 300}, 0.5}, {{200, 380}, 0.5}, {{50, 40}, 1.0}};
  for (const auto& c : cases) {
    Use(Photo(c.source.width(), c.source.height()), [&](WinPicEdit_HSV& d) {
      ASSERT_EQ(d.CanPreview()->size(), QSize(200, 190));
      EXPECT_DOUBLE_EQ(d.CanPreview()->ResizeScale(), c.scale) << c.source.width();
      // The view keeps the picture in its full size; the reduction is left to its scale.
      EXPECT_EQ(d.CanPreview()->Image().size(), c.source);
      // Becoming the active window draws the preview again.
      d.CanPreview()->SetImage(QImage());
      QEvent activate(QEvent::WindowActivate);
      QApplication::sendEvent(&d, &activate);
      EXPECT_EQ(d.CanPreview()->Image().size(), c.source);
    });
  }
}

// A preview the memory cannot hold is left out and logged, never told: no alert at each move of
// a slider, and the last preview stays.
TEST_F(ColourDialogTest, APreviewThatCannotBeMadeIsLoggedNotTold) {
  TestSupport::ScopedDialogs dialogs;
  // 2048 x 2048 pixels of four bytes are 16 MB, well above the 4 MB ceiling set below, so the copy
  // for a new preview cannot be allocated.
  QImage big(2048, 2048, QImage::Format_ARGB32);  // 16 MB
  big.fill(Qt::gray);
  bool skipped = false;
  Use(big, [&](WinPicEdit_HSV& d) {
    const QImage last = d.AttachedPreview();
    ASSERT_FALSE(last.isNull());
    // Empties the log, so the count below covers the failed drawing and nothing from the opening.
    log_.Take();
    {
      // Confined to this block, because the checks that follow need memory themselves.
      EditTaskTesting::ScopedMemoryCeiling ceiling(4 << 20);
      skipped = !ceiling.Usable();
      // This leaves the lambda and not the test, so the skip is noted and carried out after Use
      // has closed the dialog.
      if (skipped) return;
      d.DrawPreview();
    }
    // Equal cache keys mean the same image and not just equal pixels, so the old preview was kept
    // and not rebuilt.
    EXPECT_EQ(d.AttachedPreview().cacheKey(), last.cacheKey());
    EXPECT_EQ(log_.Take(QStringLiteral("!WinPicEdit_HSV|Exception:OutOfMemoryException;")).size(), 1);
  });
  if (skipped) GTEST_SKIP() << "no memory ceiling under a memory checker";
  EXPECT_TRUE(dialogs->alerts.empty());
}

TEST_F(ColourDialogTest, ARecordLackingKeysGetsTheirDefaultsAndOpens) {
  // The missing S becomes 100, the missing mode HSV, and the text in G becomes 0. The values that
  // are present keep their numbers, so a repair touches no more than the key named in filled.
  const struct {
    const char* name;
    const char* mode;
    std::vector<std::pair<const char*, Variant>> values;
    Shown shown;
    QString filled;
  } cases[] = {
      {"without S", "HSV", {{"H", -20}, {"V", 80}, {"R", 0}, {"G", 0}, {"B", 0}},
       {0, -20, 100, 80, QStringLiteral("-20|100%|80%"), kHsvTags}, QStringLiteral("S")},
      {"without a mode", nullptr,
       {{"H", 10}, {"S", 50}, {"V", 60}, {"R", 0}, {"G", 0}, {"B", 0}},
       {0, 10, 50, 60, QStringLiteral("+10|50%|60%"), kHsvTags}, QStringLiteral("AnsExchangeType")},
      {"G not a number", "RGB",
       {{"H", 0}, {"S", 100}, {"V", 100}, {"R", 3}, {"G", "lots"}, {"B", -4}},
       {1, 3, 0, -4, QStringLiteral("+3|0|-4"), kRgbTags}, QStringLiteral("G")},
  };
  for (const auto& c : cases) {
    PicEditPrefCenter::DiscardPicEditPrefCenter();
    const auto record = Store(c.mode, c.values);
    // Set by the act, so a dialog that failed to open cannot let the case pass unnoticed.
    bool opened = false;
    Use(QImage(), [&](WinPicEdit_HSV& d) {
      opened = true;
      ExpectShown(d, c.shown, c.name);
    });
    EXPECT_TRUE(opened) << c.name;
    const QStringList errors = log_.Take("!");
    // One fault gives one log line, which ends with the name of the key that was filled in.
    ASSERT_EQ(errors.size(), 1) << c.name;
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("!WinPicEdit_HSV|"))) << c.name;
    EXPECT_TRUE(errors[0].endsWith(c.filled)) << errors[0].toStdString();

    // The repair is in the store's record and reaches the file at quit.
    PicEditMng::SavePicEditMng();
    // Drops the store from memory after saving, so the next read has to come from the file.
    PicEditPrefCenter::DiscardPicEditPrefCenter();
    const auto saved = PicEditPrefCenter::GetDict(kName);
    ASSERT_TRUE(saved) << c.name;
    for (const char* key : {"H", "S", "V", "R", "G", "B"}) EXPECT_TRUE(saved->Value(key).IsNumber()) << c.name << key;
    // The second slider belongs to S or G: the cases expect 100, 50 and 0 here.
    EXPECT_EQ(saved->Value(c.shown.row == 0 ? "S" : "G").ToInt64(), c.shown.s) << c.name;
    EXPECT_EQ(saved->Value("AnsExchangeType").ToString(), QLatin1String(c.shown.row == 0 ? "HSV" : "RGB")) << c.name;
  }
}

TEST_F(ColourDialogTest, TheWindowKeepsItsControlsAnchoredAndItsFocusOrder) {
  Use(QImage(), [](WinPicEdit_HSV& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("色調の変更"));
    EXPECT_EQ(d.size(), QSize(526, 281));
    EXPECT_EQ(d.minimumSize(), QSize(64, 64));
    EXPECT_TRUE(d.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(d.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(d.STH()->font().pixelSize(), 10);
    EXPECT_EQ(d.STTagH()->font().pixelSize(), 12);
    EXPECT_EQ(d.SlH()->pageStep(), 20);

    std::vector<QWidget*> chain;
    // The focus chain is a ring, so the walk ends when it is back at the first slider; the limit
    // of 50 stops it if it never gets there. Hidden widgets and those that Tab skips are left out.
    for (QWidget* w = d.SlH()->nextInFocusChain(); w != d.SlH() && chain.size() < 50; w = w->nextInFocusChain())
      if (w->isVisibleTo(&d) && (w->focusPolicy() & Qt::TabFocus)) chain.push_back(w);
    EXPECT_EQ(chain, (std::vector<QWidget*>{d.SlS(), d.SlV(), d.PushButton1(), d.PushButton2(), d.PushButton3(),
                                             d.PopupMenu1()}));
    EXPECT_EQ(d.CanPreview()->focusPolicy(), Qt::NoFocus);

    // 100 wider and 50 higher than the starting size of 526 x 281.
    d.resize(626, 331);
    // Waits, as the controls may move only once the resize has been handled. At 626 x 331 the
    // expected place leaves 27 pixels to the right of OK and 20 below it.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return d.PushButton1()->geometry() == QRect(530, 291, 69, 20); }))
        << "OK keeps its place to the right and bottom edges";
    EXPECT_EQ(d.SlH()->geometry(), QRect(369, 77, 211, 16));
    EXPECT_EQ(d.PopupMenu1()->geometry(), QRect(438, 21, 149, 20));
    // The preview takes up the whole growth, from 200 x 190 to 300 x 240.
    EXPECT_EQ(d.CanPreview()->geometry(), QRect(14, 21, 300, 240));
  });
}

// The colour change edit opens the dialog through the registered maker and takes its answer.
TEST_F(ColourDialogTest, TheColourChangeEditTakesTheAnswer) {
  // Registration comes first, since it is what lets the factory below make the real dialog.
  PicEditRegistration::Register();
  EXPECT_TRUE(dynamic_cast<WinPicEdit_HSV*>(WinPicEdit_HSV_IF::Make(nullptr).get()));

  // The same sliders lead to different units: hue 30 arrives as 0.3 and a stored saturation of 50
  // as 0.5, but red 40 stays 40. After a cancel the task keeps its default mode and a zero hue.
  const struct {
    const char* name;
    const char* storedMode;
    std::function<void(WinPicEdit_HSV&)> act;
    bool confirmed;
    int64_t mode;
    double TPicEditChangeColor::*param;
    double value;
  } cases[] = {
      {"hue 30", nullptr,
       [](WinPicEdit_HSV& d) {
         d.SlH()->setValue(30);
         d.PushButton1()->click();
       },
       true, TPicEditChangeColor::kHSV, &TPicEditChangeColor::ParamH, 0.3},
      {"red 40", nullptr,
       [](WinPicEdit_HSV& d) {
         d.PopupMenu1()->setCurrentIndex(1);
         d.SlH()->setValue(40);
         d.PushButton1()->click();
       },
       true, TPicEditChangeColor::kRGB, &TPicEditChangeColor::ParamR, 40},
      {"stored hsv", "hsv", [](WinPicEdit_HSV& d) { d.PushButton1()->click(); }, true, TPicEditChangeColor::kHSV,
       &TPicEditChangeColor::ParamS, 0.5},
      {"cancel", nullptr, [](WinPicEdit_HSV& d) { d.PushButton2()->click(); }, false, TPicEditChangeColor::kHSV,
       &TPicEditChangeColor::ParamH, 0},
  };
  for (const auto& c : cases) {
    // Starts each case from a fresh store, or the values moved in one case would greet the next
    // dialog.
    PicEditPrefCenter::DiscardPicEditPrefCenter();
    if (c.storedMode) Store(c.storedMode, {{"H", 0}, {"S", 50}, {"V", 100}, {"R", 0}, {"G", 0}, {"B", 0}});
    // Stays empty if no dialog is opened, and the size check below then fails.
    std::optional<QSize> shown;
    const ServiceScope scope = WinPicEdit_HSV_IF::SetFactory([&](QWidget* parent) {
      auto dialog = std::make_unique<WinPicEdit_HSV>(parent);
      WinPicEdit_HSV* d = dialog.get();
      // The edit shows the dialog after this factory returns, so the act has to be queued here.
      // The pointer is captured by value because it is local to the factory; the other captures
      // live in the loop, which outlasts the dialog.
      QTimer::singleShot(0, d, [&, d] {
        shown = d->ParmPreviewPic.size();
        c.act(*d);
      });
      return dialog;
    });
    auto task = MakeTask<TPicEditChangeColor>();
    EXPECT_EQ(task->OpenSettingWindow(Photo(800, 600)), c.confirmed) << c.name;
    // The edit passes on a reduced picture: 800 x 600 at a quarter is 200 x 150.
    EXPECT_EQ(shown.value_or(QSize()), QSize(200, 150)) << c.name;
    EXPECT_EQ(task->ParamColorMode, c.mode) << c.name;
    EXPECT_DOUBLE_EQ((*task).*c.param, c.value) << c.name;
  }
}

}  // namespace
