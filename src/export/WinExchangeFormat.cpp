/*
 * Runs the modal dialog in which a batch conversion gets its format, extension and destination.
 * SetParent attaches an exchanger and fills the controls from it; ShowModalWithin then blocks
 * until the dialog is hidden and returns the answer. In between, the handlers write each change to
 * the exchanger and read back what it now holds, so a new format also refreshes the extension
 * field. The exchanger pointer is shared by nearly all handlers and may be null, so they test it
 * first. Formats that arrive late rewrite the list's second column through a listener.
 */
#include "export/WinExchangeFormat.h"

#include "export/ImgFormatExchanger.h"

#include "core/DialogService.h"
#include "core/ModMessage.h"
#include "core/TextFileIO.h"
#include "files/FileTypeMng.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "fileops/OrvelFileView.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/PictureFile.h"
#include "osbridge/VolumeFacts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace fs = std::filesystem;

namespace {

constexpr int kExchangeListHeight = 160;
const QColor kRefusedExtensionColour(255, 48, 0);

// The caption is what the user sees; the tag is what the exchanger is given and what its current
// format is compared with.
const struct {
  const char* caption;
  const char* tag;
} kExchangeFormats[] = {{"JPEG", "JPEG"}, {"TIFF", "TIFF"}, {"PNG", "PNGf"}, {"BMP", "BMPf"}};

QLabel* MakeExchangeLabel(QWidget* parent, const QString& text, Qt::Alignment align, const QRect& at) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(align | Qt::AlignVCenter);
  label->setGeometry(at);
  return label;
}

QPushButton* MakeExchangeButton(QWidget* parent, const QString& text, const QRect& at) {
  auto* button = new QPushButton(text, parent);
  button->setAutoDefault(false);
  button->setGeometry(at);
  return button;
}

// The format's name ("PNG"), not its four-letter type code ("PNGf"), as the file's content says:
// its name may say another, or one the type table does not know (WebP).
// On a volume that may not answer the content is read on the volume's thread: until it has
// answered, the name's type stands in (the list shows the answer when it comes).
QString FormatName(const fs::path& item) {
  // The task holds its own copy of the path, as it may run on another thread and outlast this
  // call. No answer yet and a file that cannot be opened both end as an empty format, which falls
  // back to the type taken from the name.
  const QString format = VolumeFacts::Ask<QString>(item, "picture format", [item] {
                           PictureFile file(item);
                           return file.IsOpen() ? QString::fromLatin1(file.Reader().format()) : QString();
                         }).value_or(QString());
  if (format.isEmpty()) return FileTypeMng::GetImgTypeNameForMacType(FileTypeMng::GetImgFileMacType(item));
  const QString named = FileTypeMng::GetRvExList().Value(format);
  // A format without an entry in the list is shown by its reader's name in capitals, "webp" as
  // "WEBP".
  return named.isEmpty() ? format.toUpper() : named;
}

}  // namespace

// Transparent: only the destination's cell is drawn.
class WinExchangeFormat::LocationCanvas : public QWidget {
 public:
  LocationCanvas(WinExchangeFormat* window, QWidget* parent) : QWidget(parent), window_(window) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    // Nothing is drawn until ShowLocation has made a picture; the dialog's background shows
    // through.
    if (window_->location_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), window_->location_);
  }

 private:
  WinExchangeFormat* window_;
};

WinExchangeFormat::WinExchangeFormat(QWidget* parent) : QDialog(parent) {
  setWindowTitle(MC::Export());
  // CustomizeWindowHint switches off the default title bar buttons, so there is a minimize button
  // but no close button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
  setFixedSize(kWidth, kOpenHeight);

  dtList_ = new QToolButton(this);
  dtList_->setCheckable(true);
  dtList_->setChecked(true);
  dtList_->setArrowType(Qt::DownArrow);
  dtList_->setAutoRaise(true);
  dtList_->setGeometry(20, 17, 12, 12);
  connect(dtList_, &QToolButton::toggled, this, &WinExchangeFormat::ListToggled);

  fileCount_ = MakeExchangeLabel(this, MC::TargetItem_c(), Qt::AlignLeft, QRect(40, 14, 221, 20));
  // A QLabel has no click signal, so eventFilter watches for the press that toggles the list.
  fileCount_->installEventFilter(this);

  files_ = new QTreeWidget(this);
  files_->setGeometry(20, 38, 346, kExchangeListHeight);
  files_->setColumnCount(2);
  files_->setHeaderLabels({MC::FileName(), MC::CurrentType()});
  files_->setRootIsDecorated(false);
  files_->setSelectionMode(QAbstractItemView::SingleSelection);
  files_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  files_->setColumnWidth(0, 346 * 60 / 100);
  files_->header()->setStretchLastSection(true);

  // The empty points are placeholders; the loop at the end of the constructor fills in the real
  // places.
  lower_.emplace_back(MakeExchangeLabel(this, MC::NewType_c(), Qt::AlignRight, QRect(20, 220, 75, 20)), QPoint());
  format_ = new QComboBox(this);
  format_->setGeometry(101, 217, 150, 20);
  for (const auto& row : kExchangeFormats) format_->addItem(QLatin1String(row.caption), QLatin1String(row.tag));
  // Adding the first item selects it by itself. Cleared here, before the handler is connected, so
  // that choosing even the first row in SetParent counts as a change and runs FormatChanged.
  format_->setCurrentIndex(-1);
  connect(format_, &QComboBox::currentIndexChanged, this, &WinExchangeFormat::FormatChanged);
  lower_.emplace_back(format_, QPoint());

  settings_ = MakeExchangeButton(this, MC::Setting_r(), QRect(286, 217, 80, 20));
  connect(settings_, &QPushButton::clicked, this, [this] {
    if (exchanger_) exchanger_->OpenOptions();
  });
  lower_.emplace_back(settings_, QPoint());

  lower_.emplace_back(MakeExchangeLabel(this, MC::Extension_c(), Qt::AlignRight, QRect(20, 252, 75, 20)), QPoint());
  extension_ = new QLineEdit(this);
  extension_->setGeometry(101, 249, 62, 22);
  connect(extension_, &QLineEdit::textChanged, this, &WinExchangeFormat::ExtensionChanged);
  lower_.emplace_back(extension_, QPoint());

  lower_.emplace_back(MakeExchangeLabel(this, MC::SaveDir_c(), Qt::AlignRight, QRect(20, 283, 75, 20)), QPoint());
  canLocation_ = new LocationCanvas(this, this);
  canLocation_->setGeometry(101, 283, 150, 42);
  lower_.emplace_back(canLocation_, QPoint());

  change_ = MakeExchangeButton(this, MC::Change_r(), QRect(286, 303, 80, 20));
  connect(change_, &QPushButton::clicked, this, &WinExchangeFormat::ChooseLocation);
  lower_.emplace_back(change_, QPoint());

  auto* separator = new QFrame(this);
  separator->setFrameShape(QFrame::HLine);
  separator->setFrameShadow(QFrame::Sunken);
  separator->setGeometry(-1, 342, 386, 4);
  lower_.emplace_back(separator, QPoint());

  cancel_ = MakeExchangeButton(this, MC::Cancel(), QRect(194, 358, 80, 20));
  connect(cancel_, &QPushButton::clicked, this, &WinExchangeFormat::reject);
  lower_.emplace_back(cancel_, QPoint());

  execute_ = MakeExchangeButton(this, MC::Execute(), QRect(286, 358, 80, 20));
  execute_->setDefault(true);
  connect(execute_, &QPushButton::clicked, this, &WinExchangeFormat::Execute);
  lower_.emplace_back(execute_, QPoint());

  // Taken once, with the list open and all controls placed. ListToggled always moves from these
  // places, so repeated toggling cannot make the controls drift. A control added below the list
  // must be in lower_ before this loop.
  for (auto& [widget, place] : lower_) place = widget->pos();
}

WinExchangeFormat::~WinExchangeFormat() = default;

void WinExchangeFormat::SetParent(ImgFormatExchanger* exchanger) {
  exchanger_ = exchanger;
  if (!exchanger_) return;
  files_->clear();
  const int64_t n = exchanger_->Count();
  fileCount_->setText(MC::TargetItem_c() + MC::FillMsg(MC::NItems(), {QString::number(n)}));
  for (int64_t i = 0; i < n; ++i) {
    const fs::path item = exchanger_->GetFileAtIndex(i);
    // The tree owns the item, which adds itself at the end. Row i therefore stands for the
    // exchanger's file i, and the listener below relies on that.
    new QTreeWidgetItem(files_, {FileFacts::DisplayName(item), FormatName(item)});
  }
  // A format read late, on a volume that may not answer, shows when it comes.
  answers_ = std::make_unique<VolumeFacts::Listener>([this] {
    if (!exchanger_) return;
    // The listener is not told which file was answered, so each row is asked again. Both counts
    // bound the loop in case the exchanger's list no longer matches the rows.
    for (int row = 0; row < files_->topLevelItemCount() && row < exchanger_->Count(); ++row)
      files_->topLevelItem(row)->setText(1, FormatName(exchanger_->GetFileAtIndex(row)));
  });
  for (int row = 0; row < format_->count(); ++row) {
    if (format_->itemData(row).toString().compare(exchanger_->GetFormat(), Qt::CaseInsensitive) == 0) {
      // Runs the change handler as a user's choice would.
      format_->setCurrentIndex(row);
      break;
    }
  }
  // Needed although FormatChanged sets the extension too: that handler does not run when no row
  // matched or the matching row was already current.
  extension_->setText(exchanger_->GetExtension());
  // With a folder that does not exist, the canvas keeps what it showed before, which is nothing on
  // the first filling.
  if (BasicFileInfo::IsFolderItemExist(exchanger_->GetLocation())) ShowLocation(exchanger_->GetLocation());
  userRes_ = false;
}

bool WinExchangeFormat::ShowModalWithin(QWidget* parent) {
  userRes_ = false;
  // The flags are handed over again because setParent(parent) alone would reset them and turn the
  // dialog into an embedded child. Modality is set before exec(), as it has no effect on a window
  // already visible.
  if (parent && parentWidget() != parent) setParent(parent, windowFlags());
  setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  exec();
  return userRes_;
}

void WinExchangeFormat::reject() {
  // Cancel only hides: the answer stays as it was, the dialog for a later showing.
  hide();
}

void WinExchangeFormat::closeEvent(QCloseEvent* event) {
  // Detaches the exchanger, after which the handlers and the listener leave it alone. The base
  // class then calls reject(), which hides the dialog.
  exchanger_ = nullptr;
  QDialog::closeEvent(event);
}

bool WinExchangeFormat::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fileCount_ && event->type() == QEvent::MouseButtonPress) {
    dtList_->toggle();
    // The press is used up here; toggling the button runs ListToggled just as a click on the
    // triangle would.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void WinExchangeFormat::FormatChanged() {
  // The index is -1 while nothing is chosen, and then there is no tag to pass on. The format goes
  // first because the extension read next is the exchanger's answer to it.
  if (exchanger_ && format_->currentIndex() >= 0) exchanger_->SetFormat(format_->currentData().toString());
  if (exchanger_) extension_->setText(exchanger_->GetExtension());
}

void WinExchangeFormat::ExtensionChanged(const QString& text) {
  if (exchanger_) exchanger_->SetExtension(text);
  // The new names must stay in the destination folder.
  const bool refused = text.contains(QLatin1Char('/')) || text.contains(QChar(u'\0'));
  QPalette palette = extension_->palette();
  // A default-constructed QPalette carries the application's colours, so correcting the text
  // brings the normal background back: "a/b" colours the field and turns Execute off, "ab" undoes
  // both.
  palette.setColor(QPalette::Base, refused ? kRefusedExtensionColour : QPalette().color(QPalette::Base));
  extension_->setPalette(palette);
  execute_->setEnabled(!refused);
}

void WinExchangeFormat::ChooseLocation() {
  if (!exchanger_) return;
  const fs::path chosen = DialogService::Current()->AskFolder(exchanger_->GetLocation(), this);
  // No folder chosen changes nothing. The exchanger is tested again because closeEvent may have
  // cleared it while the question was open.
  if (chosen.empty() || !exchanger_) return;
  // An empty reason means the folder is accepted. A refused one never reaches the exchanger, so
  // the former destination stays.
  if (const QString why = ImgFormatExchanger::WhyNotDestination(chosen); !why.isEmpty()) {
    TellRefusedFolder(TaskOutcome::Failed(why, TextFileIO::PathText(chosen)));
    return;
  }
  exchanger_->SetLocation(chosen);
  // Drawn from the exchanger's own value, so the cell shows the destination that will be used.
  ShowLocation(exchanger_->GetLocation());
}

void WinExchangeFormat::Execute() {
  // A destination that cannot be written would convert nothing: refused here, with the reason.
  if (exchanger_) {
    const TaskOutcome destination = exchanger_->CheckDestination();
    if (destination.IsFailed()) {
      TellRefusedFolder(destination);
      return;
    }
  }
  // Only the answer is recorded; ShowModalWithin returns it once hide() has ended exec().
  userRes_ = true;
  hide();
}

void WinExchangeFormat::TellRefusedFolder(const TaskOutcome& refused) {
  ModMessage::Msg_ShowMessage(MC::Msg_ExchangeFormat_CannotUseDir(), refused.Text(), MC::OK(), QString(),
                              ModMessage::kWarningIcon);
}

void WinExchangeFormat::ListToggled(bool open) {
  dtList_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
  files_->setVisible(open);
  // Closing lifts the lower controls by the list's height, 160: the format box goes from y 217 to
  // 57, and the window shrinks by the same amount, from 394 to 234. The two height constants must
  // keep that difference.
  const int shift = open ? 0 : kExchangeListHeight;
  for (const auto& [widget, place] : lower_) widget->move(place.x(), place.y() - shift);
  setFixedSize(kWidth, open ? kOpenHeight : kClosedHeight);
}

void WinExchangeFormat::ShowLocation(const fs::path& folder) {
  const std::shared_ptr<OrvelFolder> item = OrvelFolderMng::NewOrvelFolder(folder);
  if (!item) return;
  // Selected so that the cell is drawn in its highlighted form.
  item->SetSelect(true);
  // Rendered at the canvas's own size, 150 x 42, because paintEvent draws the picture unscaled
  // from the top left corner.
  const OrvelFileViewSettings settings(canLocation_->width(), canLocation_->height(), 0);
  location_ = OrvelFileView::GetImgView(settings, item, false);
  canLocation_->update();
}
