#include "renamer/Renamer.h"

#include "core/Dictionary.h"
#include "core/ErrMng.h"
#include "core/FileNameText.h"
#include "core/TextFileIO.h"
#include "fileops/FileAction.h"
#include "fileops/SafeFileOps.h"
#include "files/PathIdentity.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "renamer/RenamerStatement.h"
#include "renamer/RenamerText.h"
#include "renamer/RenamerUI_Editor.h"
#include "renamer/RenamerUI_FileListWindow.h"
#include "tasks/Task.h"
#include "widgets/WindowOrder.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <set>
#include <utility>

namespace fs = std::filesystem;

namespace {

const QString kProtected = QStringLiteral("オリジナルの拡張子を保護しました。");
const QString kColon = QStringLiteral("ファイル名に半角コロンがあったため置き換えました。");
const QString kSeparator = QStringLiteral("ファイル名に使用できない文字（/ または NUL）があったため置き換えました。");
const QString kNumbered = QStringLiteral("名前の重複を避けるため末尾に番号を付加しました。");
const QString kSameAsOther = QStringLiteral("他の項目と同じ名前になります");
const QString kBytesLost = QStringLiteral("元の名前の文字として読めないバイトを新しい名前に保てません");
constexpr int kMaxName = 255;

void RunHook(const std::shared_ptr<Task>& hook, const Variant& param = Variant()) {
  if (hook) hook->Run(param);
}

// Body and extension split at the last "."; no "." gives no extension.
std::pair<QString, QString> SplitAtLastDot(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return {name, QString()};
  return {name.left(dot), name.mid(dot + 1)};
}

// Replaces each of chars in text by "_"; whether anything was replaced.
bool ReplaceAll(QString& text, const QString& chars) {
  bool replaced = false;
  for (QChar& c : text) {
    if (chars.contains(c)) {
      c = QLatin1Char('_');
      replaced = true;
    }
  }
  return replaced;
}

// A name's bytes, the bytes it kept from the present name included; nothing when they cannot
// be kept (PrDoNamingValidation blocks such a name).
std::optional<std::string> Encoded(const QString& name) { return FileNameText::Bytes(name); }

// A name that stays inside its folder: one path component.
bool IsOneComponent(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// A window the close box closed is hidden, not gone: it counts as none.
template <class W>
bool IsOpen(const QPointer<W>& window) {
  return window && window->isVisible();
}

// Owns a modal window while it runs; the window goes once its event handlers have returned.
template <class W>
class ModalWindow {
 public:
  explicit ModalWindow(W* window) : window_(window) {}
  ~ModalWindow() {
    if (window_) window_->deleteLater();
  }
  ModalWindow(const ModalWindow&) = delete;
  ModalWindow& operator=(const ModalWindow&) = delete;
  W* get() const { return window_; }

 private:
  QPointer<W> window_;
};

}  // namespace

Renamer::Renamer(const std::vector<fs::path>& files) {
  for (const fs::path& file : files) AddFile(file);
}

void Renamer::AddFile(const fs::path& file) {
  if (!file.empty()) Entries.push_back(std::make_shared<RenamerEntry>(file));
}

std::shared_ptr<RenamerEntry> Renamer::GetEntryAtIndex(int64_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return Entries[static_cast<size_t>(index)];
}

void Renamer::SetScript(const QString& text) {
  if (text == LastScript) return;
  LastScript = text;
  if (text.isEmpty()) return;
  for (const std::shared_ptr<RenamerEntry>& entry : Entries) entry->Update(nullptr);
  RenamerStatement statement(text);
  if (const std::optional<RenamerError>& err = statement.CompileErr()) {
    if (OnCompileErr) {
      auto dict = Dictionary::Create();
      dict->SetValue(QStringLiteral("Type"), Variant(err->Type()));
      dict->SetValue(QStringLiteral("Position"), Variant(err->Position()));
      dict->SetValue(QStringLiteral("Msg"), Variant(err->Msg()));
      RunHook(OnCompileErr, Variant(dict));
    }
    RunHook(OnFinish);
    return;
  }
  for (const std::shared_ptr<RenamerEntry>& entry : Entries) {
    entry->Update(&statement);
    PrSetValidFileName(*entry);
    if (std::optional<RenamerError> problem = PrDoNamingValidation(entry->GetNewName())) entry->ReportError(*problem);
    // The desktop's Trash and the program's settings rely on these names.
    if (entry->GetNewName() != entry->GetOrgName() && SpFolders::IsReserved(entry->Target()))
      entry->ReportError(RenamerError(3, 0, MC::Msg_FileAction_CannotRenameReserved()));
    RunHook(OnUpdate, Variant(entry));
  }
  PrBlockSameNames();
  RunHook(OnFinish);
}

void Renamer::PrSetValidFileName(RenamerEntry& entry) const {
  const QString name = entry.GetNewName();
  const QString orgName = entry.GetOrgName();
  auto [body, extension] = SplitAtLastDot(name);
  if (name == orgName) return;
  QString message;
  if (ShouldSaveExtension) {
    const QString orgExtension = SplitAtLastDot(orgName).second;
    if (!orgExtension.isEmpty() && orgExtension.compare(extension, Qt::CaseInsensitive) != 0) {
      body = name;
      extension = orgExtension;
      message = kProtected;
    }
  }
  const bool colonInBody = ReplaceAll(body, QStringLiteral(":"));
  if (ReplaceAll(extension, QStringLiteral(":")) || colonInBody) message = kColon;
  const QString separators = QStringLiteral("/") + QChar(0);
  const bool separatorInBody = ReplaceAll(body, separators);
  if (ReplaceAll(extension, separators) || separatorInBody) message = kSeparator;

  const QString repaired = extension.isEmpty() ? body : body + QLatin1Char('.') + extension;
  // The repairs may give back the present name: the file keeps it, its own name is not taken.
  if (repaired == orgName) {
    entry.SetNameNew(repaired, message);
    return;
  }
  const fs::path folder = entry.Target().parent_path();
  const std::optional<std::string> bodyBytes = Encoded(body);
  const std::optional<std::string> extensionBytes = Encoded(extension);
  if (!bodyBytes || !extensionBytes) {
    entry.SetNameNew(repaired, message);
    return;
  }
  QString unique = FileNameText::Text(FileAction::FindName(folder, *bodyBytes, *extensionBytes));
  // Only a change of letter case on a file system that ignores case finds the file itself
  // under the new name: that name is the file's own, not taken.
  if (unique != repaired && repaired != orgName && repaired.compare(orgName, Qt::CaseInsensitive) == 0 &&
      PathIdentity::SameItem(folder / *Encoded(repaired), entry.Target())) {
    unique = repaired;
  }
  if (unique != repaired) message = kNumbered;
  entry.SetNameNew(unique, message);
}

std::optional<RenamerError> Renamer::PrDoNamingValidation(const QString& name) {
  if (name.isEmpty()) return RenamerError(3, 0, QStringLiteral("名前が空文字です"));
  const std::optional<std::string> bytes = Encoded(name);
  if (!bytes) return RenamerError(3, 0, kBytesLost);
  // Linux stores at most 255 bytes per name.
  if (RenamerText::ToUcs4(name).size() > kMaxName || bytes->size() > kMaxName)
    return RenamerError(3, 0, QStringLiteral("名前が長過ぎます。255文字以下にしてください"));
  if (name.startsWith(QLatin1Char('.'))) return RenamerError(3, 0, QStringLiteral("ピリオドで始まる名前は使用できません"));
  for (const QChar c : QStringLiteral("\"*/:<>?\\|")) {
    if (name.contains(c)) {
      return RenamerError(
          1, 0, QStringLiteral("「\" * / : < > ? \\ |」の各文字はWindowsでの使用が禁止されています。"));
    }
  }
  return std::nullopt;
}

// The folder only knows the names taken before the renames; two entries given one name would
// have the second rename fail, so the later one is blocked while the list can still show it.
void Renamer::PrBlockSameNames() {
  std::set<fs::path> taken;
  for (const std::shared_ptr<RenamerEntry>& entry : Entries) {
    if (entry->IsBlocked()) continue;
    // Unblocked names have their bytes (PrDoNamingValidation).
    const fs::path key = entry->Target().parent_path() / Encoded(entry->GetNewName()).value_or(std::string());
    if (!taken.insert(key).second) entry->ReportError(RenamerError(3, 0, kSameAsOther));
  }
}

std::vector<Renamer::Failure> Renamer::Execute() {
  std::vector<Failure> failed;
  if (LastScript.isEmpty()) return failed;
  for (const std::shared_ptr<RenamerEntry>& entry : Entries) {
    if (entry->IsBlocked()) continue;
    const QString newName = entry->GetNewName();
    if (newName == entry->GetOrgName()) continue;
    const fs::path from = entry->Target();
    const std::optional<std::string> bytes = Encoded(newName);
    const fs::path to = from.parent_path() / bytes.value_or(std::string());
    int err = !bytes ? EILSEQ : IsOneComponent(newName) ? SafeFileOps::RenameNoReplace(from, to) : EINVAL;
    // A file system that ignores case sees the file itself under a name differing only in case.
    if (err == EEXIST && PathIdentity::SameItem(from, to)) err = std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    if (err != 0) {
      ErrMng::LogError(QStringLiteral("Renamer"), QStringLiteral("rename failed: ") + TextFileIO::PathText(from) +
                                                      QStringLiteral(" -> ") + TextFileIO::PathText(to) +
                                                      QStringLiteral(",errno=") + QString::number(err));
      failed.push_back({entry, TaskOutcome::Failed(TextFileIO::ErrnoText(err), TextFileIO::PathText(from))});
      continue;
    }
    entry->SetTarget(to);
  }
  return failed;
}

void Renamer::OpenFileListWindow(QWidget* parent) {
  if (IsOpen(FLWindow)) {
    WindowOrder::ShowInFront(FLWindow);
    return;
  }
  ModalWindow<RenamerUI_FileListWindow> window(new RenamerUI_FileListWindow(parent));
  FLWindow = window.get();
  window.get()->InitWithRenamer(shared_from_this());
  if (FLWindow == window.get()) FLWindow = nullptr;
}

void Renamer::OpenEditorWindow() {
  if (IsOpen(EditorWindow)) {
    WindowOrder::ShowInFront(EditorWindow);
    return;
  }
  ModalWindow<RenamerUI_Editor> window(new RenamerUI_Editor(FLWindow));
  EditorWindow = window.get();
  window.get()->InitWithRenamer(shared_from_this());
  if (EditorWindow == window.get()) EditorWindow = nullptr;
}

void Renamer::CloseEditorWindow() {
  const QPointer<RenamerUI_Editor> window = EditorWindow;
  EditorWindow = nullptr;
  if (window) window->close();
}

void Renamer::CloseFileListWindow() {
  const QPointer<RenamerUI_FileListWindow> window = FLWindow;
  FLWindow = nullptr;
  if (window) window->close();
}
