/*
 * Takes a save from the question to the written file and keeps the chosen file's URL for two other
 * buttons to show or release. The options widget is shown inside the dialog and read after it: its
 * type picks the writer, its properties set up the exporter. ResultURL is the state the handlers
 * share, set once the dialog is confirmed and before the checks and the write, so it can name a
 * file that was never written.
 */
#include "sandbox/WinDebugSandBox_SavePanel.h"

#include "core/DialogService.h"
#include "core/Exceptions.h"
#include "files/FileTypeMng.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/CGImageDestination.h"
#include "osbridge/FileFacts.h"
#include "picedit/PicEditServices.h"
#include "sandbox/SaveOptionsWidget.h"
#include "viewer/DefaultGraphicsExporter.h"
#include "viewer/PictureWrite.h"
#include "widgets/AppResources.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

WinDebugSandBox_SavePanel::WinDebugSandBox_SavePanel()
    : SandboxWindow({QStringLiteral("名称未設定"), QSize(419, 372), QSize(64, 64), QSize(32000, 32000), true}) {
  using K = SandboxControlKind;
  AddControls({
      {K::PushButton, "BOpenSavePanel", QRect(35, 24, 135, 20), "OpenPanel"},
      {K::PushButton, "BOpenSavePanel1", QRect(35, 56, 135, 20), "GetUrl"},
      {K::PushButton, "BReleaseURL", QRect(188, 56, 135, 20), "ReleaseUrl"},
      {K::TextField, "TFName", QRect(101, 97, 222, 22), ""},
      {K::PushButton, "PushButton1", QRect(43, 145, 181, 20), "Alert with IKSaveOptions"},
      {K::PushButton, "PushButton2", QRect(43, 246, 152, 20), "CustomeSaveDialog"},
  });
  On(Control<QPushButton>("BOpenSavePanel"), &QPushButton::clicked, [this] { BOpenSavePanel_Action(); });
  On(Control<QPushButton>("BOpenSavePanel1"), &QPushButton::clicked, [this] { BOpenSavePanel1_Action(); });
  On(Control<QPushButton>("BReleaseURL"), &QPushButton::clicked, [this] { BReleaseURL_Action(); });
  On(Control<QPushButton>("PushButton1"), &QPushButton::clicked, [this] { PushButton1_Action(); });
}

void WinDebugSandBox_SavePanel::BOpenSavePanel_Action() {
  const QString name = Control<QLineEdit>("TFName")->text();
  // The name in the field serves twice: it is suggested to the dialog, and its extension picks the
  // type the options start with.
  const QString proposed = FileTypeMng::GetImgUTIForExtension(BasicFileInfo::FInfo_GetNameExtension(name));
  // Lives for this run only; the dialog hands it back when it closes.
  SaveOptionsWidget options(proposed);
  SaveFileRequest request;
  request.suggestedName = name;
  request.parentWindow = this;
  request.accessory = &options;
  const SaveFileAnswer answer = DialogService::Current()->AskSaveFileWithTypes(request);
  // Cancelling leaves ResultURL alone, so the URL of an earlier save can still be shown.
  if (answer.file.empty()) {
    ShowSandboxMessage(QStringLiteral("Canceled"));
    return;
  }
  ShowSandboxMessage(QStringLiteral("Selected OK!"));
  ResultURL = std::make_shared<const QUrl>(FileFacts::URLPath(answer.file));

  const std::shared_ptr<Dictionary> properties = options.imageProperties();
  if (!properties) throw NilObjectException(QStringLiteral("SavePanel: the options give no properties"));
  // The format follows the type picked in the options, not the extension of the answered file:
  // with JPEG picked, a name ending in .png still gets a JPEG exporter.
  const QByteArray format = OSLib::CGImageDestination::FormatForType(options.imageUTType());
  if (format.isEmpty())
    throw NilObjectException(QStringLiteral("SavePanel: no picture writer for type \"") + options.imageUTType() +
                             QStringLiteral("\""));
  // A copy that cannot be made throws with its reason.
  const QImage picture = PicEditServices::CopyPicture(AppResources::PicAbout());
  if (picture.isNull()) throw NilObjectException(QStringLiteral("SavePanel: no picture to write"));
  // Written as the program writes every picture file, with the options the panel offered.
  DefaultGraphicsExporter exporter(QString::fromLatin1(format));
  const Variant quality = properties->Lookup(QStringLiteral("Quality"), Variant());
  // Clamped while still 64 bits wide, so a huge value cannot wrap in the cast: 250 becomes 100 and
  // -5 becomes 0. A value that is not a number leaves the exporter's own Quality.
  if (quality.IsNumber()) exporter.Quality = static_cast<int>(std::clamp<int64_t>(quality.ToInt64(), 0, 100));
  const Variant compression = properties->Lookup(QStringLiteral("Compression"), Variant());
  // Just the number 1 gives 1; 0, 2 or another number gives 0, and a value that is no number
  // changes nothing.
  if (compression.IsNumber()) exporter.Compression = compression.ToInt64() == 1 ? 1 : 0;
  // A failure is logged by the write, and an existing file stays as it was.
  PictureWrite::Save(exporter, answer.file, picture);
}

void WinDebugSandBox_SavePanel::BOpenSavePanel1_Action() {
  // Shows nothing while there is no URL. The text is percent-encoded, so a space in the file name
  // appears as %20.
  if (ResultURL) ShowSandboxMessage(ResultURL->toString(QUrl::FullyEncoded));
}

void WinDebugSandBox_SavePanel::BReleaseURL_Action() {
  if (!ResultURL) return;
  // Shared ownership stands in for the retain count: 1 while only this window holds the URL.
  ShowSandboxMessage(QStringLiteral("Retain count = ") + QString::number(ResultURL.use_count()));
  // Drops this window's share only, after the count that included it was shown; a copy held
  // elsewhere keeps the URL alive.
  ResultURL.reset();
}

// The caller owns the dialog although parent is its Qt parent too, so the pointer must be let go
// while the parent still lives, or both would delete it. The widgets inside belong to the dialog
// and go with it.
std::unique_ptr<QDialog> WinDebugSandBox_SavePanel::MakeAlert(QWidget* parent) {
  auto alert = std::make_unique<QDialog>(parent);
  alert->setObjectName(QStringLiteral("SaveOptionsAlert"));
  auto* layout = new QVBoxLayout(alert.get());
  // The dialog takes the size its contents need: that of the options.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  auto* message = new QLabel(QStringLiteral("IKSaveOptions.addSaveOptionsToVieのテストです。"), alert.get());
  message->setObjectName(QStringLiteral("Message"));
  message->setTextFormat(Qt::PlainText);
  layout->addWidget(message);
  layout->addWidget(new SaveOptionsWidget(QStringLiteral("public.jpeg"), alert.get()));
  auto* buttons = new QDialogButtonBox(alert.get());
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, alert.get(), &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, alert.get(), &QDialog::reject);
  layout->addWidget(buttons);
  return alert;
}

// The temporary pointer lives until the whole statement ends, so the dialog outlasts exec() and is
// deleted right after it.
void WinDebugSandBox_SavePanel::PushButton1_Action() {
  // The answer is not used.
  MakeAlert(this)->exec();
}
