// Every job a user starts that writes or removes files, when the system refuses its writes: the
// folder it writes in is on a read-only volume, or a write finds no room (a file-size limit
// stands in for a full disk). Each job ends with one alert under its name that lists every file
// it could not do with the system's words, and leaves every folder as it was: the user's files
// unchanged, no part of an output, no hidden temporary.
#include "ExportTestSupport.h"
#include "ViewerCommandsSupport.h"
#include "renamer/RenamerWindowTestSupport.h"

#include "export/ExportRegistration.h"
#include "export/WinCreateIcon.h"
#include "export/WinExchangeFormat.h"
#include "export/WinOrvelPrinting.h"

#include "core/TextFileIO.h"
#include "fileops/FileAction.h"
#include "fileops/CopyMoveExecutor.h"
#include "fileops/FileOpsRegistration.h"
#include "messages/MC.h"
#include "osbridge/NSWorkSpace.h"
#include "picedit/PicEditRegistration.h"
#include "tasks/PicEditTask.h"
#include "renamer/RenamerRegistration.h"
#include "support/FakeViewerServices.h"
#include "support/ModalDialogs.h"
#include "support/PostedTask.h"
#include "support/ResourceLimits.h"
#include "tasks/TaskMng.h"
#include "viewer/ViewerOptionalFuncsInterface.h"
#include "viewer/ViewerServices.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDBusMessage>
#include <QPageLayout>
#include <QPrinter>

#include <cerrno>
#include <fstream>
#include <map>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace UserJobFailuresTest {

namespace OFI = ViewerOptionalFuncsInterface;

enum class Refusal { ReadOnly, NoRoom };

enum class Job {
  EditWithBackup,
  EditOverwriting,
  ConversionInPlace,
  ExportConversion,
  Gallery,
  PrintToPdf,
  Icon,
  Renamer,
  Copy,
  Move,
  Rename,
  Label,
  Trash,
};

// Where a row's files are: the volume is the place the job writes in or removes from; work is a
// folder on another device that the job only reads.
struct Scene {
  fs::path volume;
  fs::path work;
};

// The alert a job must end with: its message, and the files it names, in order.
struct Expected {
  QString message;
  std::vector<fs::path> files;
};

// Every entry below root, hidden ones included: "dir", or the file's size and a digest of its
// bytes, by relative path.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string& entry = entries[it->path().lexically_relative(root).native()];
    if (it->is_directory()) {
      entry = "dir";
      continue;
    }
    std::ifstream in(it->path(), std::ios::binary);
    const QByteArray bytes = QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
    entry = std::to_string(bytes.size()) + " bytes, " +
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toStdString();
  }
  return entries;
}

class UserJobFailures : public ViewerTest::ViewerCommandsFixture {
 protected:
  UserJobFailures() {
    output_->post = [this](const std::shared_ptr<Task>& task) { posted_.push_back(task); };
    ExportRegistration::Register();
    PicEditRegistration::Register();
    RenamerRegistration::Register();
    RenamerMng::InitRenamerMng();
    // The icon job shows its last file in the file manager: answered here, never the desktop's.
    CocoaLibMod::NSWorkSpace::sharedWorkspace()->SetBusCall([](const QDBusMessage& call) { return call.createReply(); });
    // The gallery is made from the template the program ships.
    qputenv("ORVEL_DATA_DIR", ORVEL_BUILD_DATA_DIR);
  }
  ~UserJobFailures() override {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (qobject_cast<WinOrvelPrinting*>(window)) window->close();
    CocoaLibMod::NSWorkSpace::sharedWorkspace()->SetBusCall(nullptr);
    if (dataDirBefore_.isNull())
      qunsetenv("ORVEL_DATA_DIR");
    else
      qputenv("ORVEL_DATA_DIR", dataDirBefore_);
  }

  // A photo whose every encoding is far larger than the size limit of the rows without room.
  static fs::path Photo(const fs::path& file) {
    QImage photo(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
      for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb((x * 37) ^ y, (y * 53) % 256, (x * y) % 256));
    EXPECT_TRUE(photo.save(QString::fromStdString(file.native()), "JPEG", 90)) << file;
    return file;
  }

  // The user's files of the job, before the volume is made read-only: on the volume, or for a
  // job that only reads them, in the work folder.
  void Prepare(Job job, Refusal refusal, const Scene& scene) {
    const bool onlyRead =
        job == Job::Gallery || job == Job::PrintToPdf || job == Job::Icon || job == Job::Copy || job == Job::Move;
    const fs::path folder = onlyRead ? scene.work : scene.volume;
    // The renamer's first script gives these names a lower-case extension.
    const bool upper = job == Job::Renamer;
    Photo(folder / (upper ? "A.JPG" : "a.jpg"));
    Photo(folder / (upper ? "B.JPG" : "b.jpg"));
    // A file where the volume's own trash would be: its items go to the home trash, a copy to
    // another device that needs room.
    if (job == Job::Trash) WriteFile(scene.volume / (".Trash-" + std::to_string(::getuid())));
    // The volume is the user's data folder. Without room, the icon store is there from an
    // earlier icon; a read-only one never had it.
    if (job == Job::Icon && refusal == Refusal::NoRoom) fs::create_directories(scene.volume / "orvel" / "custom-icons");
  }

  // Starts the job as its command does, answers its dialogs as a user who goes ahead, and
  // returns once it has ended and told what it had to tell; the alert it must have shown.
  Expected Start(Job job, Refusal refusal, const Scene& scene) {
    const fs::path& volume = scene.volume;
    const fs::path& work = scene.work;
    const auto failed = [](const QString& job) { return MC::FillMsg(MC::Msg_Fail(), job); };
    Expected expected;
    switch (job) {
      case Job::EditWithBackup:
      case Job::EditOverwriting: {
        auto viewer = ViewerOn(volume);
        Select(viewer, {"a.jpg", "b.jpg"});
        // The question: copy and edit, or overwrite.
        dialogs_->alertAnswers = {job == Job::EditWithBackup ? AlertButton::Action : AlertButton::Alternate};
        const std::shared_ptr<PicEditTask> turn = PictureEditService::Get()->Turn(true);
        EXPECT_TRUE(OFI::ViewerOFI_PostPicEditTask(viewer, turn, false));
        RunPostedJobs();
        questions_ = 1;
        expected = {failed(turn->TaskName()), {volume / "a.jpg", volume / "b.jpg"}};
        break;
      }
      case Job::ConversionInPlace: {
        auto viewer = ViewerOn(volume);
        Select(viewer, {"a.jpg", "b.jpg"});
        OFI::ViewerOFI_ExchangeTo(viewer, QStringLiteral("PNGf"));
        RunPostedJobs();
        // A picture that cannot be replaced is named; without room, the copy that was not written.
        const char* const names[] = {"a.jpg", "b.jpg", "a.png", "b.png"};
        const size_t first = refusal == Refusal::ReadOnly ? 0 : 2;
        expected = {failed(MC::Act_ChangeFormat()), {volume / names[first], volume / names[first + 1]}};
        break;
      }
      case Job::ExportConversion: {
        auto viewer = ViewerOn(volume);
        Select(viewer, {"a.jpg", "b.jpg"});
        bool shown = false;
        TestSupport::WhenModal([&shown](QWidget* modal) {
          auto* window = qobject_cast<WinExchangeFormat*>(modal);
          shown = window;
          if (!window) {
            modal->close();
            return;
          }
          window->PopFormat()->setCurrentIndex(window->PopFormat()->findText(QStringLiteral("PNG")));
          window->PushButton3()->click();  // Execute
          if (window->isVisible()) window->PushButton4()->click();  // refused: Cancel
        });
        OFI::ViewerOFI_ExportPicture(viewer);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(TestSupport::PumpUntil([] { return !TaskMng::BackGround()->IsRunning(); }));
        // A folder that cannot be written is refused before anything runs; without room, the
        // copies that were not written are named.
        expected = refusal == Refusal::ReadOnly
                   ? Expected{MC::Msg_ExchangeFormat_CannotUseDir(), {volume}}
                   : Expected{failed(MC::Act_ChangeFormat()), {volume / "a.png", volume / "b.png"}};
        break;
      }
      case Job::Gallery: {
        auto viewer = ViewerOn(work);
        const fs::path site = volume / "website_pictures";
        dialogs_->saveAnswers = {site};
        OFI::ViewerOFI_CreateHTML(viewer);
        RunPostedJobs();
        expected = {failed(MC::Act_CreateHTML()), {site}};
        break;
      }
      case Job::PrintToPdf: {
        auto viewer = ViewerOn(work);
        Select(viewer, {"a.jpg", "b.jpg"});
        const fs::path pdf = volume / "pictures.pdf";
        dialogs_->answerPageSetup = [](QPageLayout&) { return true; };
        dialogs_->answerPrint = [pdf](QPrinter& printer) {
          printer.setOutputFormat(QPrinter::PdfFormat);
          printer.setOutputFileName(QString::fromStdString(pdf.native()));
          return true;
        };
        OFI::ViewerOFI_PrintSelection(viewer);
        WinOrvelPrinting* window = nullptr;
        for (QWidget* shown : QApplication::topLevelWidgets())
          if (auto* printing = qobject_cast<WinOrvelPrinting*>(shown); printing && printing->isVisible()) window = printing;
        EXPECT_TRUE(window);
        if (window) window->PushButton1()->click();
        expected = {failed(MC::Act_PrintImg()), {pdf}};
        break;
      }
      case Job::Icon: {
        // The icons are kept in the user's data folder: here, the volume.
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(volume.native()));
        const TestSupport::OnExit restore([dataHome] { qputenv("XDG_DATA_HOME", dataHome); });
        auto viewer = ViewerOn(work);
        Select(viewer, {"a.jpg", "b.jpg"});
        bool shown = false;
        TestSupport::WhenModal([&shown](QWidget* modal) {
          auto* window = qobject_cast<WinCreateIcon*>(modal);
          shown = window;
          if (window)
            window->PushButton3()->click();  // OK
          else
            modal->close();
        });
        OFI::ViewerOFI_CreateIcon(viewer);
        EXPECT_TRUE(shown);
        RunPostedJobs();
        expected = {failed(MC::Act_CreateIcon()), {work / "a.jpg", work / "b.jpg"}};
        break;
      }
      case Job::Renamer: {
        auto viewer = ViewerOn(volume);
        Select(viewer, {"A.JPG", "B.JPG"});
        // The first script of the library gives each name a lower-case extension.
        RenamerTest::OnModal<RenamerUI_FileListWindow> list(
            [](RenamerUI_FileListWindow& window) { RenamerTest::Click(window, "PushButton3"); });
        OFI::ViewerOFI_OpenRenamer(viewer);
        EXPECT_TRUE(list.ran);
        expected = {failed(MC::Act_RenameFiles()), {volume / "A.JPG", volume / "B.JPG"}};
        break;
      }
      case Job::Copy:
      case Job::Move: {
        // Dropped on the folder of the volume; Ctrl held makes it a copy.
        const ServiceScope fileOps = FileOpsRegistration::InstallServices();
        keys_->modifiers = job == Job::Copy ? Qt::ControlModifier : Qt::NoModifier;
        ::MakeFile<OrvelFolder>(volume)->MoveFInto({work / "a.jpg", work / "b.jpg"});
        keys_->modifiers = Qt::NoModifier;
        // Carried out on the engine's workers, told once they are done.
        EXPECT_TRUE(TestSupport::PumpUntil([] { return !CopyMoveExecutor::Workers()->IsRunning(); }));
        expected = {failed(job == Job::Copy ? MC::Copy() : MC::Move()), {volume / "a.jpg", volume / "b.jpg"}};
        break;
      }
      case Job::Rename: {
        // The rename of one item, as its name field and the information window's name give it.
        FileAction::SetFileNameWithUI(volume / "a.jpg", QStringLiteral("c.jpg"));
        expected = {failed(MC::Change()), {volume / "a.jpg"}};
        break;
      }
      case Job::Label: {
        auto viewer = ViewerOn(volume);
        Select(viewer, {"a.jpg", "b.jpg"});
        OFI::ViewerOFI_SetLabel(viewer, 3);
        expected = {failed(MC::Label()), {volume / "a.jpg", volume / "b.jpg"}};
        break;
      }
      case Job::Trash: {
        auto viewer = ViewerOn(volume);
        Select(viewer, {"a.jpg", "b.jpg"});
        const ServiceScope fileOps = FileOpsRegistration::InstallServices();
        OFI::ViewerOFI_TrashAll(viewer);
        expected = {failed(MC::Act_MoveToTrash()), {volume / "a.jpg", volume / "b.jpg"}};
        break;
      }
    }
    // What the workers handed to this thread before they went idle: their alerts.
    QCoreApplication::sendPostedEvents();
    ViewerTest::CloseAllViewers();
    return expected;
  }

  // Runs the jobs the command posted as the background manager would, each to its end.
  void RunPostedJobs() {
    for (const std::shared_ptr<Task>& job : posted_) EXPECT_TRUE(TestSupport::RunPosted(job)) << job->TaskName().toStdString();
    posted_.clear();
  }

  std::shared_ptr<TestSupport::FakePictureOutput> output_ = std::make_shared<TestSupport::FakePictureOutput>();
  ServiceScope outputScope_ = PictureOutputService::Install(output_);
  // The registrations below keep their services for the run; these scopes put the earlier back.
  ServiceScope editsScope_ = PictureEditService::Install(PictureEditService::Get());
  ServiceScope renamerScope_ = RenamerService::Install(RenamerService::Get());
  const QByteArray dataDirBefore_ = qgetenv("ORVEL_DATA_DIR");
  // Every exporter's settings dialog is confirmed as it stands.
  ExportTest::SettingsDialogsConfirmed settings_;
  std::vector<std::shared_ptr<Task>> posted_;
  size_t questions_ = 0;  // the questions the command asked before it ran, answered above
};

TEST_F(UserJobFailures, AJobTheSystemRefusesTellsOnceWhichFilesAndWhyAndLeavesEveryFolderAsItWas) {
  struct Row {
    const char* name;
    Job job;
    Refusal refusal;
  };
  // A rename and a label need no room: no row for the renamer, a rename or a label without it.
  // A picture viewer's edits write only their undo copy, in the swap folder: their table, the same
  // refusals with the view, the saved file and undo compared, is in the picture viewer's tests
  // (PictureViewerPictureEditorTest, AnEditWhoseUndoCopyCannotBeWrittenLandsNothingAndIsToldOnce).
  const Row rows[] = {
      {"batch edit with backup, read-only", Job::EditWithBackup, Refusal::ReadOnly},
      {"batch edit with backup, no room", Job::EditWithBackup, Refusal::NoRoom},
      {"batch edit overwriting, read-only", Job::EditOverwriting, Refusal::ReadOnly},
      {"batch edit overwriting, no room", Job::EditOverwriting, Refusal::NoRoom},
      {"conversion in place, read-only", Job::ConversionInPlace, Refusal::ReadOnly},
      {"conversion in place, no room", Job::ConversionInPlace, Refusal::NoRoom},
      {"export conversion, read-only", Job::ExportConversion, Refusal::ReadOnly},
      {"export conversion, no room", Job::ExportConversion, Refusal::NoRoom},
      {"web gallery, read-only", Job::Gallery, Refusal::ReadOnly},
      {"web gallery, no room", Job::Gallery, Refusal::NoRoom},
      {"print to PDF, read-only", Job::PrintToPdf, Refusal::ReadOnly},
      {"print to PDF, no room", Job::PrintToPdf, Refusal::NoRoom},
      {"icon, read-only", Job::Icon, Refusal::ReadOnly},
      {"icon, no room", Job::Icon, Refusal::NoRoom},
      {"renamer, read-only", Job::Renamer, Refusal::ReadOnly},
      {"copy, read-only", Job::Copy, Refusal::ReadOnly},
      {"copy, no room", Job::Copy, Refusal::NoRoom},
      {"move, read-only", Job::Move, Refusal::ReadOnly},
      {"move, no room", Job::Move, Refusal::NoRoom},
      {"rename, read-only", Job::Rename, Refusal::ReadOnly},
      {"label, read-only", Job::Label, Refusal::ReadOnly},
      {"Trash, read-only", Job::Trash, Refusal::ReadOnly},
      {"Trash, no room", Job::Trash, Refusal::NoRoom},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dialogs_->alerts.clear();
    questions_ = 0;
    TestSupport::ScopedTmpfs volume(size_t{8} << 20);
    if (!volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
    TestSupport::ScopedTempDir work;
    const Scene scene{volume.Path(), work.Path()};
    Prepare(row.job, row.refusal, scene);
    if (row.refusal == Refusal::ReadOnly) {
      ASSERT_TRUE(volume.MakeReadOnly());
    }
    // The home trash, ready as after any first use.
    const fs::path trash = data_.Path() / "Trash";
    fs::create_directories(trash / "files");
    fs::create_directories(trash / "info");
    const std::vector<fs::path> places{scene.volume, scene.work, trash};
    std::vector<std::map<std::string, std::string>> before;
    for (const fs::path& place : places) before.push_back(Tree(place));

    Expected expected;
    {
      std::optional<TestSupport::ScopedFileSizeLimit> full;
      if (row.refusal == Refusal::NoRoom) full.emplace(4096);
      expected = Start(row.job, row.refusal, scene);
    }

    // One alert, after the questions the command asked.
    EXPECT_EQ(dialogs_->alerts.size(), questions_ + 1) << dialogs_->AlertMessages().join(" / ").toStdString();
    if (dialogs_->alerts.size() <= questions_) continue;
    const AlertRequest& alert = dialogs_->alerts.back();
    EXPECT_EQ(alert.message, expected.message);
    // One file is the explanation; several are counted there and listed.
    const QStringList lines = alert.items.isEmpty() ? QStringList{alert.explanation} : alert.items;
    if (!alert.items.isEmpty()) {
      EXPECT_EQ(alert.explanation, MC::FillMsg(MC::Msg_Job_FailedItems(), QString::number(alert.items.size())));
    }
    const QString reason = TextFileIO::ErrnoText(row.refusal == Refusal::ReadOnly ? EROFS : EFBIG);
    EXPECT_EQ(lines.size(), qsizetype(expected.files.size())) << lines.join(" / ").toStdString();
    for (size_t i = 0; i < std::min(expected.files.size(), size_t(lines.size())); ++i) {
      const QString& line = lines[qsizetype(i)];
      EXPECT_TRUE(line.startsWith(TextFileIO::PathText(expected.files[i]) + QStringLiteral(": ")) ||
                  line.startsWith(TextFileIO::PathText(expected.files[i]) + QStringLiteral(" → ")))
          << line.toStdString();
      EXPECT_TRUE(line.endsWith(QStringLiteral(": ") + reason)) << line.toStdString();
    }
    for (size_t i = 0; i < places.size(); ++i) EXPECT_EQ(Tree(places[i]), before[i]) << places[i];
  }
}

}  // namespace UserJobFailuresTest
