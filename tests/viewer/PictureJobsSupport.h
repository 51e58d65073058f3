#pragma once
// Set-up of the picture command tests: exporters that record their settings dialogs (and can
// refuse them or fail to write), the posted jobs recorded instead of run (a test runs one on the
// real background manager with RunOnBackground), the save dialog scripted, and small picture
// files.
#include "ViewerCommandsSupport.h"

#include "viewer/DefaultGraphicsExporter.h"
#include "support/FakeViewerServices.h"
#include "support/PostedTask.h"
#include "core/TextFileIO.h"

#include "tasks/Task.h"
#include "tasks/TaskGroup.h"
#include "tasks/TaskMng.h"

#include <QBuffer>
#include <cerrno>
#include <QImage>
#include <QImageReader>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace ViewerTest {

// One settings dialog an exporter showed: the format it was made for and its preview's size.
struct SettingsDialog {
  QString format;
  QSize preview;
};

// The default exporter, whose settings dialog is recorded and answered from a script.
class RecordingExporter : public DefaultGraphicsExporter {
 public:
  RecordingExporter(const QString& format, std::vector<SettingsDialog>& dialogs, std::vector<bool>& answers,
                    bool failWrites)
      : DefaultGraphicsExporter(format), format_(format), dialogs_(dialogs), answers_(answers), failWrites_(failWrites) {}

  bool RequestSettings(const QImage& preview, QWidget*) override {
    dialogs_.push_back({format_, preview.size()});
    return dialogs_.size() > answers_.size() || answers_[dialogs_.size() - 1];
  }
  bool EncodePicture(const QImage& picture, QByteArray& bytes, const PictureForm& form = {}) override {
    return !failWrites_ && DefaultGraphicsExporter::EncodePicture(picture, bytes, form);
  }
  QString FailureReason() const override {
    return failWrites_ ? TextFileIO::ErrnoText(ENOSPC) : DefaultGraphicsExporter::FailureReason();
  }

 private:
  QString format_;
  std::vector<SettingsDialog>& dialogs_;
  std::vector<bool>& answers_;
  bool failWrites_;
};

class PictureJobsFixture : public ViewerCommandsFixture {
 protected:
  PictureJobsFixture() {
    output_->makeExporter = [this](const QString& text) -> std::shared_ptr<OrvelGraphicsExporterIF> {
      return std::make_shared<RecordingExporter>(text, exporterDialogs_, exporterAnswers_, failWrites_);
    };
    output_->post = [this](const std::shared_ptr<Task>& task) { posted_.push_back(task); };
  }

  // The picture output: recording exporters, jobs kept instead of posted; a test adds commands.
  std::shared_ptr<TestSupport::FakePictureOutput> output_ = std::make_shared<TestSupport::FakePictureOutput>();
  ServiceScope outputScope_ = PictureOutputService::Install(output_);

  // Runs the posted job on a manager of its own and waits for its end, and for the manager's
  // word on a failure to reach the scripted dialogs.
  void RunOnBackground(const std::shared_ptr<Task>& job) { ASSERT_TRUE(TestSupport::RunPosted(job)); }

  // A small picture file of the format its extension names, filled with colour.
  static Path PictureFile(const Path& path, QRgb colour = qRgb(200, 40, 40), QSize size = QSize(8, 6)) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    EXPECT_TRUE(picture.save(QString::fromUtf8(path.c_str()))) << path;
    return path;
  }
  static QByteArray Bytes(const Path& file) {
    std::ifstream in(file, std::ios::binary);
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  // The format the reader finds in the bytes themselves, whatever the name says.
  static QByteArray SniffedFormat(const Path& file) {
    QBuffer buffer;
    buffer.setData(Bytes(file));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return reader.format();
  }
  // A group's members, in order; none for a task that is no group.
  static std::vector<std::shared_ptr<Task>> Members(const std::shared_ptr<Task>& task) {
    const auto group = std::dynamic_pointer_cast<TaskGroup>(task);
    return group ? group->Members() : std::vector<std::shared_ptr<Task>>();
  }
  // The kinds of a group's members, in order.
  static QStringList MemberKinds(const std::shared_ptr<Task>& task) {
    QStringList kinds;
    for (const std::shared_ptr<Task>& member : Members(task)) kinds << member->FullTypeName();
    return kinds;
  }

  std::vector<SettingsDialog> exporterDialogs_;
  std::vector<bool> exporterAnswers_;
  bool failWrites_ = false;
  std::vector<std::shared_ptr<Task>> posted_;
};

}  // namespace ViewerTest
