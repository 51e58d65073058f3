#pragma once
// Pictures, file reads and a stand-in for the settings dialog shared by the export tests.
// Header only; the names differ from the other test files' own helpers, with which a unity
// build puts them in one translation unit.
#include "export/OrvelGraphicsExporter.h"
#include "export/WinOrvelGraphicsExporterSettimgsWithResizer.h"
#include "picview/MivoImgView.h"

#include <QApplication>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <vector>
#include <filesystem>

namespace ExportTest {

inline QImage Filled(QColor colour, int width = 12, int height = 8) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

// Detail that JPEG quality shows in the file's size.
inline QImage Noisy() {
  QImage image(120, 90, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb((x * 37) % 256, (y * 53) % 256, (x * y) % 256));
  return image;
}

inline QByteArray FileBytes(const std::filesystem::path& file) {
  QFile f(QFile::decodeName(file.c_str()));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The format the file's contents are in ("png"); empty when they are no picture.
inline QByteArray WrittenFormat(const std::filesystem::path& file) {
  return QImageReader(QFile::decodeName(file.c_str())).format();
}

// An exporter whose settings dialog answers from a script (cancel once it runs out); a
// confirmation sets quality 20, as a user would.
class ScriptedExporter : public OrvelGraphicsExporter {
 public:
  ScriptedExporter(const QString& text, std::deque<bool>* answers) : OrvelGraphicsExporter(text), answers_(answers) {}
  bool HasSettingsDialog() const override { return true; }
  bool RequestSettings(const QImage&, QWidget*) override {
    ++asked;
    const bool confirmed = !answers_->empty() && answers_->front();
    if (!answers_->empty()) answers_->pop_front();
    if (confirmed) Quality = 20;
    return confirmed;
  }
  int asked = 0;

 private:
  std::deque<bool>* answers_;
};

// The program's exporter with no settings to ask, which runs a test's steps on the thread that
// encodes: before its encode, and after it.
class EncodeHookExporter : public OrvelGraphicsExporter {
 public:
  EncodeHookExporter(const QString& text, std::function<void()> before, std::function<void()> after = {})
      : OrvelGraphicsExporter(text), before_(std::move(before)), after_(std::move(after)) {}
  bool HasSettingsDialog() const override { return false; }
  bool EncodePicture(const QImage& picture, QByteArray& bytes, const PictureForm& form = {}) override {
    if (before_) before_();
    const bool encoded = OrvelGraphicsExporter::EncodePicture(picture, bytes, form);
    if (after_) after_();
    return encoded;
  }

 private:
  std::function<void()> before_;
  std::function<void()> after_;
};

// While alive, confirms every exporter settings dialog that opens (OK as it stands), as a user
// who accepts the settings, so that a real exporter's dialog never waits for a click in a test;
// what each showed is kept.
class SettingsDialogsConfirmed {
 public:
  // A dialog as it was shown: its format, the size of the picture it previewed, its estimate,
  // the quality on its slider and the words under it.
  struct Shown {
    QString format;
    QSize preview;
    int64_t estimate;
    int quality = 0;
    QString qualityText;
  };

  SettingsDialogsConfirmed() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<WinOrvelGraphicsExporterSettimgsWithResizer*>(window);
            dialog && dialog->isVisible()) {
          ++confirmed;
          shown.push_back({dialog->Exporter()->OutputFileType(), dialog->PVOrg()->Image().size(), dialog->Estimate(),
                           dialog->SlQuality()->value(), dialog->LbQualityValue()->text()});
          if (beforeOK) beforeOK(*dialog);
          dialog->PBOK()->click();
        }
    });
    timer_.start();
  }
  int confirmed = 0;
  std::vector<Shown> shown;
  // What the user does in a dialog before pressing OK.
  std::function<void(WinOrvelGraphicsExporterSettimgsWithResizer&)> beforeOK;

 private:
  QTimer timer_;
};

// What exiftool reads of a file: each tag as "group:name" (its family 1 group: IFD0, ExifIFD,
// XMP-tiff, ExifTool for its warnings) with its value, numbers as numbers; the tags asked, or all.
inline std::map<QString, QString> ExifToolTags(const std::filesystem::path& file, const QStringList& tags = {}) {
  QProcess tool;
  tool.start(QStringLiteral("exiftool"),
             QStringList{QStringLiteral("-a"), QStringLiteral("-G1"), QStringLiteral("-s"), QStringLiteral("-n")} + tags +
                 QStringList{QFile::decodeName(file.c_str())});
  if (!tool.waitForFinished(-1)) return {{QStringLiteral("exiftool:error"), tool.errorString()}};
  std::map<QString, QString> read;
  for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const qsizetype group = line.indexOf(QLatin1Char(']')), colon = line.indexOf(QStringLiteral(" : "));
    if (!line.startsWith(QLatin1Char('[')) || group < 0 || colon < group) continue;
    read[line.mid(1, group - 1) + QLatin1Char(':') + line.mid(group + 1, colon - group - 1).trimmed()] = line.mid(colon + 3);
  }
  return read;
}

}  // namespace ExportTest
