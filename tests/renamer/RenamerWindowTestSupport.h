#pragma once
// Set-up of the renamer window tests: a private home, configuration (the script library file)
// and data folder, scripted dialogs, logging captured, and a way to act in a modal window
// while it runs.
#include "renamer/Renamer.h"
#include "renamer/RenamerFileListModel.h"
#include "renamer/RenamerMng.h"
#include "renamer/RenamerUI_Editor.h"
#include "renamer/RenamerUI_FileListWindow.h"
#include "renamer/RenamerUI_ScriptLibWindow.h"

#include "core/Dictionary.h"
#include "core/ModMessage.h"
#include "support/ScriptedDialogs.h"
#include "viewer/ViewerTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace RenamerTest {

// Acts in the next modal window of type W once it shows (looked for from the event loop). The
// action must close the window; one that leaves it open fails the test and the window is
// closed, so a test never hangs on it. Scripts that never ran stop with their object.
template <class W>
class OnModal {
 public:
  explicit OnModal(std::function<void(W&)> act) : act_(std::move(act)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      W* window = dynamic_cast<W*>(QApplication::activeModalWidget());
      if (!window || !window->isVisible()) return;
      timer_.stop();
      ran = true;
      const QPointer<W> guard(window);
      act_(*window);
      if (guard && guard->isVisible()) {
        ADD_FAILURE() << "a renamer window was left open";
        guard->reject();
      }
    });
    timer_.start();
  }

  bool ran = false;

 private:
  std::function<void(W&)> act_;
  QTimer timer_;
};

template <class C>
C* Child(QWidget& window, const char* name) {
  C* child = window.findChild<C*>(QString::fromLatin1(name));
  EXPECT_TRUE(child) << name;
  return child;
}

inline QStringList PopupTexts(QWidget& window) {
  QStringList texts;
  QComboBox* pop = Child<QComboBox>(window, "PopScripts");
  for (int i = 0; i < pop->count(); ++i) texts << pop->itemText(i);
  return texts;
}

// Column 1 and 2 of each row: the present and the new name.
inline QStringList ListedNames(QWidget& window) {
  QStringList names;
  const QAbstractItemModel* model = Child<QTableView>(window, "LBFiles")->model();
  for (int r = 0; r < model->rowCount(); ++r)
    names << model->index(r, 1).data().toString() + QStringLiteral(" > ") + model->index(r, 2).data().toString();
  return names;
}

inline QString Text(QWidget& window, const char* label) { return Child<QLabel>(window, label)->text(); }

// The library's script of that name; empty when there is none.
inline QString LibraryScript(const QString& name) {
  return RenamerMng::ScriptLibrary()->Lookup(Variant(name), Variant()).ToString();
}

inline void Click(QWidget& window, const char* button) { Child<QPushButton>(window, button)->click(); }

class RenamerWindowFixture : public ViewerTest::ViewerFixture {
 protected:
  RenamerWindowFixture() { RenamerMng::InitRenamerMng(); }
  ~RenamerWindowFixture() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // Files with these names in a folder of the home; their paths in order.
  std::vector<std::filesystem::path> Files(std::initializer_list<const char*> names) {
    const std::filesystem::path folder = MakeFolder("Photos");
    std::vector<std::filesystem::path> files;
    for (const char* name : names) {
      files.push_back(folder / name);
      std::ofstream(files.back()) << name;
    }
    return files;
  }

  TestSupport::ScopedDialogs dialogs_;
};

}  // namespace RenamerTest
