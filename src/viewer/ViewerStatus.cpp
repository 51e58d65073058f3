/*
 * Holds how a browser tab shows its folder and carries that across runs. Archive writes the view
 * values and the folder into a signed dictionary; InitWithArchive reads them back under the same
 * keys, then makes a fresh folder and its tab icon. The constructor takes icon size and sort from
 * the Default values, which ToDefault and SetDefaults change and GetDefaults writes out.
 */
#include "viewer/ViewerStatus.h"

#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/Graphics.h"
#include "core/LogMng.h"
#include "core/MPicMng.h"
#include "core/PicUtil.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "messages/MC.h"

namespace {

// GetDefaults signs with this text and SetDefaults checks for it, so changing it makes defaults
// stored earlier be ignored.
const QString kViewerStatusDefaultsTag = QStringLiteral("ViewerStatus:Defaults");
const QString kSortIgnored = QStringLiteral("unsuported sortkey/sortorder -- ignored");

}  // namespace

ViewerStatus::ViewerStatus()
    : IconSize(DefaultIconSize), SortKey(DefaultSortKey), SortOrder(DefaultSortOrder) {}

ViewerStatus::~ViewerStatus() { LogMng::AddToLog(QStringLiteral("ViewerStatus"), QStringLiteral("Closed")); }

// The keys must match those in InitWithArchive. Icon and thumbnail are not written; the icon is
// drawn again on reading.
QByteArray ViewerStatus::Archive() {
  std::shared_ptr<Dictionary> dict = DictionaryServices::CreateSignedDict(*this);
  dict->SetValue(QStringLiteral("FirstIndex"), FirstIndex);
  dict->SetValue(QStringLiteral("IconSize"), IconSize);
  dict->SetValue(QStringLiteral("ImgSizePercent"), ImgSizePercent);
  dict->SetValue(QStringLiteral("SingleView"), SingleView);
  // Without a folder the key is left out altogether, which the reader accepts as a tab with no
  // folder; a stored null would be an error there.
  if (Folder)
    dict->SetValue(QStringLiteral("Folder"), Variant(Folder));
  dict->SetValue(QStringLiteral("SortKey"), SortKey);
  dict->SetValue(QStringLiteral("SortOrder"), SortOrder);
  return DictionaryServices::Dictionary_Description(dict);
}

// Standard exceptions end in the log and not at the caller, and nothing is rolled back. If the
// folder entry turns out to be of another class, for example, the icon size and sort already read
// stay, while Folder is null and Icon is not redrawn.
void ViewerStatus::InitWithArchive(const QByteArray& archive) {
  using DictionaryServices::GetValue;
  try {
    std::shared_ptr<Dictionary> dict;
    {
      // The folder read here is replaced below by one made for the browser, which is listed
      // when its tab is first shown: listing the one read would be wasted.
      const OrvelFolder::UnlistedRestore unlisted;
      dict = DictionaryServices::InitSignedDictWithArchive(*this, archive);
    }
    if (!dict)
      throw NilObjectException(QStringLiteral("not a dictionary archive"));
    FirstIndex = GetValue(dict, QStringLiteral("FirstIndex"), int64_t{0}).ToInt64();
    IconSize = GetValue(dict, QStringLiteral("IconSize"), IconSize).ToInt64();
    ImgSizePercent = GetValue(dict, QStringLiteral("ImgSizePercent"), ImgSizePercent).ToDouble();
    SingleView = GetValue(dict, QStringLiteral("SingleView"), SingleView).ToBoolean();
    // Has its own handler so that an unreadable sort value does not stop the folder below from
    // being restored. When the key fails, the order is not read either.
    try {
      SortKey = GetValue(dict, QStringLiteral("SortKey"), SortKey).ToInt64();
      SortOrder = GetValue(dict, QStringLiteral("SortOrder"), SortOrder).ToInt64();
    } catch (const std::exception& e) {
      ErrMng::LogError(QStringLiteral("ViewerStatus"), kSortIgnored + QStringLiteral(": ") + ErrMng::ExceptionText(e));
    }
    if (dict->HasKey(QStringLiteral("Folder"))) {
      const std::shared_ptr<Object> stored = dict->Value(QStringLiteral("Folder")).ToObject();
      Folder = std::dynamic_pointer_cast<OrvelFolder>(stored);
      // The cast gives null both for a stored null and for an object of another class; looking at
      // the stored pointer tells the two apart for the log.
      if (stored && !Folder)
        throw TypeMismatchException(QStringLiteral("Folder is not a folder"));
      if (!Folder)
        throw NilObjectException(QStringLiteral("no folder"));
      // The reader's folder is replaced by one listed with the browser's current settings.
      Folder = OrvelFolderMng::NewOrvelFolderForMainView(Folder->TrueFolderItem());
      // The request is one higher than the saved index: 0 asks for item 1, 4 for item 5. It must
      // go to the new folder, since the one from the archive has just been dropped.
      if (SingleView)
        Folder->SelectWhenListed(FirstIndex + 1);
      Icon = MakeTabIcon(*Folder);
    }
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("ViewerStatus"), QStringLiteral("アーカイブの展開に失敗しました: ") + ErrMng::ExceptionText(e));
  }
}

// The picture's side and the size given to PlotIcon are both 16 and have to change together for
// the icon to fill the picture.
QImage ViewerStatus::MakeTabIcon(OrvelFile& item) {
  QImage icon = MPicMng::NewMPicture(16, 16, 32, 1, 1, true);
  {
    Graphics g(&icon);  // painting ends before the picture is handed out
    item.PlotIcon(g, 0, 0, 16, 0);
  }
  return icon;
}

// A null or a status of another class leaves this one as it was. Only icon size and sort are taken
// over, not the folder, the single view or the image scale.
void ViewerStatus::InitAppearance(const std::shared_ptr<ItemStatus>& previous) {
  const auto before = std::dynamic_pointer_cast<ViewerStatus>(previous);
  if (!before)
    return;
  IconSize = before->IconSize;
  SortKey = before->SortKey;
  SortOrder = before->SortOrder;
}

// Changes the values in memory only; they are kept for later through the dictionary from
// GetDefaults.
void ViewerStatus::ToDefault() {
  DefaultIconSize = IconSize;
  DefaultSortOrder = SortOrder;
  DefaultSortKey = SortKey;
}

// Archive does not store the thumbnail, so a restored tab has to be given one again.
void ViewerStatus::SetThumbnail(const QImage& picture) {
  _Thumbnail = PicUtil::PicUtil_ResizePictureWithLongSide(picture, 256);
}

// A tab whose folder could not be restored shows the "not found" message as its name.
QString ViewerStatus::GetDisplayName() { return Folder ? Folder->DisplayName() : MC::Msg_FileNotFound(); }

QString ViewerStatus::GetDebugString() {
  const QString folder =
      Folder ? QStringLiteral("[OrvelFolder ") + Folder->DisplayName() + QLatin1Char(']') : QStringLiteral("Nil");
  return QStringLiteral("[ViewerStatus Folder:") + folder + QLatin1Char(']');
}

std::shared_ptr<Dictionary> ViewerStatus::GetDefaults() {
  std::shared_ptr<Dictionary> dict = DictionaryServices::CreateSignedDict(kViewerStatusDefaultsTag);
  dict->SetValue(QStringLiteral("DefaultIconSize"), DefaultIconSize);
  dict->SetValue(QStringLiteral("DefaultSortOrder"), DefaultSortOrder);
  dict->SetValue(QStringLiteral("DefaultSortKey"), DefaultSortKey);
  return dict;
}

// Null or a dictionary with another signature changes nothing, and a missing key leaves its
// current default in place.
void ViewerStatus::SetDefaults(const std::shared_ptr<Dictionary>& defaults) {
  using DictionaryServices::GetValue;
  if (!defaults || !DictionaryServices::CheckSignedDict(defaults, kViewerStatusDefaultsTag))
    return;
  if (defaults->HasKey(QStringLiteral("DefaultIconSize")))
    DefaultIconSize = defaults->Value(QStringLiteral("DefaultIconSize")).ToInt64();
  // The key is read before the order, so a key that cannot be converted leaves both sort defaults
  // as they were; the icon size above has already been taken.
  try {
    DefaultSortKey = GetValue(defaults, QStringLiteral("DefaultSortKey"), DefaultSortKey).ToInt64();
    DefaultSortOrder = GetValue(defaults, QStringLiteral("DefaultSortOrder"), DefaultSortOrder).ToInt64();
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("DefaultViewerStatus"), kSortIgnored + QStringLiteral(": ") + ErrMng::ExceptionText(e));
  }
}
