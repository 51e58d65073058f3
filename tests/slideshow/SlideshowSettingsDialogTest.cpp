// The settings dialog and the slideshow's entry points: loading and writing back settings, the
// live preview, the default settings in the preference store, and the shows started from a
// folder or a list.
#include "SlideshowTestSupport.h"

#include "core/AppPref.h"
#include "core/DictionaryServices.h"
#include "files/OrvelFolder.h"
#include "messages/MC.h"
#include "slideshow/MivoSlideshowMng.h"
#include "slideshow/WinMivoSlideSetting.h"
#include "viewer/ViewerServices.h"
#include "widgets/ColorWell.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <functional>

namespace SlideshowTest {
namespace {

// Each test drives a real modal dialog. A modal call blocks, so the work to do in the dialog is
// queued as a timer first and runs inside the dialog's own event loop. The tests then judge the
// outcome from the return value, the settings object, the preference store or the log. The store
// and the cached default settings are process-wide, so the fixture resets both around each test.
class SettingsDialogTest : public SlideshowFixture {
 protected:
  // The store is set up before the cached defaults are dropped. With null set, the next
  // DefaultSetting() reads the store again instead of handing out an object from an earlier test.
  SettingsDialogTest() {
    AppPref::InitAppPref();
    MivoSlideshowMng::SetDefaultSetting(nullptr);
  }
  // Undoes the constructor in reverse order: first the cached defaults go, then the store they
  // were read from.
  ~SettingsDialogTest() override {
    MivoSlideshowMng::SetDefaultSetting(nullptr);
    AppPref::DiscardAppPref();
  }

  // Runs ShowSettingModal on settings; act sees the running dialog, then ends it.
  static bool RunDialog(const std::shared_ptr<MivoSlideshowSettings>& settings,
                        std::function<void(WinMivoSlideSetting&)> act) {
    // Must be queued before ShowSettingModal, which does not return until the dialog has ended.
    // The lambda holds its own copy of act.
    QTimer::singleShot(0, [act] {
      auto* dialog = dynamic_cast<WinMivoSlideSetting*>(QApplication::activeModalWidget());
      // A failed ASSERT leaves just this lambda, which keeps act from being called on a null
      // pointer.
      ASSERT_TRUE(dialog);
      act(*dialog);
      // An act that pressed OK or Cancel has already hidden the dialog. One that merely looked at
      // it leaves it open, and without this reject the modal call would never return. Such a run
      // gives false.
      if (dialog->isVisible()) dialog->reject();
    });
    WinMivoSlideSetting dialog;
    return dialog.ShowSettingModal(settings);
  }
  // The same through the entry point, on the default settings.
  static void RunSettingWindow(std::function<void(WinMivoSlideSetting&)> act) {
    // OpenSettingWindow makes its dialog itself, so the active modal widget is the way to reach
    // it.
    QTimer::singleShot(0, [act] {
      auto* dialog = dynamic_cast<WinMivoSlideSetting*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dialog);
      act(*dialog);
      if (dialog->isVisible()) dialog->reject();
    });
    // False is expected here after OK, after Cancel and after a failure alike, so callers learn
    // what happened from the store, the defaults or the log.
    EXPECT_FALSE(MivoSlideshowMng::OpenSettingWindow());
  }
  static void Ok(WinMivoSlideSetting& dialog) { dialog.OKButton()->click(); }

  // Sample pictures in a shipped data folder: the data folder is copied from it on first use.
  void ShipSamples() {
    // Call this before a dialog is opened, since the samples are looked for when the first preview
    // starts.
    fs::create_directories(shipped_.Path() / "Data");
    const QImage one = SamplePicture(Qt::blue);
    const QImage two = SamplePicture(Qt::green);
    // Sample 1 is plain blue and sample 2 plain green, so one pixel of a preview tells which of
    // them is on show.
    ASSERT_TRUE(one.save(QString::fromStdString((shipped_.Path() / "Data" / "sampleimg1.jpg").string())));
    ASSERT_TRUE(two.save(QString::fromStdString((shipped_.Path() / "Data" / "sampleimg2.jpg").string())));
  }
  static QImage SamplePicture(const QColor& colour) {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(colour);
    return image;
  }
  static QColor Middle(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }
  // JPEG is lossy, so each channel may be off by up to 39. Blue and green differ by 255 in two
  // channels and cannot be taken for each other.
  static bool Near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
  }

  // Stays empty unless a test calls ShipSamples; without it the preview has no sample pictures.
  TestSupport::ScopedTempDir shipped_{"ORVEL_DATA_DIR"};
};

TEST_F(SettingsDialogTest, LoadsTheSettingsAndOkWritesThemBack) {
  // Settings hold seconds and the sliders milliseconds. The stored columns are what OK writes back
  // from the sliders, so clamping and cutting reach the settings: 60 s becomes 13000 and then
  // 13.0, and 1.001 s, which multiplies to a hair under 1001, becomes 1000 and then 1.0. The
  // labels are cut further than the stored value: 0.25 s reads 0.2 but is stored as 0.25.
  const struct {
    const char* name;
    double interval, length;
    int intervalSlider, lengthSlider;
    const char* intervalLabel;
    const char* lengthLabel;
    double storedInterval, storedLength;
  } cases[] = {
      {"whole seconds", 4, 2, 4000, 2000, "4秒", "2秒", 4.0, 2.0},
      {"a quarter second", 0.25, 1.5, 250, 1500, "0.2秒", "1.5秒", 0.25, 1.5},
      {"just under a whole millisecond", 4, 1.001, 4000, 1000, "4秒", "1秒", 4.0, 1.0},
      {"the interval slider's first value", 0.1, 10, 100, 10000, "0.1秒", "10秒", 0.1, 10.0},
      {"outside the ranges: clamped", 60, 0.01, 13000, 100, "13秒", "0.1秒", 13.0, 0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto settings = std::make_shared<MivoSlideshowSettings>();
    settings->Interval = c.interval;
    settings->EffectLength = c.length;
    // These flags and the colour are the opposite of, or differ from, what new settings hold, so a
    // control left at its default would show up.
    settings->IsAutoPlay = false;
    settings->IsFullScreen = false;
    settings->IsRepeat = true;
    settings->BackgroundColor = QColor(10, 20, 30);
    EXPECT_TRUE(RunDialog(settings, [&](WinMivoSlideSetting& dialog) {
      EXPECT_EQ(dialog.SlInterval()->value(), c.intervalSlider);
      EXPECT_EQ(dialog.SlTransitionLen()->value(), c.lengthSlider);
      EXPECT_EQ(dialog.STInterval()->text(), QString::fromUtf8(c.intervalLabel));
      EXPECT_EQ(dialog.STTransitionLen()->text(), QString::fromUtf8(c.lengthLabel));
      // Button id 0 stands for changing by hand and id 1 for automatic play.
      EXPECT_EQ(dialog.RBNext()->checkedId(), 0);
      EXPECT_FALSE(dialog.CBFullScreen()->isChecked());
      EXPECT_TRUE(dialog.CBRepeat()->isChecked());
      EXPECT_EQ(dialog.CWBackColor()->SelColor, QColor(10, 20, 30));
      Ok(dialog);
    }));
    // Written on OK even though no control was touched, which is why an out-of-range value comes
    // back clamped.
    EXPECT_DOUBLE_EQ(settings->Interval, c.storedInterval);
    EXPECT_DOUBLE_EQ(settings->EffectLength, c.storedLength);
    EXPECT_FALSE(settings->IsAutoPlay);
    EXPECT_FALSE(settings->IsFullScreen);
    EXPECT_TRUE(settings->IsRepeat);
    EXPECT_EQ(settings->BackgroundColor, QColor(10, 20, 30));
  }

  // The controls' values go back on OK.
  auto settings = std::make_shared<MivoSlideshowSettings>();
  // New settings play automatically, hence id 1 before the click on button 0 turns that off.
  EXPECT_TRUE(RunDialog(settings, [](WinMivoSlideSetting& dialog) {
    EXPECT_EQ(dialog.RBNext()->checkedId(), 1);
    dialog.RBNext()->button(0)->click();
    // Repeat is off in new settings, so one click turns it on.
    dialog.CBRepeat()->click();
    // The label cuts 1550 to 1.5 while OK stores the full 1.55.
    dialog.SlInterval()->setValue(1550);
    EXPECT_EQ(dialog.STInterval()->text(), QStringLiteral("1.5秒"));
    dialog.CWBackColor()->SelColor = Qt::white;
    dialog.LBTransition()->setCurrentRow(2);
    Ok(dialog);
  }));
  EXPECT_FALSE(settings->IsAutoPlay);
  EXPECT_TRUE(settings->IsRepeat);
  EXPECT_DOUBLE_EQ(settings->Interval, 1.55);
  EXPECT_EQ(settings->BackgroundColor, QColor(Qt::white));
  // Rows follow the order of TransitionNames(), so row 2 must come back as the name at index 2.
  EXPECT_EQ(MivoSlideshowMng::NameForTransition(settings->Transition()), MivoSlideshowMng::TransitionNames()[2]);
}

TEST(SlideshowSamples, TwoPicturesAreShipped) {
  for (const char* name : {"sampleimg1.jpg", "sampleimg2.jpg"}) {
    // Reads the shipped files themselves, without the fixture's temporary folder. A missing or
    // unreadable file gives a null image of size 0 x 0, which fails the size check.
    const QImage sample(QString::fromUtf8(ORVEL_SHIPPED_DATA "/Data/") + QString::fromUtf8(name));
    EXPECT_EQ(sample.size(), QSize(800, 600)) << name;
  }
}

TEST_F(SettingsDialogTest, TimeLabelsCutToTenths) {
  // Tenths are cut, not rounded: 199 ms gives 0.1 and 1550 ms gives 1.5. A whole number of seconds
  // has no decimal part, so 4000 gives 4.
  for (const auto& [value, text] : std::vector<std::pair<int, const char*>>{
           {13000, "13秒"}, {100, "0.1秒"}, {1550, "1.5秒"}, {199, "0.1秒"}, {4000, "4秒"}})
    EXPECT_EQ(WinMivoSlideSetting::TimeLabel(value), QString::fromUtf8(text)) << value;
}

TEST_F(SettingsDialogTest, CancelEscapeAndTheCloseBoxChangeNothing) {
  // Three ways out of the dialog that must all count as a refusal: the button, the key and the
  // window's own close.
  const std::vector<std::pair<const char*, std::function<void(WinMivoSlideSetting&)>>> ends = {
      {"cancel", [](WinMivoSlideSetting& d) { d.CancelButton()->click(); }},
      {"escape", [](WinMivoSlideSetting& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
      {"close box", [](WinMivoSlideSetting& d) { d.close(); }},
  };
  for (const auto& [name, end] : ends) {
    SCOPED_TRACE(name);
    auto settings = std::make_shared<MivoSlideshowSettings>();
    settings->SetTransition(MivoSlideshowMng::TransitionForName(QStringLiteral("CIBloom")));
    // The archive covers the stored fields but holds the transition by name alone, so the
    // transition object is kept separately to compare its identity.
    const QByteArray before = settings->Archive();
    const auto transition = settings->Transition();
    EXPECT_FALSE(RunDialog(settings, [&end](WinMivoSlideSetting& dialog) {
      // Every control is moved off its loaded value, so a value written too early would alter the
      // archive.
      dialog.SlInterval()->setValue(9000);
      dialog.SlTransitionLen()->setValue(300);
      dialog.RBNext()->button(0)->click();
      dialog.CBFullScreen()->click();
      dialog.CBRepeat()->click();
      dialog.CWBackColor()->SelColor = Qt::red;
      dialog.LBTransition()->setCurrentRow(0);  // plays a preview
      end(dialog);
      // Proves that end closed the dialog by itself; otherwise the reject in RunDialog would
      // produce the same false and hide the difference.
      EXPECT_FALSE(dialog.isVisible());
    }));
    EXPECT_EQ(settings->Archive(), before);
    EXPECT_EQ(settings->Transition(), transition);
  }
  // Null settings are refused with false. No timer is queued here to end a dialog, so a modal loop
  // started by this call would hang the test.
  EXPECT_FALSE(WinMivoSlideSetting().ShowSettingModal(nullptr));
}

TEST_F(SettingsDialogTest, TheListOffersNineTransitionsAndSelectsTheSettingsOne) {
  auto settings = std::make_shared<MivoSlideshowSettings>();
  settings->SetTransition(MivoSlideshowMng::TransitionForName(QStringLiteral("CIBloom")));
  EXPECT_TRUE(RunDialog(settings, [](WinMivoSlideSetting& dialog) {
    // Row i belongs to name i, but the list shows the transition's display name, not the name used
    // for lookup and storage.
    const QStringList names = MivoSlideshowMng::TransitionNames();
    // The ASSERT also guards the loop, which indexes both the rows and the names up to 8.
    ASSERT_EQ(dialog.LBTransition()->count(), 9);
    for (int i = 0; i < 9; ++i)
      EXPECT_EQ(dialog.LBTransition()->item(i)->text(),
                MivoSlideshowMng::TransitionForName(names[i])->GetDisplayName());
    ASSERT_EQ(dialog.LBTransition()->selectedItems().size(), 1);
    // Exactly one row is selected, and it is found by the position of the stored name in the names
    // list.
    EXPECT_EQ(dialog.LBTransition()->row(dialog.LBTransition()->selectedItems()[0]), names.indexOf("CIBloom"));
    // Selecting it played the first preview with the row's own transition.
    EXPECT_TRUE(dialog.CanPreview()->Transition);
    EXPECT_EQ(MivoSlideshowMng::NameForTransition(dialog.CanPreview()->Transition), QStringLiteral("CIBloom"));
    Ok(dialog);
  }));
  // OK keeps the row's object, the one the preview played.
  EXPECT_EQ(MivoSlideshowMng::NameForTransition(settings->Transition()), QStringLiteral("CIBloom"));

  // A transition that is not offered selects nothing, plays nothing; OK clears it (next: a flash).
  settings->SetTransition(MivoSlideshowMng::TransitionForName(QStringLiteral("CIPageCurlTransition")));
  // The page curl can be made by name but is not among the nine rows, so the dialog opens with
  // nothing selected.
  EXPECT_TRUE(RunDialog(settings, [](WinMivoSlideSetting& dialog) {
    EXPECT_TRUE(dialog.LBTransition()->selectedItems().isEmpty());
    // No tweener means that no preview was started, unlike the case above where selecting the row
    // played one.
    EXPECT_FALSE(dialog.CanPreview()->GetTweener());
    EXPECT_FALSE(dialog.CanPreview()->Transition);
    Ok(dialog);
  }));
  // With its transition cleared, the settings make a flash the next time they are asked for one.
  EXPECT_EQ(MivoSlideshowMng::NameForTransition(settings->Transition()), QStringLiteral("CIFlashTransition"));
}

TEST_F(SettingsDialogTest, PreviewsAlternateTheSamplesWithTheChosenColourAndLength) {
  // Has to come before RunDialog, because opening the dialog already plays the first preview.
  ShipSamples();
  auto settings = std::make_shared<MivoSlideshowSettings>();
  settings->SetTransition(MivoSlideshowMng::TransitionForName(QStringLiteral("CIDissolveTransition")));
  EXPECT_FALSE(RunDialog(settings, [this](WinMivoSlideSetting& dialog) {
    MivoSlideView* preview = dialog.CanPreview();
    ASSERT_TRUE(dialog.NextSample());
    // The first preview (the settings' row) went to the second sample.
    EXPECT_TRUE(dialog.NextSample()->FolderItem().filename() == "sampleimg1.jpg");
    // The incoming picture is sample 2 (green), and NextSample has already moved on to sample 1
    // for the preview after it.
    EXPECT_TRUE(Near(Middle(preview->GetImageNext()), Qt::green));
    // Ends the running change so that the grabbed picture is the finished one, not a mix of two.
    FinishChange(preview);
    // The preview began before the dialog showed, and still draws its picture.
    EXPECT_TRUE(Near(Middle(preview->grab().toImage()), Qt::green));
    dialog.CWBackColor()->SelColor = Qt::red;
    dialog.SlTransitionLen()->setValue(700);
    EXPECT_EQ(preview->BackgroundColor, QColor(Qt::black));  // the settings' colour: no restart for a new one
    // Choosing a row starts a preview, and that is when the new colour and length are picked up:
    // 700 ms becomes 0.7 s.
    dialog.LBTransition()->setCurrentRow(1);
    EXPECT_EQ(preview->BackgroundColor, QColor(Qt::red));
    EXPECT_DOUBLE_EQ(preview->TransitionLength, 0.7);
    // The second preview goes back to sample 1 (blue) and puts sample 2 next in line, so the two
    // take turns.
    EXPECT_TRUE(Near(Middle(preview->GetImageNext()), Qt::blue));
    EXPECT_TRUE(dialog.NextSample()->FolderItem().filename() == "sampleimg2.jpg");
  }));
}

TEST_F(SettingsDialogTest, ReleasingTheLengthSliderWithinTenSecondsPlaysOnePreview) {
  auto settings = std::make_shared<MivoSlideshowSettings>();
  settings->SetTransition(MivoSlideshowMng::TransitionForName(QStringLiteral("CIDissolveTransition")));
  EXPECT_FALSE(RunDialog(settings, [this](WinMivoSlideSetting& dialog) {
    MivoSlideView* preview = dialog.CanPreview();
    // Opening the dialog played a preview for the selected row. It must be over, or IsChanging
    // below would report that one.
    FinishChange(preview);
    // No samples: the preview plays between plain slides.
    EXPECT_FALSE(dialog.NextSample());
    EXPECT_EQ(Middle(preview->GetImage()), QColor(Qt::black));
    // The slider receives a whole click, but the button reported by input_ stays down until a step
    // below calls Release. The value is then moved by 500 ms so that a new preview has a different
    // length to show.
    const auto press = [&] {
      input_->Press();
      QSlider* slider = dialog.SlTransitionLen();
      QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, slider->rect().center());
      QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, slider->rect().center());
      slider->setValue(slider->value() + 500);
    };
    // Released within 10 s: one preview with the new length.
    press();
    // Read from the slider, not worked out as 2500, because the click may move the handle as well.
    const double length = dialog.SlTransitionLen()->value() / 1000.0;
    // The clock counts microseconds, so this is 9 s, just inside the limit, and passes without
    // waiting.
    clock_->Advance(int64_t{9} * 1000 * 1000);
    input_->Release();
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return IsChanging(preview); }));
    EXPECT_DOUBLE_EQ(preview->TransitionLength, length);
    FinishChange(preview);
    // Leaves time for a second preview to start, which would be one too many for a single release.
    TestSupport::PumpFor(150);
    EXPECT_FALSE(IsChanging(preview));

    // Held past 10 s: nothing.
    press();
    clock_->Advance(int64_t{11} * 1000 * 1000);
    // Events run while the button is still down, so the dialog can notice that the time is up
    // before the release comes.
    TestSupport::PumpFor(150);
    input_->Release();
    TestSupport::PumpFor(150);
    EXPECT_FALSE(IsChanging(preview));
    // The slider has moved another 500 ms, yet the preview keeps the length of the last one it
    // played.
    EXPECT_DOUBLE_EQ(preview->TransitionLength, length);
  }));
}

TEST_F(SettingsDialogTest, DefaultSettingsComeFromTheStoreOnceAndPlainWhenMissingOrDamaged) {
  const auto first = MivoSlideshowMng::DefaultSetting();
  // The same object comes back on each call, so changes made to it are seen by everyone who asks
  // for the defaults.
  EXPECT_EQ(MivoSlideshowMng::DefaultSetting(), first);
  EXPECT_DOUBLE_EQ(first->Interval, 4.0);
  EXPECT_DOUBLE_EQ(first->EffectLength, 2.0);
  EXPECT_TRUE(first->Files()->Count() == 0);

  MivoSlideshowSettings stored;
  stored.Interval = 10;
  // Stored names are looked up without regard to case: "cibloom" comes back as CIBloom.
  stored.SetTransition(MivoSlideshowMng::TransitionForName(QStringLiteral("cibloom")));
  auto dict = std::make_shared<Dictionary>();
  dict->SetValue(QStringLiteral("DefaultSetting"), Variant(stored.Archive()));
  AppPref::AppPref_SetDict(QStringLiteral("Class:MivoSlideshowMng"), dict);
  // Without dropping the cached object the next read would return the first one and never look at
  // the store.
  MivoSlideshowMng::SetDefaultSetting(nullptr);
  EXPECT_DOUBLE_EQ(MivoSlideshowMng::DefaultSetting()->Interval, 10.0);
  EXPECT_EQ(MivoSlideshowMng::NameForTransition(MivoSlideshowMng::DefaultSetting()->Transition()),
            QStringLiteral("CIBloom"));

  // The store holds this same dictionary object, so changing it here is enough and no second
  // AppPref_SetDict is needed.
  dict->SetValue(QStringLiteral("DefaultSetting"), Variant(QByteArray("not an archive")));
  MivoSlideshowMng::SetDefaultSetting(nullptr);
  // Dropping the defaults reads nothing and logs nothing. The damaged archive is met at the next
  // DefaultSetting(), which logs one row and falls back to plain settings.
  EXPECT_TRUE(log_.Take(QStringLiteral("!MivoSlideshoeMng")).isEmpty());
  EXPECT_DOUBLE_EQ(MivoSlideshowMng::DefaultSetting()->Interval, 4.0);
  const QStringList rows = log_.Take(QStringLiteral("!MivoSlideshoeMng"));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0].startsWith(QStringLiteral("!MivoSlideshoeMng|DefaultSetting: Exception:"))) << rows[0].toStdString();
}

TEST_F(SettingsDialogTest, OkStoresTheDefaultsWhichSurviveASaveAndCancelStoresNothing) {
  auto other = std::make_shared<Dictionary>();
  RunSettingWindow([](WinMivoSlideSetting& dialog) {
    dialog.SlInterval()->setValue(7000);
    dialog.CancelButton()->click();
  });
  // Cancel must not even create an empty dictionary under the class key.
  EXPECT_FALSE(AppPref::AppPref_GetDict(QStringLiteral("Class:MivoSlideshowMng")));
  EXPECT_DOUBLE_EQ(MivoSlideshowMng::DefaultSetting()->Interval, 4.0);

  // A new dictionary when none exists.
  RunSettingWindow([](WinMivoSlideSetting& dialog) {
    dialog.SlInterval()->setValue(7000);
    Ok(dialog);
  });
  auto dict = AppPref::AppPref_GetDict(QStringLiteral("Class:MivoSlideshowMng"));
  ASSERT_TRUE(dict);
  // Added to the live dictionary, so the next OK has to change its own entry in place; a fresh
  // dictionary would lose this one.
  dict->SetValue(QStringLiteral("Other"), Variant(QStringLiteral("kept")));
  // Other entries are kept.
  RunSettingWindow([](WinMivoSlideSetting& dialog) {
    dialog.SlInterval()->setValue(8000);
    Ok(dialog);
  });
  // Saving, discarding and loading again makes the values below come from what was saved, not from
  // objects still in memory.
  AppPref::SaveAppPref();
  AppPref::DiscardAppPref();
  AppPref::InitAppPref();
  dict = AppPref::AppPref_GetDict(QStringLiteral("Class:MivoSlideshowMng"));
  ASSERT_TRUE(dict);
  EXPECT_EQ(dict->Value(QStringLiteral("Other")).ToString(), QStringLiteral("kept"));
  // The cached defaults already say 8 s, so they are dropped to make the check read the stored
  // archive.
  MivoSlideshowMng::SetDefaultSetting(nullptr);
  EXPECT_DOUBLE_EQ(MivoSlideshowMng::DefaultSetting()->Interval, 8.0);
}

// Settings whose archive cannot be written.
class FailingSettings : public MivoSlideshowSettings {
 public:
  // OK archives the default settings to store them, so this fails after the dialog has taken the
  // click and while the result is being saved.
  QByteArray Archive() override { throw IOException(QStringLiteral("injected")); }
};

TEST_F(SettingsDialogTest, AFailureIsLoggedAndGoesNoFurther) {
  MivoSlideshowMng::SetDefaultSetting(std::make_shared<FailingSettings>());
  // Empties the log so that the comparison below sees just the rows of this run.
  log_.Take();
  // Also checks that the exception does not escape: RunSettingWindow expects a plain false from
  // the entry point.
  RunSettingWindow(Ok);
  EXPECT_EQ(log_.Take(QStringLiteral("!MivoSlideshoeMng")),
            QStringList{QStringLiteral("!MivoSlideshoeMng|fail to show and save settings: Exception:IOException;injected")});
}

class EntryPointTest : public SettingsDialogTest {
 protected:
  // A folder of the named files (pictures for .jpg and .png, text otherwise) with one selected.
  std::shared_ptr<OrvelFolder> Folder(const std::vector<std::string>& names, const std::string& selected) {
    // The counter gives each call its own folder (F1, F2 and so on), so files of an earlier call
    // never mix in.
    const fs::path folder = home_.Path() / ("F" + std::to_string(++folders_));
    fs::create_directories(folder);
    for (const std::string& name : names) {
      if (name.ends_with(".txt")) {
        // Opening for writing is enough to create the file; it stays empty.
        QFile text(QString::fromStdString((folder / name).string()));
        EXPECT_TRUE(text.open(QIODevice::WriteOnly));
      } else {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::gray);
        EXPECT_TRUE(image.save(QString::fromStdString((folder / name).string())));
      }
    }
    auto result = MakeFile<OrvelFolder>(folder);
    // Folder contents are numbered from 1 to Count(), unlike the file lists, which start at 0. An
    // empty selected name matches no file and leaves the folder without a selection.
    for (int64_t i = 1; i <= result->Count(); ++i)
      if (result->GetContentsAtNum(i)->FolderItem().filename() == selected) result->GetContentsAtNum(i)->SetSelect(true);
    return result;
  }
  // The shows running, oldest first.
  static std::vector<std::shared_ptr<MivoSlideshow>> Shows() {
    std::vector<std::shared_ptr<MivoSlideshow>> shows;
    // Other top-level windows may exist, and a show's window may no longer have a slideshow; both
    // are passed over.
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* view = dynamic_cast<WinMivoSlideShow*>(window); view && view->Slideshow())
        shows.push_back(view->Slideshow());
    return shows;
  }
  static QStringList Names(const std::shared_ptr<MivoSlideshow>& show) {
    QStringList names;
    const auto& files = show->Settings()->Files();
    for (int64_t i = 0; i < files->Count(); ++i)
      names << QString::fromStdString(files->GetFileAtIndex(i)->FolderItem().filename().string());
    return names;
  }
  // Runs the folder's show and gives its list; ends it.
  QStringList ShowOf(const std::shared_ptr<OrvelFolder>& folder) {
    SlideshowService::Get()->OpenSlideshow(folder);
    const auto shows = Shows();
    // Anything but one running show returns a text with the count, so the caller's comparison
    // fails with a readable message instead of shows[0] being read from an empty list.
    if (shows.size() != 1) return {QStringLiteral("shows: %1").arg(shows.size())};
    const QStringList names = Names(shows[0]);
    // The names have been copied by now. The show must be gone before the next call, which again
    // accepts exactly one.
    shows[0]->Close();
    shows[0]->Close();
    return names;
  }

  int folders_ = 0;
};

TEST_F(EntryPointTest, AFolderShowsFromItsSelectedPictureOnAndRoundToTheOnesBefore) {
  ASSERT_TRUE(SlideshowService::Get()->IsAvailable());
  // Folders list by name: the letters keep the order.
  EXPECT_EQ(ShowOf(Folder({"a.txt", "b.jpg", "c.png", "d.jpg"}, "b.jpg")), (QStringList{"b.jpg", "c.png", "d.jpg"}));
  // The selected file is no picture, so the show starts at the next picture after it, c.jpg, and
  // then wraps round to a.jpg.
  EXPECT_EQ(ShowOf(Folder({"a.jpg", "b.txt", "c.jpg"}, "b.txt")), (QStringList{"c.jpg", "a.jpg"}));
  // With nothing selected the show starts at the first picture.
  EXPECT_EQ(ShowOf(Folder({"a.jpg", "b.txt", "c.png"}, "")), (QStringList{"a.jpg", "c.png"}));
  EXPECT_TRUE(dialogs_->alerts.empty());
}

TEST_F(EntryPointTest, NothingToShowSaysSoAndStartsNoShow) {
  // Four ways of having no picture: just text files, an empty folder, an empty list and no list at
  // all. Each must raise one alert, which makes the four counted below.
  SlideshowService::Get()->OpenSlideshow(Folder({"a.txt", "b.txt"}, "a.txt"));
  SlideshowService::Get()->OpenSlideshow(Folder({}, ""));
  SlideshowService::Get()->OpenFileSlideshow(std::make_shared<OFList>());
  SlideshowService::Get()->OpenFileSlideshow(nullptr);
  EXPECT_TRUE(Shows().empty());
  ASSERT_EQ(dialogs_->alerts.size(), 4u);
  for (const AlertRequest& alert : dialogs_->alerts) {
    EXPECT_EQ(alert.message, QStringLiteral("スライドショーを実行できません"));
    EXPECT_EQ(alert.explanation, QStringLiteral("画像がありません。"));
    EXPECT_EQ(alert.actionCaption, QStringLiteral("OK"));
    // An empty cancel caption goes with a message that offers nothing to choose.
    EXPECT_TRUE(alert.cancelCaption.isEmpty());
    EXPECT_EQ(alert.iconIndex, 3);
  }
}

TEST_F(EntryPointTest, EveryShowRunsOnItsOwnCloneOfTheDefaults) {
  // Changed on the cached default object itself, so both shows started below should take these
  // values over.
  MivoSlideshowMng::DefaultSetting()->IsFullScreen = false;
  MivoSlideshowMng::DefaultSetting()->Interval = 6;
  const auto files = List(Pictures(2));
  SlideshowService::Get()->OpenFileSlideshow(files);
  SlideshowService::Get()->OpenFileSlideshow(files);
  const auto shows = Shows();
  ASSERT_EQ(shows.size(), 2u);
  EXPECT_NE(shows[0]->Settings(), shows[1]->Settings());
  EXPECT_NE(shows[0]->Settings(), MivoSlideshowMng::DefaultSetting());
  // The list of pictures is shared and not copied, although each show has its own settings.
  EXPECT_EQ(shows[0]->Settings()->Files(), files);
  EXPECT_DOUBLE_EQ(shows[1]->Settings()->Interval, 6.0);
  // Null means the picture on show. Both shows use the same file objects, so a mark seen in the
  // second would mean that the marks are shared.
  shows[0]->Settings()->ItemStatus(nullptr)->IsPickedup = true;
  EXPECT_EQ(shows[1]->Settings()->FilesHasMark(QStringLiteral("MarkPickup"))->Count(), 0);
  // The pictures are given to the clone, never to the defaults, which would otherwise carry them
  // into later shows and archives.
  EXPECT_EQ(MivoSlideshowMng::DefaultSetting()->Files()->Count(), 0);
  // Takes the mark off again, so the show does not end with a picture still picked up.
  shows[0]->Settings()->ItemStatus(nullptr)->IsPickedup = false;
}

}  // namespace
}  // namespace SlideshowTest
