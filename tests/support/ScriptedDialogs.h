#pragma once
// The dialogs as a test scripts them: every ask is recorded, then answered with the next answer
// of its kind's script. A script that has run out answers as a user who takes the default
// button (alerts) or cancels (every other ask). A new kind of ask gets its record, its script
// and the same fallback. Header-only, so that this support library needs no program library:
// a test binary that includes it links orvel_core anyway.
//
// Install it for a scope with ScopedDialogs. Asked on the main thread, as the real dialogs.
#include "core/DialogService.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace TestSupport {

class ScriptedDialogs : public DialogService {
 public:
  struct TextAsk {
    QString defaultText;
    QString prompt;
    QString unitLabel;
  };
  struct ColorAsk {
    QColor initial;
    QString prompt;
  };
  struct SaveAsk {
    QString suggestedName;
    std::filesystem::path folder;
  };

  // Alerts: recorded, shown to onAlert, then answered by the next of alertAnswers, else by
  // answerAlert (which may throw, as a dialog that cannot show), else with the default button:
  // the action, or the cancel button of a destructive question.
  std::vector<AlertRequest> alerts;
  std::deque<AlertButton> alertAnswers;
  std::function<AlertButton(const AlertRequest&)> answerAlert;
  std::function<void(const AlertRequest&)> onAlert;
  // Messages that need no answer, recorded apart from the alerts.
  std::vector<AlertRequest> notices;
  // Text input: the next of textAnswers; "" (cancelled) when none is left.
  std::vector<TextAsk> textAsks;
  std::deque<QString> textAnswers;
  // Colour picker: the next of colorAnswers; an invalid colour (cancelled) when none is left.
  std::vector<ColorAsk> colorAsks;
  std::deque<QColor> colorAnswers;
  // Save dialog: the next of saveAnswers; an empty path (cancelled) when none is left.
  std::vector<SaveAsk> saveAsks;
  std::deque<std::filesystem::path> saveAnswers;
  // Save dialog with file types: every request, and the next of typedSaveAnswers; an empty
  // answer (cancelled) when none is left. Typed asks are not recorded in saveAsks. onTypedSave
  // sees each request while it is open, as a user who sets its accessory's options.
  std::vector<SaveFileRequest> typedSaveAsks;
  std::deque<SaveFileAnswer> typedSaveAnswers;
  std::function<void(const SaveFileRequest&)> onTypedSave;
  // Choose-folder dialog: the start folders asked with, and the next of folderAnswers; an empty
  // path (cancelled) when none is left.
  std::vector<std::filesystem::path> folderAsks;
  std::deque<std::filesystem::path> folderAnswers;
  // Open-file dialog: the start folders asked with, and the next of openAnswers; an empty path
  // (cancelled) when none is left.
  std::vector<std::filesystem::path> openAsks;
  std::deque<std::filesystem::path> openAnswers;
  // Page setup and print dialogs: counted, then answered by answerPageSetup / answerPrint, which
  // may change the layout or set the printer up (a PDF file, a page range); cancelled without.
  int pageSetupAsks = 0;
  std::function<bool(QPageLayout&)> answerPageSetup;
  int printAsks = 0;
  std::function<bool(QPrinter&)> answerPrint;

  AlertButton ShowAlert(const AlertRequest& request) override {
    alerts.push_back(request);
    if (onAlert) onAlert(request);
    if (std::optional<AlertButton> next = Next(alertAnswers)) return *next;
    if (answerAlert) return answerAlert(request);
    return request.destructive && !request.cancelCaption.isEmpty() ? AlertButton::Cancel : AlertButton::Action;
  }
  void ShowNotice(const AlertRequest& request) override { notices.push_back(request); }
  QString AskText(const QString& defaultText, const QString& prompt, const QString& unitLabel, QWidget*) override {
    textAsks.push_back({defaultText, prompt, unitLabel});
    return Next(textAnswers).value_or(QString());
  }
  QColor AskColor(const QColor& initial, const QString& prompt, QWidget*) override {
    colorAsks.push_back({initial, prompt});
    return Next(colorAnswers).value_or(QColor());
  }
  std::filesystem::path AskSaveFile(const QString& suggestedName, const std::filesystem::path& folder,
                                    QWidget*) override {
    saveAsks.push_back({suggestedName, folder});
    return Next(saveAnswers).value_or(std::filesystem::path());
  }
  SaveFileAnswer AskSaveFileWithTypes(const SaveFileRequest& request) override {
    typedSaveAsks.push_back(request);
    if (onTypedSave) onTypedSave(request);
    return Next(typedSaveAnswers).value_or(SaveFileAnswer());
  }
  std::filesystem::path AskFolder(const std::filesystem::path& folder, QWidget*) override {
    folderAsks.push_back(folder);
    return Next(folderAnswers).value_or(std::filesystem::path());
  }
  std::filesystem::path AskOpenFile(const std::filesystem::path& folder, QWidget*) override {
    openAsks.push_back(folder);
    return Next(openAnswers).value_or(std::filesystem::path());
  }

  bool AskPageSetup(QPageLayout& layout, QWidget*) override {
    ++pageSetupAsks;
    return answerPageSetup ? answerPageSetup(layout) : false;
  }
  bool AskPrint(QPrinter& printer, QWidget*) override {
    ++printAsks;
    return answerPrint ? answerPrint(printer) : false;
  }

  // The messages of the alerts, in order.
  QStringList AlertMessages() const {
    QStringList messages;
    for (const AlertRequest& alert : alerts) messages << alert.message;
    return messages;
  }
  // The default texts of the text asks, in order.
  QStringList TextDefaults() const {
    QStringList defaults;
    for (const TextAsk& ask : textAsks) defaults << ask.defaultText;
    return defaults;
  }

 private:
  template <class T>
  static std::optional<T> Next(std::deque<T>& script) {
    if (script.empty()) return std::nullopt;
    T answer = std::move(script.front());
    script.pop_front();
    return answer;
  }
};

// Installs a ScriptedDialogs for its scope, then the real dialogs again.
class ScopedDialogs {
 public:
  ScopedDialogs() { DialogService::Install(dialogs_); }
  ~ScopedDialogs() { DialogService::Install(nullptr); }
  ScopedDialogs(const ScopedDialogs&) = delete;
  ScopedDialogs& operator=(const ScopedDialogs&) = delete;

  ScriptedDialogs* operator->() const { return dialogs_.get(); }
  ScriptedDialogs& operator*() const { return *dialogs_; }

 private:
  std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
};

}  // namespace TestSupport
