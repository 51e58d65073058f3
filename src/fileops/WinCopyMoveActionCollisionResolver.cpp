/*
 * Asks the user how to settle one name collision and keeps the answer in its controls for the
 * caller to read. The constructor lays out fixed rows for both items; ShowWithCollision fills
 * them, starts a counter for each folder and blocks in the modal loop. While that loop runs,
 * finished counts arrive through the named callback and replace the "running" text. OK sets
 * isSelectOk_, and the other ways out go through reject, which clears it.
 */
#include "fileops/WinCopyMoveActionCollisionResolver.h"

#include "core/DateText.h"
#include "core/MivoCallback.h"
#include "core/TypeExchanger.h"
#include "fileops/FileCounter.h"
#include "fileops/OrvelFileView.h"
#include "files/OrvelFile.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <chrono>

namespace {

constexpr int kWidth = 401;
constexpr int kHeight = 496;
const QString kSizeFormat = QStringLiteral("####.0");

QString FileDateText(const std::optional<FileFacts::FileTime>& time) {
  // A date the file system does not give leaves its row empty.
  if (!time) return {};
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time->time_since_epoch()).count();
  return DateText::ShortDateTime(QDateTime::fromMSecsSinceEpoch(ms));
}

// Gives the total size followed by the item count in brackets. Call it on a finished counter, as
// OnFinishCountFolder does, or the totals may still be partial.
QString FolderSizeText(const FileCounter& counter) {
  return TypeExchanger::TCast_MakeSizeStr(counter.GetTotalSize(), kSizeFormat) + QStringLiteral(" (") +
         MC::FillMsg(MC::NItems(), QString::number(counter.GetTotalCount())) + QStringLiteral(")");
}

}  // namespace

WinCopyMoveActionCollisionResolver::WinCopyMoveActionCollisionResolver(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("WinCopyMoveActionCollisionResolver"));
  resize(kWidth, kHeight);
  setMinimumSize(64, 64);
  setSizeGripEnabled(false);

  lbMsg_ = AddLabel("LbMsg", 20, 14, 361, 56);
  lbMsg_->setWordWrap(true);
  lbMsg_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  pmMethod_ = new QComboBox(this);
  pmMethod_->setObjectName(QStringLiteral("PMMethod"));
  pmMethod_->setGeometry(69, 82, 236, 20);

  AddLabel("Label2", 20, 122, 230, 20, MC::Msg_CopyMove_SourceItem());
  // The numbers are tops in the order of ItemLayout: canvas 155, path caption 154, path 171, then
  // size 205, creation date 224 and modification date 243. The names must keep their order too,
  // since AddItemRows picks them by index.
  source_ = AddItemRows({{"Canvas1", "Label4", "LbSPath", "Label8", "LbSSize", "Label9", "LbSCDate", "Label10", "LbSMDate"},
                         155, 154, 171, 205, 224, 243});
  AddLabel("Label3", 20, 288, 225, 20, MC::Msg_CopyMove_DestItem());
  dest_ = AddItemRows({{"Canvas2", "Label6", "LbDPath", "Label14", "LbDSize", "Label15", "LbDCDate", "Label16", "LbDMDate"},
                       320, 320, 337, 368, 387, 406});

  cbApplyAll_ = new QCheckBox(MC::ApplyForAll(), this);
  cbApplyAll_->setObjectName(QStringLiteral("CBApplyAll"));
  pushButton2_ = new QPushButton(MC::CancelStop(), this);
  pushButton2_->setObjectName(QStringLiteral("PushButton2"));
  // A dialog's buttons are auto-default, so without this Return would press Cancel while it has
  // the focus.
  pushButton2_->setAutoDefault(false);
  pushButton1_ = new QPushButton(MC::OK(), this);
  pushButton1_->setObjectName(QStringLiteral("PushButton1"));
  pushButton1_->setDefault(true);
  connect(pushButton1_, &QPushButton::clicked, this, [this] {
    // Set before accept, which ends the modal loop and lets the caller read AnsIsOk.
    isSelectOk_ = true;
    accept();
  });
  connect(pushButton2_, &QPushButton::clicked, this, &WinCopyMoveActionCollisionResolver::reject);
  // Places the three controls for the size set above, without waiting for a first resize event.
  PlaceBottomControls();
}

WinCopyMoveActionCollisionResolver::~WinCopyMoveActionCollisionResolver() = default;

QLabel* WinCopyMoveActionCollisionResolver::AddLabel(const char* name, int x, int y, int w, int h, const QString& text,
                                                     bool bold) {
  auto* label = new QLabel(text, this);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(x, y, w, h);
  // Paths and item names are shown in these labels; plain text keeps a name such as "<b>x</b>"
  // from being read as markup.
  label->setTextFormat(Qt::PlainText);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  return label;
}

WinCopyMoveActionCollisionResolver::ItemRows WinCopyMoveActionCollisionResolver::AddItemRows(const ItemLayout& l) {
  // Captions are made and left to the dialog as their parent; just the five labels whose content
  // changes per item are kept in the rows.
  ItemRows rows{};
  rows.canvas = AddLabel(l.names[0], 20, l.canvasTop, 100, 100);
  rows.canvas->setAlignment(Qt::AlignCenter);
  AddLabel(l.names[1], 132, l.pathCaptionTop, 67, 14, MC::Path_c(), true);
  rows.path = AddLabel(l.names[2], 132, l.pathTop, 249, 29);
  rows.path->setWordWrap(true);
  rows.path->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  AddLabel(l.names[3], 132, l.sizeTop, 81, 14, MC::Size_c(), true);
  rows.size = AddLabel(l.names[4], 225, l.sizeTop, 100, 14);
  AddLabel(l.names[5], 132, l.creationTop, 81, 14, MC::CreationDate_c(), true);
  rows.creationDate = AddLabel(l.names[6], 225, l.creationTop, 116, 14);
  AddLabel(l.names[7], 132, l.modificationTop, 81, 14, MC::ModificationDate_c(), true);
  rows.modificationDate = AddLabel(l.names[8], 225, l.modificationTop, 116, 14);
  return rows;
}

void WinCopyMoveActionCollisionResolver::ShowWithCollision(const Path& source, const Path& dest, bool isCopy) {
  const bool sourceIsFolder = FileFacts::IsDirectory(source);
  pmMethod_->clear();
  // The second argument is the method string that AnsMethod returns, so the answer does not depend
  // on the translated text or the row number.
  pmMethod_->addItem(MC::KeepBoth(), QStringLiteral("keepboth"));
  pmMethod_->addItem(MC::Replace(), QStringLiteral("replace"));
  pmMethod_->addItem(MC::Skip(), QStringLiteral("skip"));
  // Offered by the source's kind alone; the destination is not looked at here.
  if (sourceIsFolder) pmMethod_->addItem(MC::Merge(), QStringLiteral("merge"));
  pmMethod_->setCurrentIndex(0);

  setWindowTitle(MC::Orvel() + QStringLiteral(" : ") + (isCopy ? MC::Copy() : MC::Move()));
  lbMsg_->setText(
      MC::FillMsg(MC::Msg_CopyMove_CollisionWarn(), sourceIsFolder ? MC::Folder() : MC::File(), FileFacts::Name(source)));

  // Both counters are stored before the modal loop starts, so a callback run from that loop finds
  // them and can tell which count has finished.
  counterS_ = ShowItem(source_, source);
  counterD_ = ShowItem(dest_, dest);
  exec();
}

std::shared_ptr<FileCounter> WinCopyMoveActionCollisionResolver::ShowItem(const ItemRows& rows, const Path& item) {
  // The native bytes are decoded as Qt decodes file names, for display only; the path itself stays
  // unchanged.
  rows.path->setText(QFile::decodeName(QByteArray::fromStdString(item.native())));
  rows.size->setText(TypeExchanger::TCast_MakeSizeStr(FileFacts::Length(item), kSizeFormat));
  rows.creationDate->setText(FileDateText(FileFacts::CreationDate(item)));
  rows.modificationDate->setText(FileDateText(FileFacts::ModificationDate(item)));
  rows.canvas->setPixmap(QPixmap::fromImage(
      OrvelFileView::GetDefaultImgView(rows.canvas->width(), rows.canvas->height(), MakeFile<OrvelFile>(item))));
  // A plain file keeps the length set above and has no counter, which is why OnFinishCountFolder
  // tests each pointer for null.
  if (!FileFacts::IsDirectory(item)) return nullptr;
  rows.size->setText(MC::Running_r());
  // Source and destination name the same callback, so the call does not say whose count ended. The
  // counter must be kept by the caller, as its totals are read from it later.
  return FileCounter::Create(item, MivoCallback::Create(this, QStringLiteral("OnFinishCountFolder")));
}

QString WinCopyMoveActionCollisionResolver::AnsMethod() const {
  // Before ShowWithCollision has filled the box there is no current row, and the answer is empty.
  return pmMethod_->currentIndex() < 0 ? QString() : pmMethod_->currentData().toString();
}

bool WinCopyMoveActionCollisionResolver::AnsIsApplyAll() const { return cbApplyAll_->isChecked(); }

void WinCopyMoveActionCollisionResolver::OnFinishCountFolder() {
  // Each call checks both counters: with two folders, the first call may fill one row and the
  // second writes that row again with the same totals.
  if (counterD_ && counterD_->IsFinished()) dest_.size->setText(FolderSizeText(*counterD_));
  if (counterS_ && counterS_->IsFinished()) source_.size->setText(FolderSizeText(*counterS_));
}

const CallbackTarget::MethodTable& WinCopyMoveActionCollisionResolver::CallbackMethods() const {
  // The name must match the string given to MivoCallback::Create in ShowItem, since the method is
  // found by that text and a rename in one place would not be caught by the compiler.
  static const MethodTable table = {{"OnFinishCountFolder", 0, [](CallbackTarget& t, const VariantArray&) -> Variant {
                                       Self<WinCopyMoveActionCollisionResolver>(t).OnFinishCountFolder();
                                       return {};
                                     }}};
  return table;
}

void WinCopyMoveActionCollisionResolver::reject() {
  // Cancel, Escape and the close button all end here.
  isSelectOk_ = false;
  QDialog::reject();
}

void WinCopyMoveActionCollisionResolver::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Only the bottom controls follow the size; the item rows keep the positions given in the
  // constructor.
  PlaceBottomControls();
}

// Uses all three controls without a null check, so they must exist before the first call.
void WinCopyMoveActionCollisionResolver::PlaceBottomControls() {
  // The check box keeps to the bottom left, the buttons to the bottom right, as laid out for
  // the default size.
  const int w = width();
  const int h = height();
  // The constants give fixed distances from the edges: 496 - 456 puts the top 40 above the bottom
  // edge, so a height of 600 gives 560.
  cbApplyAll_->setGeometry(20, h - (kHeight - 456), 142, 20);
  // Cancel starts 401 - 213 = 188 from the right edge and OK 100: at a width of 501 they stand at
  // 313 and 401, which keeps the 12 between them.
  pushButton2_->setGeometry(w - (kWidth - 213), h - (kHeight - 456), 76, 20);
  pushButton1_->setGeometry(w - (kWidth - 301), h - (kHeight - 456), 80, 20);
}
