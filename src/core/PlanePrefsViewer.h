#pragma once
// A developer's window listing a PlanePrefs document: its name, its version and every pair.
// Deleted when closed. Main thread only.
#include <QWidget>

class PlanePrefs;
class QTreeWidget;

class PlanePrefsViewer : public QWidget {
  Q_OBJECT

 public:
  // Hidden until InitWithPPref; titled "名称未設定.ppref" until it shows a document with a file.
  explicit PlanePrefsViewer(QWidget* parent = nullptr);

  // Fills the list from doc (the document is not kept) and shows the window; without a
  // document, only shows it.
  void InitWithPPref(const PlanePrefs* doc);

 private:
  QTreeWidget* ListBox1 = nullptr;
};

namespace PlanePrefDebugMng {

// Opens another viewer window on doc at every call.
PlanePrefsViewer* OpenPlanePrefViewer(const PlanePrefs* doc);

}  // namespace PlanePrefDebugMng
