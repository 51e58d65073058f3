/*
 * Keeps a folder's contents in step with a running search. A non-empty keyword builds a new query,
 * hooks two named callbacks to it, empties the contents and the path index, and starts it; Update
 * then merges each report the query hands over. Index and contents have to change together, since
 * the index alone decides whether a path counts as already present. Completion sets a flag and the
 * update time, and the display name reads that flag and the item count.
 */
#include "search/OrvelSpotlightFolder.h"

#include "search/OrvelSpotlightQuery.h"

#include "core/ErrMng.h"
#include "core/Graphics.h"
#include "core/LogMng.h"
#include "core/MivoCallback.h"
#include "files/OFList.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "widgets/AppResources.h"

#include <QDateTime>

#include <unordered_set>
#include <utility>
#include <vector>

namespace OrvelSpotlightFolderMng {
namespace {

const QString kFolderSender = QStringLiteral("OrvelSpotlightFolder");

// The wall clock in seconds, the clock of file modification times.
double NowSeconds() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

}  // namespace

OrvelSpotlightFolder::OrvelSpotlightFolder(QString keyword)
    : OrvelFolder(SpFolders::Search(), nullptr, true), OrgKeyword(std::move(keyword)) {}

// The query's destructor stops its back end: no thread or bus subscription outlives the folder.
OrvelSpotlightFolder::~OrvelSpotlightFolder() = default;

// The names here have to match the ones UpdateQuery hands to MivoCallback::Create, as the
// callbacks reach these methods by name. OnComplete has no result, so its entry answers an empty
// Variant.
const CallbackTarget::MethodTable& OrvelSpotlightFolder::CallbackMethods() const {
  static const MethodTable table = {
      {QStringLiteral("Update"), 0,
       [](CallbackTarget& t, const VariantArray&) -> Variant { return Variant(Self<OrvelSpotlightFolder>(t).Update()); }},
      {QStringLiteral("OnComplete"), 0, [](CallbackTarget& t, const VariantArray&) -> Variant {
         Self<OrvelSpotlightFolder>(t).OnComplete();
         return {};
       }}};
  return table;
}

void OrvelSpotlightFolder::Open() {
  // The keyword is assigned once the object is complete: the query's callbacks need the folder's
  // shared pointer.
  const QString keyword = std::exchange(OrgKeyword, QString());
  OrvelFolder::Open();
  Keyword(keyword);
}

void OrvelSpotlightFolder::Keyword(const QString& keyword) {
  if (keyword.isEmpty()) return;
  OrgKeyword = keyword;
  UpdateQuery();
}

void OrvelSpotlightFolder::UpdateQuery() {
  if (SPQuery_) {
    // Cleared before Stop, so that nothing the old query still reports while stopping can reach
    // this folder and merge old results.
    SPQuery_->OnChange = nullptr;
    SPQuery_->OnComplete = nullptr;
    SPQuery_->Stop();
    SPQuery_.reset();
  }
  auto query = std::make_unique<OrvelSpotlightQuery>(MetadataQuery::New());
  const auto self = std::static_pointer_cast<OrvelSpotlightFolder>(shared_from_this());
  query->OnChange = MivoCallback::Create(self, QStringLiteral("Update"));
  query->OnComplete = MivoCallback::Create(self, QStringLiteral("OnComplete"));
  SPQuery_ = std::move(query);

  // A path left in the index from the former search would be skipped by Update as already present,
  // though its item is gone from the contents.
  FullpathDic.clear();
  isSearchComplited_ = false;
  ReplaceContents({nullptr});

  SPQuery_->SetKeyword(OrgKeyword);
  SPQuery_->Start();
  LogMng::AddToLog(kFolderSender, QStringLiteral("UpdateQ:") + OrgKeyword);
}

bool OrvelSpotlightFolder::Update() {
  if (!SPQuery_) return false;
  try {
    bool changed = false;
    // Removals run before room is computed, so the places they free can be filled by the same
    // report. With 1000 items, 3 removed and 5 new ones added, room is 3: three additions are
    // taken, and the fourth stops the query and ends the loop.
    for (const auto& item : SPQuery_->ItemLastRemove()) {
      const auto found = FullpathDic.find(item->FolderItem().native());
      if (found == FullpathDic.end()) continue;
      // Item numbers start at 1; a lower one means the contents no longer hold the item, and then
      // only the index entry goes.
      if (const int64_t n = GetItemNum(found->second); n >= 1) RemoveItem(n);
      FullpathDic.erase(found);
      changed = true;
    }

    // New results are gathered first and entered in the index only once they are in the
    // contents, so a failure part-way leaves them for the next merge instead of losing them.
    int64_t room = MaxResultCount - Count();
    std::vector<std::pair<std::string, std::shared_ptr<OrvelFile>>> fresh;
    std::unordered_set<std::string> freshKeys;
    for (const auto& item : SPQuery_->ItemLastAdd()) {
      if (room <= 0) {
        SPQuery_->Stop();
        break;
      }
      Path path = item->FolderItem();
      std::string key = path.native();
      // The index catches paths merged from earlier reports, freshKeys a path given twice within
      // this one; neither uses up room.
      if (FullpathDic.count(key) || !freshKeys.insert(key).second) continue;
      fresh.emplace_back(std::move(key), MakeFile<OrvelFile>(std::move(path)));
      --room;
    }
    if (!fresh.empty()) {
      auto list = std::make_shared<OFList>();
      for (const auto& [key, file] : fresh) list->AddFile(file);
      AddItem(list);
      for (auto& [key, file] : fresh) FullpathDic.emplace(std::move(key), std::move(file));
      changed = true;
    }
    if (changed) SetLastUpdateTime(NowSeconds());
    return changed;
  } catch (...) {
    ErrMng::LogError(QStringLiteral("OrvelSpotlightFolder"),
                     QStringLiteral("Merge: ") + ErrMng::ExceptionText(std::current_exception()));
    return false;
  }
}

void OrvelSpotlightFolder::OnComplete() {
  isSearchComplited_ = true;
  SetLastUpdateTime(NowSeconds());
}

OrvelFile::Path OrvelSpotlightFolder::FolderItem() { return Path("/Volumes/Spotlight"); }

// For the keyword cat with 12 items the name is "cat(", the message filled with 12, then "...)"
// until OnComplete has run and ")" after it.
QString OrvelSpotlightFolder::DisplayName() {
  if (OrgKeyword.isEmpty()) return MC::Search();
  return OrgKeyword + QLatin1Char('(') + MC::FillMsg(MC::NItems(), QString::number(Count())) +
         (isSearchComplited_ ? QStringLiteral(")") : QStringLiteral("...)"));
}

int OrvelSpotlightFolder::MoveFInto(const std::vector<Path>&, Qt::DropAction) { return 6; }

QImage OrvelSpotlightFolder::Icon() { return AppResources::OrvelFilePicSearch(); }

bool OrvelSpotlightFolder::PlotIcon(Graphics& g, int x, int y, int size) {
  const QImage picture = Icon();
  if (size <= 0)
    g.DrawPicture(picture, QPointF(x, y));
  else
    g.DrawPicture(picture, QRectF(x, y, size, size), QRectF(picture.rect()));
  return true;
}

}  // namespace OrvelSpotlightFolderMng
