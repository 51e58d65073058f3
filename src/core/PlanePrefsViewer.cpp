/*
 * Shows a snapshot of a settings document in a two-column list. The constructor builds the empty
 * window; InitWithPPref copies the document's texts into rows and shows it, so later changes to
 * the document appear only after another call.
 */
#include "core/PlanePrefsViewer.h"

#include "core/PlanePrefs.h"
#include "core/TextFileIO.h"

#include <QTreeWidget>
#include <QVBoxLayout>

PlanePrefsViewer::PlanePrefsViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("名称未設定.ppref"));
  resize(439, 311);
  setMinimumSize(64, 64);

  ListBox1 = new QTreeWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setColumnCount(2);
  ListBox1->setHeaderLabels({QStringLiteral("key"), QStringLiteral("value")});
  ListBox1->setRootIsDecorated(false);
  ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ListBox1);
}

void PlanePrefsViewer::InitWithPPref(const PlanePrefs* doc) {
  // Without a document the rows and the title stay as they are.
  if (doc) {
    ListBox1->clear();
    auto addRow = [this](const QString& key, const QString& value) {
      // Constructing the item with ListBox1 as its parent appends it to the list, which then owns
      // it.
      new QTreeWidgetItem(ListBox1, QStringList{key, value});
    };
    addRow(QStringLiteral("Name"), doc->Name);
    addRow(QStringLiteral("Version"), QString::number(doc->Version));
    for (int64_t i = 0; i < doc->Count(); ++i) {
      const QString key = doc->GetKeyAtIndex(i);
      addRow(key, doc->GetPrefForKey(key));
    }
    // The error_code overload keeps a failed check from throwing; the title then stays unchanged.
    std::error_code ec;
    if (!doc->PrefFile.empty() && std::filesystem::exists(doc->PrefFile, ec))
      setWindowTitle(TextFileIO::DisplayName(doc->PrefFile));
  }
  show();
}

namespace PlanePrefDebugMng {

PlanePrefsViewer* OpenPlanePrefViewer(const PlanePrefs* doc) {
  auto* viewer = new PlanePrefsViewer();  // deletes itself when closed
  viewer->InitWithPPref(doc);
  return viewer;
}

}  // namespace PlanePrefDebugMng
