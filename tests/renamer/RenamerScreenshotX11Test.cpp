// Writes docs/screens/renamer-file-list.png (a row of each icon) and renamer-editor.png (a
// palette row selected) into $ORVEL_SCREENSHOT_DIR. Run by hand, under Xvfb
// (xvfb-run -a -s "-screen 0 1280x1024x24") with QT_QPA_PLATFORM=xcb and
// ORVEL_SCREENSHOT_DIR=docs/screens:
//   build/tests/renamer/orvel_tests_renamer --gtest_also_run_disabled_tests --gtest_filter=*RenamerX11*
#include "RenamerWindowTestSupport.h"

#include <QDir>
#include <QWindow>

namespace RenamerTest {
namespace {

using RenamerX11 = RenamerWindowFixture;

void Save(QWidget& window, const char* name) {
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
  TestSupport::PumpFor(500);
  const QString target = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  ASSERT_TRUE(window.grab().save(QDir(target).filePath(QString::fromLatin1(name)), "PNG"));
}

TEST_F(RenamerX11, DISABLED_FileListAndEditor) {
  ASSERT_FALSE(qEnvironmentVariable("ORVEL_SCREENSHOT_DIR").isEmpty());
  auto job = std::make_shared<Renamer>(
      Files({"IMG_0012.JPG", "IMG_0013.JPG", "holiday 2024.jpeg", "scan:page.tif", "notes.txt"}));
  OnModal<RenamerUI_Editor> editor([&](RenamerUI_Editor& e) {
    QListWidget* selectors = Child<QListWidget>(e, "ListBox2");
    selectors->setCurrentRow(2);
    Save(e, "renamer-editor.png");
    Click(e, "PushButton3");
  });
  OnModal<RenamerUI_FileListWindow> list([&](RenamerUI_FileListWindow& w) {
    QComboBox* pop = Child<QComboBox>(w, "PopScripts");
    RenamerMng::ScriptLibrary()->SetValue(Variant(QStringLiteral("カスタム...")),
                                          Variant(QStringLiteral("[連番:01から]「_」[ファイル名]")));
    pop->setCurrentIndex(pop->findText(QStringLiteral("カスタム...")));
    // A warning of a script run, to show the fourth icon beside the job's own diagnostics.
    job->GetEntryAtIndex(4)->ReportError(RenamerError(2, 0, QStringLiteral("オペランドがありません")));
    job->GetEntryAtIndex(2)->ReportError(RenamerError(3, 0, QStringLiteral("他の項目と同じ名前になります")));
    w.UpdateList();
    Child<QTableView>(w, "LBFiles")->selectRow(2);
    Save(w, "renamer-file-list.png");
    Click(w, "PushButton1");
    Click(w, "PushButton4");
  });
  job->OpenFileListWindow();
  EXPECT_TRUE(list.ran);
  EXPECT_TRUE(editor.ran);
}

}  // namespace
}  // namespace RenamerTest
