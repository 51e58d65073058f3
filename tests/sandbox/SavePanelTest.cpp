// The save panel test window: the proposed type and its preselection, writing the about picture
// with the chosen options, the URL it keeps and lets go, cancel, a failed write, a type that
// cannot be written, and the alert with the options.
#include "sandbox/SandboxRegistration.h"
#include "sandbox/SaveOptionsWidget.h"
#include "sandbox/WinDebugSandBox_SavePanel.h"

#include "core/Dictionary.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "osbridge/FileFacts.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "widgets/AppResources.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Runs the save panel window against scripted dialogs. The fixture opens the window; Save types a
// name, plays the user in the picture options and presses the button, so a whole save is over when
// it returns. The tests then look at the requests and alerts the dialogs recorded, the file on
// disk, the kept ResultURL and the exceptions collected in reports_. A chosen file leads to the
// alert first, then the stored URL, then the writing. Two tests do without the fixture: one for
// the options widget alone, one for the launcher table.
QByteArray ReadBytes(const fs::path& file) {
  QFile f(QFile::decodeName(file.c_str()));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SavePanelTest : public ::testing::Test {
 protected:
  SavePanelTest() {
    ErrMng::SetSyslogSink([](int, const QString&) {});
    // The hook holds this, so the destructor has to clear it before reports_ is destroyed.
    ErrMng::SetExceptionReportHook([this](const std::exception_ptr& e) {
      reports_.push_back(ErrMng::ExceptionText(e));
      return false;
    });
    window_ = WinDebugSandBox_SavePanel::Instance();
    window_->show();
  }
  ~SavePanelTest() override {
    // The window goes while the hooks are still in place. Deleting through a null QPointer does
    // nothing, so a window that is already gone is no problem.
    delete window_.data();
    ErrMng::SetExceptionReportHook(nullptr);
    ErrMng::SetSyslogSink(nullptr);
  }

  // click() is synchronous: the handler, with the scripted dialogs it opens, has finished when
  // this returns.
  void Press(const char* name) { window_->Control<QPushButton>(name)->click(); }
  // "OpenPanel" with name in TFName, answered with file (empty: cancelled); options, when set,
  // plays the user in the dialog's accessory.
  void Save(const QString& name, const fs::path& file, std::function<void(SaveOptionsWidget&)> options = {}) {
    window_->Control<QLineEdit>("TFName")->setText(name);
    // Set anew by each Save, so one call's options never act in the next. The lambda copies the
    // function because it outlives this call.
    dialogs_->onTypedSave = [options](const SaveFileRequest& request) {
      auto* accessory = qobject_cast<SaveOptionsWidget*>(request.accessory);
      ASSERT_NE(accessory, nullptr);
      if (options) options(*accessory);
    };
    // The answer must be queued before the press, since the dialog asks for it during the click.
    if (!file.empty()) dialogs_->typedSaveAnswers.push_back({file, {}});
    Press("BOpenSavePanel");
  }
  // Finds the spin box by object name, so that name has to stay the same in the widget and in
  // these tests.
  static void SetQuality(SaveOptionsWidget& options, int quality) {
    options.findChild<QSpinBox*>(QStringLiteral("Quality"))->setValue(quality);
  }

  TestSupport::ScopedTempDir dir_;
  TestSupport::ScopedDialogs dialogs_;
  std::vector<QString> reports_;
  // Does not own the window. The destructor deletes it, while the scripted dialogs and the
  // temporary folder still exist.
  QPointer<WinDebugSandBox_SavePanel> window_;
};

TEST_F(SavePanelTest, TheNameProposesAWritableTypeAndTheOptionsPreselectIt) {
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("名称未設定"));
  EXPECT_EQ(window_->Content()->size(), QSize(419, 372));
  const QStringList writable = SaveOptionsWidget::WritableTypes();
  // JPEG has to come first: it is the type chosen below whenever the name proposes none.
  ASSERT_EQ(writable.value(0), QStringLiteral("public.jpeg"));
  EXPECT_TRUE(writable.contains(QStringLiteral("public.png")));
  // The proposal is empty for a type that can't be written (.gif), for no extension, and for
  // ".profile", whose leading dot starts a name and not an extension. In those rows the choice
  // falls back to JPEG.
  const struct {
    const char* name;
    const char* proposed;
    const char* chosen;
  } cases[] = {{"photo.png", "public.png", "public.png"},
               {"photo.jpg", "public.jpeg", "public.jpeg"},
               {"photo.tiff", "public.tiff", "public.tiff"},
               {"photo.gif", "", "public.jpeg"},
               {"photo", "", "public.jpeg"},
               {".profile", "", "public.jpeg"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // TIFF depends on an installed image writer; without one its row is left out and the others
    // still count.
    if (QString::fromLatin1(c.chosen) == QLatin1String("public.tiff") && !writable.contains(c.chosen)) continue;
    // The start values are wrong on purpose. If the dialog never ran the callback, "unasked" would
    // match no row, and a visible compression box would contradict the empty chosen type.
    QString proposed = QStringLiteral("unasked"), chosen, suggested;
    bool qualityShown = false, compressionShown = true;
    Save(QString::fromLatin1(c.name), {}, [&](SaveOptionsWidget& options) {
      proposed = options.ProposedType();
      chosen = options.imageUTType();
      // The scripted dialog shows nothing on screen, so isVisible() would be false in any case.
      // isVisibleTo() tells whether the control would appear if the options were shown.
      qualityShown = options.findChild<QSpinBox*>(QStringLiteral("Quality"))->isVisibleTo(&options);
      compressionShown = options.findChild<QComboBox*>(QStringLiteral("Compression"))->isVisibleTo(&options);
    });
    ASSERT_FALSE(dialogs_->typedSaveAsks.empty());
    EXPECT_EQ(dialogs_->typedSaveAsks.back().suggestedName, QString::fromLatin1(c.name));
    EXPECT_EQ(proposed, QString::fromLatin1(c.proposed));
    EXPECT_EQ(chosen, QString::fromLatin1(c.chosen));
    EXPECT_EQ(qualityShown, chosen == QLatin1String("public.jpeg"));
    EXPECT_EQ(compressionShown, chosen == QLatin1String("public.tiff"));
    EXPECT_EQ(dialogs_->AlertMessages().back(), QStringLiteral("Canceled"));
  }
  EXPECT_FALSE(window_->ResultURL);
  EXPECT_TRUE(reports_.empty());
}

TEST(SaveOptionsWidgetTest, ThePropertiesAreThoseOfTheChosenFormat) {
  SaveOptionsWidget options(QStringLiteral("public.jpeg"));
  auto* format = options.findChild<QComboBox*>(QStringLiteral("Format"));
  // Asks the widget for a fresh dictionary at each call and flattens it to entries such as
  // "Quality=90", so that a missing or surplus key shows up as well as a wrong value.
  const auto properties = [&options] {
    QStringList entries;
    const std::shared_ptr<Dictionary> dictionary = options.imageProperties();
    for (int64_t i = 0; i < dictionary->Count(); ++i)
      entries << dictionary->Key(i).ToString() + '=' + QString::number(dictionary->ValueAt(i).ToInt64());
    return entries;
  };
  EXPECT_EQ(properties(), QStringList{"Quality=90"});
  options.findChild<QSpinBox*>(QStringLiteral("Quality"))->setValue(20);
  EXPECT_EQ(properties(), QStringList{"Quality=20"});
  format->setCurrentIndex(format->findData(QStringLiteral("public.png")));
  EXPECT_EQ(options.imageUTType(), QStringLiteral("public.png"));
  EXPECT_TRUE(properties().isEmpty());
  const int tiff = format->findData(QStringLiteral("public.tiff"));
  // findData() gives -1 for an absent format. The skip comes after the JPEG and PNG checks, which
  // therefore run everywhere.
  if (tiff < 0) GTEST_SKIP() << "no TIFF writer";
  format->setCurrentIndex(tiff);
  EXPECT_EQ(properties(), QStringList{"Compression=0"});
  auto* compression = options.findChild<QComboBox*>(QStringLiteral("Compression"));
  // Chosen by its caption, so the test doesn't depend on the item's place in the list.
  compression->setCurrentIndex(compression->findText(QStringLiteral("LZW")));
  EXPECT_EQ(properties(), QStringList{"Compression=1"});
}

TEST_F(SavePanelTest, SavingWritesTheAboutPictureWithTheChosenQualityAfterTheMessage) {
  const QImage about = AppResources::PicAbout();
  ASSERT_FALSE(about.isNull());
  std::vector<bool> existedAtMessage;
  fs::path target;
  // Notes at each success message whether the target is on disk yet. target is captured by
  // reference and set before each Save, so the check is for the current file.
  dialogs_->onAlert = [&](const AlertRequest& alert) {
    if (alert.message == QLatin1String("Selected OK!")) existedAtMessage.push_back(fs::exists(target));
  };
  const int qualities[] = {20, 95};
  std::vector<fs::path> written;
  for (const int quality : qualities) {
    // A folder for each quality keeps the file name the same while the target is new each time; a
    // leftover file would spoil the check made at the message.
    fs::create_directories(dir_.Path() / std::to_string(quality));
    target = dir_.Path() / std::to_string(quality) / "a b.jpg";
    Save(QStringLiteral("a b.jpg"), target, [quality](SaveOptionsWidget& options) { SetQuality(options, quality); });
    written.push_back(target);
    QImageReader reader(QFile::decodeName(target.c_str()));
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.read().size(), about.size());
  }
  EXPECT_EQ(existedAtMessage, (std::vector<bool>{false, false}));
  // Same picture, quality 20 against 95: the smaller file shows that the option reached the
  // encoder.
  EXPECT_LT(fs::file_size(written[0]), fs::file_size(written[1]));
  EXPECT_EQ(dialogs_->AlertMessages(), (QStringList{"Selected OK!", "Selected OK!"}));
  EXPECT_TRUE(reports_.empty());

  // The URL of the last save, shown, then let go once.
  Press("BOpenSavePanel1");
  const QString url = dialogs_->AlertMessages().back();
  // The second save replaced the URL of the first.
  EXPECT_EQ(url, FileFacts::URLPath(written[1]));
  EXPECT_TRUE(url.startsWith(QStringLiteral("file:///"))) << url.toStdString();
  // The space in "a b.jpg" must be percent-encoded, and "/95/" marks the second of the two saves.
  EXPECT_TRUE(url.endsWith(QStringLiteral("/95/a%20b.jpg"))) << url.toStdString();
  Press("BReleaseURL");
  EXPECT_EQ(dialogs_->AlertMessages().back(), QStringLiteral("Retain count = 1"));
  EXPECT_FALSE(window_->ResultURL);
  // From here the number of alerts must stand still: with the URL released, both buttons return
  // without a message.
  const qsizetype shown = dialogs_->alerts.size();
  Press("BReleaseURL");
  Press("BOpenSavePanel1");
  EXPECT_EQ(dialogs_->alerts.size(), shown) << "nothing to show once released";
}

TEST_F(SavePanelTest, CancelKeepsTheUrlAndBeforeAnySaveTheUrlButtonsDoNothing) {
  Press("BOpenSavePanel1");
  Press("BReleaseURL");
  EXPECT_TRUE(dialogs_->alerts.empty());

  const fs::path target = dir_.Path() / "kept.png";
  Save(QStringLiteral("kept.png"), target);
  ASSERT_TRUE(window_->ResultURL);
  // Holding a second reference keeps the old object alive, so a new URL could not turn up at the
  // same address.
  const std::shared_ptr<const QUrl> kept = window_->ResultURL;
  Save(QStringLiteral("other.png"), {});
  EXPECT_EQ(dialogs_->AlertMessages(), (QStringList{"Selected OK!", "Canceled"}));
  // Compares pointers, not contents: even an equal URL stored afresh by the cancelled save would
  // fail.
  EXPECT_EQ(window_->ResultURL, kept);
  Press("BOpenSavePanel1");
  EXPECT_EQ(dialogs_->AlertMessages().back(), FileFacts::URLPath(target));
  EXPECT_EQ(QImageReader(QFile::decodeName(target.c_str())).format(), "png");
}

TEST_F(SavePanelTest, AFailedWriteKeepsTheExistingFileAndIsLogged) {
  // A read-only mount refuses writes even to root, whom file permissions would not stop.
  TestSupport::ScopedTmpfs volume;
  if (!volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
  const fs::path target = volume.Path() / "old.png";
  {
    // The inner block closes the file before the remount, which fails while a file is open for
    // writing.
    QFile old(QFile::decodeName(target.c_str()));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old bytes");
  }
  ASSERT_TRUE(volume.MakeReadOnly());
  TestSupport::LogCapture log;
  Save(QStringLiteral("old.png"), target);
  EXPECT_EQ(ReadBytes(target), QByteArray("the old bytes"));
  const QStringList rows = log.Take(QStringLiteral("!PictureWrite|failed to save picture : "));
  // The failure is reported by one log row only; on a mismatch the whole log is printed.
  EXPECT_EQ(rows.size(), 1) << log.Take().join('\n').toStdString();
  // The success message was shown before the write was tried, and no second alert tells the user
  // of the failure.
  EXPECT_EQ(dialogs_->AlertMessages(), QStringList{"Selected OK!"});
}

TEST_F(SavePanelTest, ATypeThatCannotBeWrittenEndsTheHandlerAtTheUnhandledPath) {
  const fs::path target = dir_.Path() / "x.gif";
  Save(QStringLiteral("x.gif"), target, [](SaveOptionsWidget& options) {
    // An accessory that reports a type no destination writes.
    auto* format = options.findChild<QComboBox*>(QStringLiteral("Format"));
    // Added through the combo box's data, the same place the tests look up types with findData(),
    // so the widget reports it as the chosen type.
    format->addItem(QStringLiteral("GIF"), QStringLiteral("com.compuserve.gif"));
    format->setCurrentIndex(format->count() - 1);
  });
  // The exception ends up in the fixture's hook and not in the test. By then the message has been
  // shown and the URL stored, but no file has been created.
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_TRUE(reports_[0].contains(QStringLiteral("NilObjectException"))) << reports_[0].toStdString();
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(dialogs_->AlertMessages(), QStringList{"Selected OK!"});
  ASSERT_TRUE(window_->ResultURL) << "the URL was stored before the failing step";
}

TEST_F(SavePanelTest, TheAlertShowsTheMessageAndTheJpegOptions) {
  const std::unique_ptr<QDialog> alert = WinDebugSandBox_SavePanel::MakeAlert(nullptr);
  auto* message = alert->findChild<QLabel*>(QStringLiteral("Message"));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(), QStringLiteral("IKSaveOptions.addSaveOptionsToVieのテストです。"));
  auto* options = alert->findChild<SaveOptionsWidget*>();
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->imageUTType(), QStringLiteral("public.jpeg"));
  QStringList captions;
  QString defaultCaption;
  for (QPushButton* button : alert->findChildren<QPushButton*>()) {
    captions << button->text();
    if (button->isDefault()) defaultCaption = button->text();
  }
  // The order of dialog buttons differs between desktops, so the captions are sorted before
  // comparing.
  captions.sort();
  EXPECT_EQ(captions, (QStringList{"Cancel", "OK"}));
  EXPECT_EQ(defaultCaption, QStringLiteral("OK"));

  // The button runs it modally; its answer changes nothing.
  bool sawOptions = false;
  QSize size, hint;
  // Press blocks in the modal dialog's own event loop until the dialog ends, so only something
  // running inside that loop can answer it. The timer does so.
  auto* timer = new QTimer(window_);
  timer->setInterval(1);
  QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // Early ticks may come before the dialog is up; they return and the next one tries again.
    if (!modal || !modal->isVisible()) return;
    // Stopped before accept(), so that no later tick can act on a dialog that is closing.
    timer->stop();
    sawOptions = modal->findChild<SaveOptionsWidget*>() != nullptr;
    size = modal->size();
    hint = modal->sizeHint();
    // Accepts the dialog, so the missing ResultURL below shows that even OK stores nothing.
    modal->accept();
  });
  timer->start();
  Press("PushButton1");
  EXPECT_TRUE(sawOptions);
  EXPECT_EQ(size, hint) << "sized to its contents";
  EXPECT_FALSE(window_->ResultURL);
  EXPECT_TRUE(reports_.empty());
}

TEST(SavePanelRegistrationTest, TheLauncherTableOpensTheImplicitInstance) {
  SandboxRegistration::Register();
  ASSERT_TRUE(SandboxRegistration::ShowWindow(QStringLiteral("WinDebugSandBox_SavePanel")));
  QPointer<WinDebugSandBox_SavePanel> shown = WinDebugSandBox_SavePanel::Instance();
  EXPECT_TRUE(shown->isVisible());
  // A second opening must find the window of the first and not make another.
  ASSERT_TRUE(SandboxRegistration::ShowWindow(QStringLiteral("WinDebugSandBox_SavePanel")));
  EXPECT_EQ(WinDebugSandBox_SavePanel::Instance(), shown.data());
  // No fixture cleans up here; a window left behind would be the implicit instance of the next
  // test that asks for one.
  delete shown.data();
}

}  // namespace
