#pragma once
// File > Quit: choosing it asks the application to quit (App::RequestQuit); no menu handler
// runs for it. It is enabled in every pass, and carries Qt's quit role for desktops that move
// such an item into an application menu. Owned by its Qt parent. Main thread only.
#include "core/MenuItemIF.h"

#include <QAction>

class QuitMenuItem : public QAction, public MenuItemIF {
  Q_OBJECT

 public:
  explicit QuitMenuItem(QObject* parent = nullptr);

  void EnableMenu() override;
  // Requests the quit; always true.
  bool Action() override;
};
