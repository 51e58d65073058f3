#pragma once
// The making and reaching of the folder window's member widgets, shared by the window and its
// three parts (FolderWindowTabs, FolderWindowSidebar, FolderWindowStrip): a member is made with
// its objectName, rectangle and visibility, and reached through an accessor that throws once
// the widget has gone. Main thread only.
#include "core/Exceptions.h"

#include <QLatin1String>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace FolderWindowMembers {

// Member sizes stay within this.
inline constexpr int kMaxSize = 32000;

// The member, or NilObjectException "WinTabFolderView.<name>" once it has gone.
template <typename T>
T* Present(const QPointer<T>& member, const char* name) {
  if (!member) throw NilObjectException(QStringLiteral("WinTabFolderView.") + QLatin1String(name));
  return member.data();
}

// The new widget named and placed; hidden unless visible.
template <typename T>
T* Made(T* widget, const char* name, const QRect& rect, bool visible) {
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(rect);
  if (!visible) widget->hide();
  return widget;
}

}  // namespace FolderWindowMembers
