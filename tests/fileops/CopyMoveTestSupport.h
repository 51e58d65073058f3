#pragma once
// Fixtures of the copy and move tests: recorded message boxes, scripted collision answers, and a
// snapshot of a folder tree to compare before and after a run.
#include "core/DialogService.h"
#include "fileops/CollisionQuestion.h"
#include "fileops/CopyMoveExecutor.h"

#include "FileOpsTestSupport.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CopyMoveTest {

// Every item below root: "dir", "link:<target>" or the file's content, by relative path.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> items;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string key = it->path().lexically_relative(root).string();
    if (it->is_symlink()) items[key] = "link:" + fs::read_symlink(it->path()).string();
    else if (it->is_directory()) items[key] = "dir";
    else items[key] = FileOpsTest::Content(it->path());
  }
  return items;
}

// Answers collision questions from a script, in order, and records who was asked about. A
// question beyond the script fails the test and cancels.
class ScriptedQuestions : public CollisionQuestion {
 public:
  struct Asked {
    std::filesystem::path source;
    std::filesystem::path dest;
    bool isCopy;
  };
  std::vector<CollisionAnswer> script;
  std::vector<Asked> asked;
  // Runs inside each question, before it is answered.
  std::function<void()> onAsk;

  CollisionAnswer Ask(const std::filesystem::path& source, const std::filesystem::path& dest, bool isCopy) override {
    asked.push_back({source, dest, isCopy});
    if (onAsk) onAsk();
    if (asked.size() > script.size()) {
      ADD_FAILURE() << "unexpected question about " << source;
      return {};
    }
    return script[asked.size() - 1];
  }

  // The source names asked about, in order.
  std::vector<std::string> AskedNames() const {
    std::vector<std::string> names;
    for (const Asked& a : asked) names.push_back(a.source.filename().string());
    return names;
  }
};

inline CollisionAnswer Answer(const char* method, bool applyAll = false) {
  return CollisionAnswer{true, QString::fromLatin1(method), applyAll};
}
inline CollisionAnswer Cancelled() { return CollisionAnswer{false, QStringLiteral("keepboth"), false}; }

// Installs recorded dialogs and scripted questions for the scope.
class ScopedScript {
 public:
  ScopedScript() {
    DialogService::Install(dialogs);
    CollisionQuestion::Install(questions);
  }
  ~ScopedScript() {
    CollisionQuestion::Install(nullptr);
    DialogService::Install(nullptr);
  }
  ScopedScript(const ScopedScript&) = delete;
  ScopedScript& operator=(const ScopedScript&) = delete;

  std::shared_ptr<TestSupport::ScriptedDialogs> dialogs = std::make_shared<TestSupport::ScriptedDialogs>();
  std::shared_ptr<ScriptedQuestions> questions = std::make_shared<ScriptedQuestions>();
};

// A whole run as the user starts it (CopyMoveExecutor::CopyMove), waited for until it is over
// and told: its code, or -1 when it never ended.
inline int CopyMoveAndWait(const std::vector<std::filesystem::path>& sources, const std::filesystem::path& destFolder,
                           bool isCopy, bool rename, bool showErrors) {
  const auto ended = std::make_shared<std::optional<int>>();
  CopyMoveExecutor::CopyMove(sources, destFolder, isCopy, rename, showErrors, [ended](int code) { *ended = code; });
  if (!TestSupport::PumpUntil([&] { return ended->has_value(); }, 30000)) return -1;
  return **ended;
}

}  // namespace CopyMoveTest
