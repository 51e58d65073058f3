/*
 * Turns names into transitions and back, keeps the user's default settings and starts shows. One
 * table of makers serves TransitionForName, and NameForTransition has to give names that table
 * knows, because an archive holds a transition by name alone. DefaultSetting reads the preference
 * store while no settings object exists and afterwards hands out the same object, which
 * OpenSettingWindow lets the dialog edit and stores after OK. A folder is first turned into a list
 * of pictures; the list overload then clones the defaults and opens the show.
 */
#include "slideshow/MivoSlideshowMng.h"

#include "core/AppPref.h"
#include "core/ErrMng.h"
#include "core/ModMessage.h"
#include "core/StringUtil.h"
#include "files/OFList.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "slideshow/MivoSlideshow.h"
#include "slideshow/MivoSlideshowSettings.h"
#include "slideshow/SlideshowTransitions.h"
#include "slideshow/WinMivoSlideSetting.h"

#include <functional>

namespace MivoSlideshowMng {
namespace {

using Maker = std::function<std::shared_ptr<RbCoreImage::RbCITransition>()>;

template <class T>
Maker Plain() {
  return [] { return std::make_shared<T>(); };
}

// A dissolve that passes its frames through the sub-filter, made at its peak.
template <class Sub, class Peak>
Maker WithSubFilter(Peak peak) {
  // peak is captured by value because the maker sits in the static table long after this call has
  // returned.
  return [peak] {
    auto transition = std::make_shared<RbCIDissolveTransition>();
    transition->SetSubFilter(std::make_shared<Sub>(peak));
    return transition;
  };
}

struct Entry {
  QString name;
  Maker make;
};

// DefaultSetting finds saved settings by these two strings. With either one changed, settings
// already stored are no longer found and plain defaults take their place.
const QString kPrefKey = QStringLiteral("Class:MivoSlideshowMng");
const QString kDefaultKey = QStringLiteral("DefaultSetting");

// Returns a reference so that DefaultSetting and SetDefaultSetting can assign through it. The
// pointer is null until one of them does.
std::shared_ptr<MivoSlideshowSettings>& DefaultSettings() {
  static std::shared_ptr<MivoSlideshowSettings> settings;
  return settings;
}

// In the order names are matched.
const std::vector<Entry>& Table() {
  // A sub-filter entry must carry the name its filter reports, since NameForTransition archives
  // that name and TransitionForName looks it up here. The cast in int64_t(25) makes that peak an
  // integer, while the other peaks are doubles.
  static const std::vector<Entry> table = {
      {QStringLiteral("CIDissolveTransition"), Plain<RbCIDissolveTransition>()},
      {QStringLiteral("CIModTransition"), Plain<RbCIModTransition>()},
      {QStringLiteral("CIPageCurlTransition"), Plain<RbCIPageCurlTransition>()},
      {QStringLiteral("CIFlashTransition"), Plain<RbCIFlashTransition>()},
      {QStringLiteral("CICrystallize"), WithSubFilter<RbCoreImage::RbCICrystallizeSubFilter>(int64_t(25))},
      {QStringLiteral("CIExposureAdjust"), WithSubFilter<RbCoreImage::RbCIExposureAdjustSubFilter>(5.0)},
      {QStringLiteral("CIGaussianBlur"), WithSubFilter<RbCoreImage::RbCIGaussianBlurSubFilter>(3.0)},
      {QStringLiteral("CIBloom"), WithSubFilter<RbCoreImage::RbCIBloomSubFilter>(20.0)},
      {QStringLiteral("CIPixellate"), WithSubFilter<RbCoreImage::RbCIPixellateSubFilter>(30.0)},
      {QStringLiteral("CIZoomBlur"), WithSubFilter<RbCoreImage::RbCIZoomBlurSubFilter>(25.0)},
  };
  return table;
}

}  // namespace

QStringList TransitionNames() {
  return {QStringLiteral("CIDissolveTransition"), QStringLiteral("CIModTransition"),
          QStringLiteral("CIFlashTransition"),    QStringLiteral("CIGaussianBlur"),
          QStringLiteral("CIZoomBlur"),           QStringLiteral("CIExposureAdjust"),
          QStringLiteral("CIBloom"),              QStringLiteral("CICrystallize"),
          QStringLiteral("CIPixellate")};
}

std::shared_ptr<RbCoreImage::RbCITransition> TransitionForName(const QString& name) {
  if (name.isEmpty()) return nullptr;
  for (const Entry& entry : Table()) {
    if (StringUtil::Equals(name, entry.name)) return entry.make();
  }
  return nullptr;
}

// The sub-filter is asked first because the transition around it is a plain dissolve: archived
// under its own name, a blur would come back as a dissolve without the blur.
QString NameForTransition(const std::shared_ptr<RbCoreImage::RbCITransition>& transition) {
  if (!transition) return QString();
  const auto& sub = transition->SubFilter();
  if (sub && sub->Filter()) return sub->Filter()->GetFilterName();
  return transition->GetFilterName();
}

std::shared_ptr<MivoSlideshowSettings> DefaultSetting() {
  std::shared_ptr<MivoSlideshowSettings>& shared = DefaultSettings();
  if (shared) return shared;
  // A damaged or foreign archive gives plain defaults, only logged: the user can do nothing about it.
  try {
    const std::shared_ptr<Dictionary> stored = AppPref::AppPref_GetDict(kPrefKey);
    if (stored && stored->HasKey(kDefaultKey)) {
      auto settings = std::make_shared<MivoSlideshowSettings>();
      // Assigned before the archive is read. If InitWithArchive throws, this object stays the
      // shared one, with the fields it had not reached at their defaults, and the test after the
      // catch makes no second one.
      shared = settings;
      settings->InitWithArchive(stored->Value(kDefaultKey).ToText());
    }
  } catch (...) {
    ErrMng::LogError(QStringLiteral("MivoSlideshoeMng"),
                     QStringLiteral("DefaultSetting: ") + ErrMng::ExceptionText(std::current_exception()));
  }
  if (!shared) shared = std::make_shared<MivoSlideshowSettings>();
  return shared;
}

// Changes the object for this run only; nothing reaches the preference store until
// OpenSettingWindow saves it.
void SetDefaultSetting(std::shared_ptr<MivoSlideshowSettings> settings) { DefaultSettings() = std::move(settings); }

bool OpenSettingWindow() {
  try {
    bool confirmed = false;
    {
      WinMivoSlideSetting dialog;
      confirmed = dialog.ShowSettingModal(DefaultSetting());
    }
    if (confirmed) {
      // Starts from the stored dictionary so that its other entries survive the save.
      std::shared_ptr<Dictionary> stored = AppPref::AppPref_GetDict(kPrefKey);
      if (!stored) stored = std::make_shared<Dictionary>();
      stored->SetValue(kDefaultKey, Variant(DefaultSetting()->Archive()));
      AppPref::AppPref_SetDict(kPrefKey, stored);
    }
  } catch (...) {
    ErrMng::LogError(QStringLiteral("MivoSlideshoeMng"), QStringLiteral("fail to show and save settings: ") +
                                                             ErrMng::ExceptionText(std::current_exception()));
  }
  return false;
}

void OpenSlideshow(const std::shared_ptr<OrvelFolder>& folder) {
  if (!folder) return;
  auto list = std::make_shared<OFList>();
  const int64_t n = folder->Count();
  int64_t start = 1;
  // Items are numbered from 1. The selected item need not be a picture: if it is a sub-folder,
  // take skips it and the show begins with the next picture.
  for (int64_t i = 1; i <= n; ++i) {
    const std::shared_ptr<OrvelFile> item = folder->GetContentsAtNum(i);
    if (item && item->IsSelected()) {
      start = i;
      break;
    }
  }
  const auto take = [&](int64_t i) {
    const std::shared_ptr<OrvelFile> item = folder->GetContentsAtNum(i);
    // A sub-folder named like a picture is still no picture.
    if (item && !std::dynamic_pointer_cast<OrvelFolder>(item) && BasicFileInfo::FInfo_IsImageFile(item->FolderItem()))
      list->AddFile(item);
  };
  // With 5 items and the third selected, this loop takes 3, 4, 5 and the next one 1, 2. With start
  // at 1 the second loop has nothing to do.
  for (int64_t i = start; i <= n; ++i) take(i);
  for (int64_t i = 1; i < start; ++i) take(i);
  OpenSlideshow(list);
}

void OpenSlideshow(const std::shared_ptr<OFList>& list) {
  if (!list || list->Count() == 0) {
    ModMessage::Msg_ShowMessage(MC::FillMsg(MC::Msg_Cannot(), {MC::SlideShow()}), MC::FillMsg(MC::Msg_None(), {MC::Img()}),
                                MC::OK(), QString(), ModMessage::kErrorIcon);
    return;
  }
  // A clone, because a running show writes to its settings: Start, Stop and the Return key change
  // IsAutoPlay, which would otherwise alter the user's defaults.
  const std::shared_ptr<MivoSlideshowSettings> settings = DefaultSetting()->Clone();
  settings->SetFiles(list);
  // The returned pointer is gone after this statement; from then on the show lives through the
  // references its windows hold.
  MivoSlideshow::Create(settings)->Show();
}

}  // namespace MivoSlideshowMng
