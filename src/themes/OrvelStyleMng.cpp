/*
 * Holds one immutable style snapshot and answers typed lookups from it. LoadStyle parses a
 * document and hands it to MakeCurrent, which swaps the snapshot under the store's mutex; readers
 * copy the shared pointer, so a lookup under way finishes on the style it began with. GetProp
 * finds a key's text and Read turns it into the requested type, for pictures, patterns and
 * templates by way of GetFileForName. The theme root is copied into each snapshot, so lookups keep
 * to the root that was set when their style was loaded.
 */
#include "themes/OrvelStyleMng.h"

#include "core/ErrMng.h"
#include "core/Numbers.h"
#include "core/PlanePrefs.h"
#include "files/SpFolders.h"
#include "themes/ImagePatt.h"
#include "themes/ImageTemplate.h"
#include "themes/StyleVal.h"
#include "themes/ThemeFiles.h"

#include <QFile>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <system_error>

namespace OrvelStyleMng {
namespace {

namespace fs = std::filesystem;

const QString kSender = QStringLiteral("OrvelStyleMng");

// The mutex guards current and themeRoot; generation is atomic so that it can be polled without
// the lock. current starts as an empty Style, so readers need no null check on it.
struct Store {
  std::mutex mutex;
  std::shared_ptr<const Style> current = std::make_shared<const Style>();
  std::atomic<uint64_t> generation{0};
  fs::path themeRoot;  // empty: the application's theme folder
};

Store& State() {
  static Store store;
  return store;
}

// Generation is written only under the lock, so load plus 1 cannot lose a count. The snapshot goes
// in before the number is released: a thread that sees the new generation and then calls Current
// gets that style or a later one.
void MakeCurrent(std::shared_ptr<const PlanePrefs> pref, const QString& name, fs::path root) {
  Store& s = State();
  std::lock_guard lock(s.mutex);
  auto style = std::make_shared<Style>();
  style->Pref = std::move(pref);
  style->Name = name;
  style->Root = std::move(root);
  style->Generation = s.generation.load() + 1;
  s.current = std::move(style);
  s.generation.store(s.current->Generation, std::memory_order_release);
}

fs::path DefaultThemeRoot() { return SpFolders::Theme(); }

bool IsFolder(const fs::path& item) {
  std::error_code error;
  return !item.empty() && fs::is_directory(item, error);
}

// A number is taken when it is not 0, or when the text itself starts with "0": text that is no
// number reads as 0 too.
bool IsNumber(double value, const QString& text) { return value != 0 || text.startsWith(QLatin1Char('0')); }

// The value of one key's text as the type; empty when the text does not read as one.
StyleValue Read(const Style& style, const QString& text, int64_t type) {
  switch (type) {
    case kTypeInteger: {
      // The test sees the converted whole number, so "0.5" becomes 0 and is still accepted because
      // its text starts with "0", while "abc" also gives 0 and is refused.
      const int64_t value = Numbers::ToInt64(StyleVal::Val(text));
      return IsNumber(static_cast<double>(value), text) ? StyleValue(value) : StyleValue();
    }
    case kTypeDouble: {
      const double value = StyleVal::Val(text);
      return IsNumber(value, text) ? StyleValue(value) : StyleValue();
    }
    case kTypeString:
      return text;
    case kTypeBoolean:
      if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
      if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
      return {};
    case kTypeColor:
      // A prefixed text shorter than eight characters throws here; GetProp catches that, logs it
      // and goes on to the next shorter package.
      return StyleVal::HasColorPrefix(text) ? StyleValue(StyleVal::ColorFromHexText(text)) : StyleValue();
    case kTypePicture: {
      const QImage picture = ThemeFiles::OpenPicture(GetFileForName(style, text));
      return picture.isNull() ? StyleValue() : StyleValue(picture);
    }
    case kTypePattern: {
      const fs::path folder = GetFileForName(style, text);
      if (!IsFolder(folder)) return {};
      // A new object is made on each lookup. One that did not initialise counts as missing, so the
      // search continues.
      auto pattern = std::make_shared<const ImagePatt>(folder / "patt.ppref");
      return pattern->IsInited() ? StyleValue(std::move(pattern)) : StyleValue();
    }
    case kTypeTemplate: {
      const fs::path folder = GetFileForName(style, text);
      if (!IsFolder(folder)) return {};
      auto frame = std::make_shared<const ImageTemplate>(folder / "template.ppref");
      return frame->IsInited() ? StyleValue(std::move(frame)) : StyleValue();
    }
    default:
      return {};
  }
}

// The requested type plays no part: "lineWidth" asked for as text still gives the integer 1, which
// StyleValueConv can convert.
StyleValue BuiltInDefault(const QString& property) {
  const auto is = [&](const char* name) { return property.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
  if (is("fillColor")) return QColor(238, 238, 238);
  if (is("lineColor")) return QColor(128, 128, 128);
  if (is("lineWidth")) return int64_t{1};
  if (is("textColor")) return QColor(0, 0, 0);
  return {};
}

// Pref is null until a style is loaded and after ResetForTesting; each key then reads as empty and
// GetProp ends at the built-in defaults.
QString ValueForKey(const Style& style, const QString& key) {
  return style.Pref ? style.Pref->GetPrefForKey(key) : QString();
}

}  // namespace

bool LoadStyle(const fs::path& file) {
  auto pref = std::make_shared<const PlanePrefs>(file);
  if (pref->Name.compare(QLatin1String("Class:OrvelStyle"), Qt::CaseInsensitive) != 0) return false;
  // Made absolute first, since a bare "style.ppref" has an empty parent path and would leave the
  // style without a name.
  const fs::path folder = fs::absolute(file).parent_path();
  // ThemeRoot locks the store's mutex, so it has to run here as an argument; calling it inside
  // MakeCurrent, which holds that mutex, would deadlock.
  MakeCurrent(std::move(pref), QFile::decodeName(folder.filename().c_str()), ThemeRoot());
  return true;
}

std::shared_ptr<const Style> Current() {
  Store& s = State();
  std::lock_guard lock(s.mutex);
  return s.current;
}

uint64_t Generation() { return State().generation.load(std::memory_order_acquire); }

QString GetValueForKey(const QString& key) { return ValueForKey(*Current(), key); }

QString GetStyleName() { return Current()->Name; }

fs::path GetFileForName(const QString& name) { return GetFileForName(*Current(), name); }

fs::path GetFileForName(const Style& style, const QString& name) {
  try {
    const fs::path folder = ThemeFiles::Child(style.Root, style.Name);
    if (!IsFolder(folder)) return {};
    const fs::path item = ThemeFiles::Child(folder, name);
    std::error_code error;
    return !item.empty() && fs::exists(item, error) ? item : fs::path();
  } catch (...) {
    ErrMng::LogError(kSender, QStringLiteral("GetFileForName, name=") + name + QStringLiteral(": ") +
                                  ErrMng::ExceptionText(std::current_exception()));
    return {};
  }
}

StyleValue GetProp(const QString& package, const QString& property, int64_t type) {
  return GetProp(*Current(), package, property, type);
}

// Package "app.tab" with "textColor" tries "app.tab.*textColor", then "app.*textColor", then the
// built-in default. An empty package splits into one empty segment, so ".*textColor" is tried
// once.
StyleValue GetProp(const Style& style, const QString& package, const QString& property, int64_t type) {
  QStringList segments = package.split(QLatin1Char('.'));
  while (!segments.isEmpty()) {
    const QString key = segments.join(QLatin1Char('.')) + QStringLiteral(".*") + property;
    // The try lies inside the loop so that a failure costs only this key and not the shorter
    // packages after it.
    try {
      const QString text = ValueForKey(style, key);
      if (!text.isEmpty()) {
        StyleValue value = Read(style, text, type);
        if (!StyleValueConv::IsEmpty(value)) return value;
      }
    } catch (...) {
      ErrMng::LogError(kSender, QStringLiteral("Exception at GetProp, key=") + key + QStringLiteral(",type=") +
                                    QString::number(type) + QStringLiteral(": ") +
                                    ErrMng::ExceptionText(std::current_exception()));
    }
    segments.removeLast();
  }
  return BuiltInDefault(property);
}

void SetThemeRoot(const fs::path& root) {
  Store& s = State();
  std::lock_guard lock(s.mutex);
  s.themeRoot = root;
}

// The inner block releases the lock before DefaultThemeRoot runs, so file system work there does
// not hold up lookups.
fs::path ThemeRoot() {
  {
    Store& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.themeRoot.empty()) return s.themeRoot;
  }
  return DefaultThemeRoot();
}

// This counts as a new generation too, so holders of older values notice it. A root given to
// SetThemeRoot stays set.
void ResetForTesting() { MakeCurrent(nullptr, QString(), fs::path()); }

}  // namespace OrvelStyleMng
