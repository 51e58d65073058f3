/*
 * Holds the state of a show, saves and restores the lasting part of it, and records the marks.
 * Archive and InitWithArchive must agree on their entries, since Clone copies by feeding one into
 * the other. The picture list and the transition are made on first request, so callers can use
 * either without a null test. Marks sit in two containers that change together: ItemStatusDic
 * finds a file's record, while MarkedFiles holds the file and the order.
 */
#include "slideshow/MivoSlideshowSettings.h"

#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/StringUtil.h"
#include "core/Variant.h"
#include "files/OFList.h"
#include "files/OrvelFile.h"
#include "slideshow/MivoSlideshowMng.h"
#include "slideshow/SlideshowTransitions.h"

namespace {

// These keys are the stored format. An entry saved under a key that was since renamed counts as
// missing.
const QString kEffectLength = QStringLiteral("EffectLength");
const QString kInterval = QStringLiteral("Interval");
const QString kIsAutoPlay = QStringLiteral("IsAutoPlay");
const QString kIsRepeat = QStringLiteral("IsRepeat");
const QString kIsFullScreen = QStringLiteral("IsFullScreen");
const QString kTransition = QStringLiteral("Transition");
const QString kBackgroundColor = QStringLiteral("BackgroundColor");

// Reads key with the field's value as the default and hands it to store. A stored value of a
// kind that cannot become the field's leaves the field as it is, so one odd entry never costs
// the user the rest of the settings.
template <class Store>
void ReadEntry(const std::shared_ptr<Dictionary>& d, const QString& key, const Variant& current, Store store) {
  // Covers the lookup and the conversion inside store. The conversion throws before the assignment
  // happens, so the field keeps its value; errors of other types pass through to the caller.
  try {
    store(DictionaryServices::GetValue(d, key, current));
  } catch (const TypeMismatchException& e) {
    ErrMng::LogError(QStringLiteral("MivoSlideshowSettings.InitWithArchive"), e);
  }
}

}  // namespace

QByteArray MivoSlideshowSettings::Archive() {
  const std::shared_ptr<Dictionary> d = DictionaryServices::CreateSignedDict(*this);
  d->SetValue(kEffectLength, EffectLength);
  d->SetValue(kInterval, Interval);
  d->SetValue(kIsAutoPlay, IsAutoPlay);
  d->SetValue(kIsRepeat, IsRepeat);
  d->SetValue(kIsFullScreen, IsFullScreen);
  // Just the name is kept. Values set on the transition itself, such as a flash colour, are not
  // archived and do not reach a clone.
  d->SetValue(kTransition, MivoSlideshowMng::NameForTransition(Transition()));
  d->SetValue(kBackgroundColor, BackgroundColor);
  return DictionaryServices::Description(d);
}

void MivoSlideshowSettings::InitWithArchive(const QByteArray& archive) {
  const std::shared_ptr<Dictionary> d = DictionaryServices::CreateWithDescription(archive);
  if (!DictionaryServices::CheckSignedDict(d, *this)) return;
  ReadEntry(d, kEffectLength, EffectLength, [this](const Variant& v) { EffectLength = v.ToDouble(); });
  ReadEntry(d, kInterval, Interval, [this](const Variant& v) { Interval = v.ToDouble(); });
  ReadEntry(d, kIsAutoPlay, IsAutoPlay, [this](const Variant& v) { IsAutoPlay = v.ToBoolean(); });
  ReadEntry(d, kIsRepeat, IsRepeat, [this](const Variant& v) { IsRepeat = v.ToBoolean(); });
  ReadEntry(d, kIsFullScreen, IsFullScreen, [this](const Variant& v) { IsFullScreen = v.ToBoolean(); });
  ReadEntry(d, kBackgroundColor, BackgroundColor, [this](const Variant& v) { BackgroundColor = v.ToQColor(); });
  // The default is an empty name, not the current one, so a missing entry leaves _Transition alone
  // and makes no flash. It is read last: if making the filter throws, the other six fields are
  // already set.
  ReadEntry(d, kTransition, QString(), [this](const Variant& v) {
    const QString name = v.ToString();
    if (!name.isEmpty()) _Transition = MivoSlideshowMng::TransitionForName(name);
  });
}

// Copies only what goes through the archive. A new field has to be added to both Archive and
// InitWithArchive, or every show would run with its default instead of the user's value.
std::shared_ptr<MivoSlideshowSettings> MivoSlideshowSettings::Clone() {
  auto clone = std::make_shared<MivoSlideshowSettings>();
  clone->InitWithArchive(Archive());
  return clone;
}

const std::shared_ptr<OFList>& MivoSlideshowSettings::Files() {
  if (!_Files) _Files = std::make_shared<OFList>();
  return _Files;
}

void MivoSlideshowSettings::SetFiles(const std::shared_ptr<OFList>& files) {
  // Compares the list objects, not their contents: another list with the same files still drops
  // the marks.
  if (files == _Files) return;
  _Files = files;
  // The marks were for the pictures of the old list.
  ItemStatusDic.clear();
  // Must be emptied along with ItemStatusDic, because FilesHasMark looks up each of these files
  // with at(), which throws when the record is missing.
  MarkedFiles.clear();
}

const std::shared_ptr<RbCoreImage::RbCITransition>& MivoSlideshowSettings::Transition() {
  if (!_Transition) {
    _Transition = std::make_shared<RbCIFlashTransition>();
    _Transition->SetDefaults();
  }
  return _Transition;
}

std::shared_ptr<MivoSlideshowItemStatus> MivoSlideshowSettings::ItemStatus(const std::shared_ptr<OrvelFile>& file) {
  std::shared_ptr<OrvelFile> target = file ? file : Files()->GetFileAtIndex(ImageIndex);
  if (!target) {
    ErrMng::LogError(QStringLiteral("MivoSlideshowSettings.ItemStatus"),
                     QStringLiteral("Cant return ItemStatus. current target file is unspecified."));
    return nullptr;
  }
  // operator[] adds a null record for a file not seen before, and that null is how the next test
  // knows it is new. Adding the file to MarkedFiles then keeps it alive, so its address stays a
  // valid key.
  std::shared_ptr<MivoSlideshowItemStatus>& status = ItemStatusDic[target.get()];
  if (!status) {
    status = std::make_shared<MivoSlideshowItemStatus>();
    MarkedFiles.push_back(std::move(target));
  }
  return status;
}

std::shared_ptr<OFList> MivoSlideshowSettings::FilesHasMark(const QString& mark) {
  auto result = std::make_shared<OFList>();
  const bool pickup = StringUtil::Equals(mark, QStringLiteral("MarkPickup"));
  const bool trash = StringUtil::Equals(mark, QStringLiteral("MarkDelete"));
  if (!pickup && !trash) return result;
  // Walks the vector because the map has no fixed order. If A, B and C got records in that order,
  // A is marked for pickup and C for both, "MarkPickup" gives A, C and "MarkDelete" gives C.
  for (const std::shared_ptr<OrvelFile>& file : MarkedFiles) {
    const MivoSlideshowItemStatus& status = *ItemStatusDic.at(file.get());
    if ((pickup && status.IsPickedup) || (trash && status.IsDeleted)) result->AddFile(file);
  }
  return result;
}
