#include "toolbar/ToolBarDB.h"

#include "core/DamagedFile.h"
#include "core/ErrMng.h"
#include "core/MPicMng.h"
#include "core/TextFileIO.h"
#include "fileops/FileAction.h"
#include "fileops/SafeFileOps.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "osbridge/AliasMng.h"
#include "osbridge/AliasRecord.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "themes/OrvelStyleGraphics.h"
#include "toolbar/ToolBarAnimater.h"
#include "toolbar/ToolBarItemView.h"
#include "toolbar/ToolBarView.h"

#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const QString kSender = QStringLiteral("ToolBarDB");
constexpr int64_t kItemGap = 4;
constexpr int64_t kAliasLimit = 10000;
constexpr size_t kNameMax = 255;
constexpr int kNameAttempts = 16;
const std::string kAliasSuffix = ".alias";

ToolBarDB::EntryWriter& WriterSlot() {
  static ToolBarDB::EntryWriter writer;
  return writer;
}

bool WriteEntry(const fs::path& file, const QByteArray& bytes) {
  const ToolBarDB::EntryWriter& writer = WriterSlot();
  return writer ? writer(file, bytes) : TextFileIO::WriteNew(file, bytes);
}

std::string Prefix(int64_t position) {
  char text[32];
  std::snprintf(text, sizeof text, "%03lld", static_cast<long long>(position));
  return text;
}

// The last component of a path, also of one written with a trailing "/".
std::string NameOf(const fs::path& item) {
  fs::path normal = item.lexically_normal();
  if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path())
    normal = normal.parent_path();
  return normal.filename().string();
}

// An entry's name without ".alias": the prefix and the target's name, the name part cut
// between UTF-8 characters so that the whole name stays within the file system's 255 bytes.
std::string EntryBody(int64_t position, const fs::path& target) {
  const std::string prefix = Prefix(position);
  const size_t room = kNameMax - std::min(kNameMax, prefix.size() + kAliasSuffix.size());
  return prefix + FileAction::CutToBytes(NameOf(target), room);
}

bool HasAliasExtension(const fs::path& entry) {
  return BasicFileInfo::FInfo_GetFileNameExtension(entry).compare(QStringLiteral("alias"), Qt::CaseInsensitive) == 0;
}

// The value of a name's leading digits, compared as a decimal number of any length.
struct LeadingNumber {
  bool present = false;
  std::string digits;  // without leading zeros

  explicit LeadingNumber(const std::string& name) {
    size_t end = 0;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    present = end > 0;
    size_t start = 0;
    while (start < end && name[start] == '0') ++start;
    digits = name.substr(start, end - start);
  }
  // Names without leading digits come after every numbered one.
  int Compare(const LeadingNumber& other) const {
    if (present != other.present) return present ? -1 : 1;
    if (digits.size() != other.digits.size()) return digits.size() < other.digits.size() ? -1 : 1;
    return digits.compare(other.digits) < 0 ? -1 : (digits == other.digits ? 0 : 1);
  }
};

// The load order: by the value of the position prefix, then by name.
bool EntryBefore(const fs::path& a, const fs::path& b) {
  const int byNumber = LeadingNumber(a.filename().string()).Compare(LeadingNumber(b.filename().string()));
  if (byNumber != 0) return byNumber < 0;
  return BasicFileInfo::NameComp(a, b) < 0;
}

// What an entry leads to: a symbolic link's target, else the alias string it holds; nil when
// it does not resolve.
fs::path ResolveEntry(const fs::path& entry) {
  if (FileFacts::IsAlias(entry)) return AliasMng::ResolveAliasFile(entry, false);
  if (FileFacts::IsDirectory(entry)) return {};
  const std::optional<QByteArray> alias = FileAction::ReadTextFile(entry, kAliasLimit);
  if (!alias || alias->isEmpty()) return {};
  return AliasMng::ResolveAlias(*alias, false);
}

// The object a place stands for: the folder of the matching kind for a directory, else a file.
// It keeps an alias string of the target, so that it follows a target renamed during the run.
std::shared_ptr<OrvelFile> TargetObject(const fs::path& target) {
  std::shared_ptr<OrvelFile> object;
  if (FileFacts::IsFolder(target))
    object = OrvelFolderMng::NewOrvelFolder(target);
  else
    object = MakeFile<OrvelFile>(target);
  object->CreateAlias();
  return object;
}

// A place file of the program's own (".alias") whose alias string is damaged (emptied, cut
// short, overwritten) can never lead anywhere: a copy is kept in the settings folder above the
// places, where it is no place itself, and the place goes. Other files are left alone. Whether
// the entry went.
bool SetAsideIfDamaged(const fs::path& entry) {
  if (!HasAliasExtension(entry) || FileFacts::IsAlias(entry) || FileFacts::IsDirectory(entry)) return false;
  const std::optional<QByteArray> alias = FileAction::ReadTextFile(entry, kAliasLimit);
  if (!alias || AliasRecord::Parse(*alias)) return false;
  fs::path copy;
  ErrMng::LogError(kSender, DamagedFile::SetAside(entry, entry.parent_path().parent_path(), &copy));
  std::error_code error;
  return !copy.empty() && fs::remove(entry, error);
}

int64_t EntriesIn(const fs::path& folder) {
  std::error_code error;
  int64_t count = 0;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++count;
  return count;
}

}  // namespace

ToolBarDB::ToolBarDB(std::shared_ptr<OrvelFolder> folder, const QString& package) {
  if (!folder) return;
  StyleGraphics = std::make_unique<OrvelStyleGraphics>(package);
  TBOF = std::move(folder);

  std::vector<fs::path> entries;
  const int64_t count = TBOF->Count();
  for (int64_t n = 1; n <= count; ++n) {
    const std::shared_ptr<OrvelFile> entry = TBOF->GetContentsAtNum(n);
    if (entry && entry->Exists()) entries.push_back(entry->TrueFolderItem());
  }
  std::stable_sort(entries.begin(), entries.end(), EntryBefore);

  for (const fs::path& entry : entries) {
    if (SetAsideIfDamaged(entry)) continue;
    const fs::path target = ResolveEntry(entry);
    std::shared_ptr<OrvelFile> object;
    if (target.empty()) {
      // Tried again whenever the item is asked for its path, so that a target that comes back
      // during the run shows.
      object = MakeFile<OrvelFile>(entry);
      object->SetShouldResolveAlias(true);
    } else {
      object = TargetObject(target);
    }
    Items.push_back(std::make_shared<ToolBarItemView>(object, entry));
  }
  OrderItems();
  ShouldOrderAuto = true;
}

ToolBarDB::~ToolBarDB() {
  if (Animater) Animater->Close();
}

void ToolBarDB::SaveOrder() {
  for (size_t i = 0; i < Items.size(); ++i) {
    try {
      SaveEntryName(*Items[i], static_cast<int64_t>(i));
    } catch (const std::exception& e) {
      ErrMng::LogError(kSender, e);
    }
  }
}

void ToolBarDB::SetEntryWriter(EntryWriter writer) { WriterSlot() = std::move(writer); }

void ToolBarDB::SaveEntryName(ToolBarItemView& item, int64_t position) {
  const fs::path entry = item.GetAliasFolderItem();
  if (entry.empty() || !HasAliasExtension(entry)) return;
  const std::shared_ptr<OrvelFile> target = item.GetOFItem();
  if (!target->Exists()) return;  // an unresolved entry keeps its name
  const fs::path targetPath = target->TrueFolderItem();
  if (targetPath.empty()) return;

  const std::string body = EntryBody(position, targetPath);
  const fs::path folder = entry.parent_path();
  std::string name = body + kAliasSuffix;
  int err = 0;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    if (name == entry.filename().string()) return;  // already so named
    if (name.empty()) {
      err = ENOENT;
      break;
    }
    // Never onto another entry: that would destroy a place.
    err = SafeFileOps::RenameNoReplace(entry, folder / name);
    if (err != EEXIST) break;
    name = FileAction::FindName(folder, body, kAliasSuffix.substr(1));
  }
  if (err == 0) {
    item.AliasFile = folder / name;
    return;
  }
  ErrMng::LogError(kSender, QStringLiteral("RenameEntry:") + TextFileIO::DisplayName(entry) + QStringLiteral(" -> ") +
                                QString::fromStdString(body + kAliasSuffix) + QStringLiteral(",errno=") +
                                QString::number(err));
}

void ToolBarDB::RegistView(ToolBarView* view) {
  if (!view) return;
  for (const QPointer<ToolBarView>& v : Views)
    if (v == view) return;
  Views.emplace_back(view);
}

void ToolBarDB::ReleaseView(ToolBarView* view) {
  std::erase_if(Views, [view](const QPointer<ToolBarView>& v) { return v.isNull() || v == view; });
}

std::vector<ToolBarView*> ToolBarDB::LiveViews() {
  std::erase_if(Views, [](const QPointer<ToolBarView>& v) { return v.isNull(); });
  std::vector<ToolBarView*> live;
  for (const QPointer<ToolBarView>& v : Views) live.push_back(v.data());
  return live;
}

void ToolBarDB::DrawRow(QPainter& g, int64_t width, int64_t marginLeft, int64_t marginRight, int64_t top) {
  for (const ItemPtr& item : Items) {
    const int64_t x = marginLeft + item->Left;
    // An item that does not fit whole is left out; later ones are still tried.
    if (x + item->Width < width - marginRight) item->DrawImg(StyleGraphics.get(), g, x, top);
  }
}

void ToolBarDB::Update(ToolBarView* view) {
  if (LiveViews().empty()) return;
  if (ShouldOrderAuto) OrderItems();
  if (!view) return;
  if (!view->PlotDirect) {
    QImage picture = MPicMng::NewMPicture(view->width(), view->height(), 32, 1, 1);
    {
      QPainter g(&picture);
      if (StyleGraphics) StyleGraphics->FillRect(g, 0, 0, picture.width(), picture.height());
      DrawRow(g, picture.width(), view->MarginLeft, view->MarginRight, 0);
    }
    view->SetImg(picture);
    return;
  }
  view->SetImg(QImage());
  view->update();
}

void ToolBarDB::UpdateAll() {
  for (ToolBarView* view : LiveViews()) {
    // A view may close while another one is drawn.
    QPointer<ToolBarView> guard(view);
    if (guard) Update(guard);
  }
}

void ToolBarDB::UpdatePlot(QPainter& g, int64_t marginLeft, int64_t marginRight) {
  if (LiveViews().empty()) return;
  if (ShouldOrderAuto) OrderItems();
  const int64_t width = g.device() ? g.device()->width() : 0;
  const int64_t height = g.device() ? g.device()->height() : 0;
  if (StyleGraphics) StyleGraphics->FillRect(g, 0, 0, width, height);
  DrawRow(g, width, marginLeft, marginRight, 2);
}

void ToolBarDB::UpdateWithAnimation(ToolBarView* view) {
  if (Animater) Animater->Close();
  Animater = std::make_shared<ToolBarAnimater>(weak_from_this());
  Animater->SetStart();
  OrderItems();
  Animater->SetFinish();
  Animater->Run(view);
}

std::shared_ptr<OrvelFolder> ToolBarDB::DataFolder() {
  if (TBOF) return TBOF;
  return MakeFile<OrvelFolder>();
}

ToolBarDB::ItemPtr ToolBarDB::GetItemAtX(int64_t x, int64_t offset) const {
  const int64_t p = x - offset;
  for (const ItemPtr& item : Items)
    if (item->Left < p && p < item->Left + item->Width) return item;
  return nullptr;
}

void ToolBarDB::SelectItem(const ItemPtr& item) {
  for (const ItemPtr& each : Items) each->IsSelected = each == item;
}

void ToolBarDB::CreateItem(const Path& item) {
  if (item.empty() || !FileFacts::Exists(item)) return;
  if (!TBOF || !TBOF->Exists()) {
    ErrMng::LogError(kSender, QStringLiteral("ERROR@CreateItem --ツールバーフォルダが見つかりません"));
    return;
  }
  const fs::path folder = TBOF->TrueFolderItem();
  // The prefix counts every entry of the folder, hidden ones too.
  const std::string body = EntryBody(EntriesIn(folder), item);
  const QByteArray alias = AliasMng::CreateAlias(item);

  fs::path entry;
  QString reason;
  try {
    for (int attempt = 0; attempt < kNameAttempts && entry.empty(); ++attempt) {
      // Never over another entry: two places would share one file.
      const std::string name = FileAction::FindName(folder, body, kAliasSuffix.substr(1));
      if (name.empty()) return;
      if (WriteEntry(folder / name, alias)) entry = folder / name;
    }
  } catch (const std::exception& e) {
    reason = QStringLiteral(": ") + ErrMng::ExceptionText(e);
    entry.clear();
  }
  if (entry.empty()) {
    ErrMng::LogError(kSender,
                     QStringLiteral("ERROR@CreateItem --項目の追加に失敗しました。初期設定フォルダが書込めない状態です") + reason);
    return;
  }
  Items.push_back(std::make_shared<ToolBarItemView>(TargetObject(item), entry));
  TBOF->Update();
}

void ToolBarDB::RemoveItem(ItemPtr item) {
  if (!item) return;
  const auto found = std::find(Items.begin(), Items.end(), item);
  if (found != Items.end()) Items.erase(found);
  const fs::path entry = item->GetAliasFolderItem();
  if (entry.empty()) return;
  if (!HasAliasExtension(entry)) {
    ErrMng::LogError(kSender, QStringLiteral("RemoveItem:このファイルはツールバー項目でない可能性があります。安全のため、削除をスキップします"));
    return;
  }
  // unlink never removes a folder, whatever its name.
  if (::unlink(entry.c_str()) != 0 && errno != ENOENT)
    ErrMng::LogError(kSender, QStringLiteral("RemoveItem:") + TextFileIO::DisplayName(entry) + QStringLiteral(",errno=") +
                                  QString::number(errno));
}

void ToolBarDB::MoveItemBefore(ItemPtr item, ItemPtr target) {
  if (!item) return;
  const auto found = std::find(Items.begin(), Items.end(), item);
  if (found == Items.end()) return;
  Items.erase(found);
  const auto at = target ? std::find(Items.begin(), Items.end(), target) : Items.end();
  Items.insert(at, item);  // not found: the end
}

void ToolBarDB::MoveItemAfter(ItemPtr item, ItemPtr target) {
  if (!item) return;
  const auto found = std::find(Items.begin(), Items.end(), item);
  if (found == Items.end()) return;
  Items.erase(found);
  const auto at = target ? std::find(Items.begin(), Items.end(), target) : Items.end();
  Items.insert(at == Items.end() ? Items.begin() : at + 1, item);  // not found: the front
}

void ToolBarDB::OrderItems() {
  int64_t x = 0;
  for (const ItemPtr& item : Items) {
    item->Left = x;
    x += item->Width + kItemGap;
  }
}
