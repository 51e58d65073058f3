#pragma once
// The about window: the artwork, the version and build, and links to the maker's pages. It
// greets the user during start-up after a version change (ShowWithVerInfo, then AppInited once
// start-up is over) and serves as the About box (ShowAsNormalAbout). Its OK button stores the
// default for sending error reports when the user changed it.
//
// A frameless, translucent window that floats above the others: a white rounded body, dragged
// by a press on it. Showing never blocks. One at a time (Instance); closing deletes it.
// Main thread.
#include "widgets/MenuHandlerTable.h"
#include "widgets/MenuWindowIF.h"
#include "widgets/TransparentWindow.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

class WinAboutOrvel : public TransparentWindow, public MenuWindowIF {
  Q_OBJECT

 public:
  // The open window, or a new hidden one.
  static WinAboutOrvel* Instance();

  // Opens an address in the default browser (QDesktopServices); false when none took it. Tests
  // install their own; nullptr restores the default.
  using UrlOpener = std::function<bool(const QUrl&)>;
  static void SetUrlOpener(UrlOpener opener);
  // Opens the address through the installed opener; when that fails the user is told
  // (OrvelViewersMng::TellCannotOpen) and false comes back.
  static bool OpenAddress(const QUrl& address);

  // The maker's pages: settings "App:HomePageURL" and "App:SocialPageURL" when they hold an
  // https address, else the defaults.
  static QString HomePageAddress();
  static QString SocialPageAddress();

  // The start-up greeting: the old version number (major × 100 + minor × 10 + bug, 0 when no
  // earlier run is known) against the running one, a start-up notice instead of OK, the box
  // disabled. Shown without taking the focus.
  void ShowWithVerInfo(int64_t oldVersion);
  // Start-up is over: OK instead of the notice, the box enabled with the current default.
  void AppInited();
  // The About box: OK, no notice; the text stays as it is. Shown and activated.
  void ShowAsNormalAbout();

  // Handlers of this window's menu items ("FileClose"): as the front window it answers Close
  // (Ctrl+W) like any other window.
  MenuHandlerTable::Handler FindMenuHandler(const QString& name) const { return menuHandlers_.Find(name); }
  const MenuHandlerTable& MenuHandlers() const override { return menuHandlers_; }
  void EnableMenuItems() override;

  // Controls, by their names.
  QLabel* STVerInfo() const { return stVerInfo_; }
  QLabel* STWait() const { return stWait_; }
  QLabel* STTwitter() const { return stTwitter_; }
  QLabel* StaticText5() const { return staticText5_; }
  QLabel* StaticText6() const { return staticText6_; }
  QLabel* StaticText8() const { return staticText8_; }
  QPushButton* PBClose() const { return pbClose_; }
  QCheckBox* CBSendErrReport() const { return cbSendErrReport_; }
  QWidget* Canvas1() const { return canvas1_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  QRegion PaintedShape() override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  WinAboutOrvel();

  void CreateControls();
  void AddMenuHandlers();
  QString VersionText() const;
  // Acts on a release inside one of the link labels.
  void OpenLink(QLabel* link);
  void PBClose_Action();
  bool FileClose_Action();
  void SaveSetting();
  void Centre();

  QLabel* staticText6_ = nullptr;
  QPushButton* pbClose_ = nullptr;
  QLabel* stWait_ = nullptr;
  QLabel* label1_ = nullptr;
  QCheckBox* cbSendErrReport_ = nullptr;
  QLabel* stVerInfo_ = nullptr;
  QLabel* staticText8_ = nullptr;
  QLabel* stTwitter_ = nullptr;
  QLabel* staticText5_ = nullptr;
  QWidget* canvas1_ = nullptr;
  MenuHandlerTable menuHandlers_;
};
