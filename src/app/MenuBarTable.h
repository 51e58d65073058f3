#pragma once
// The rows of the menu bar, in the order of construction: each top menu's row and then its
// items, a submenu's items right after the submenu's row. Menu builds the bar from them. Names,
// catalogue keys and fixed captions are spelled exactly as the program's other parts look
// them up.
#include <QString>

#include <cstdint>
#include <vector>

namespace MenuBarTable {

// The class of the item a row makes.
enum class ItemClass {
  Plain,        // a plain item or separator
  Submenu,      // a plain item holding a submenu
  AutoHidden,   // MIAutoHidden
  File,         // FileMenuItem
  Theme,        // MITheme, the theme submenu
  PictureFilter,  // PictureFilterMenu, made through its maker
  About,        // an about-style item (the about box, the version check)
  Prefs,        // the preferences item
  Quit,         // the quit item (QuitMenuItem)
};

// A caption: a catalogue key looked up when the row is built, or a fixed text.
struct Caption {
  using Key = QString (*)(const QString& lang);
  Key key = nullptr;
  const char* fixed = nullptr;  // UTF-8

  Caption(Key catalogueKey) : key(catalogueKey) {}
  Caption(const char* fixedText) : fixed(fixedText) {}
  // The text in the language current now.
  QString Text() const;
  bool IsSeparator() const;
};

struct Row {
  const char* name;
  const char* parent;  // nullptr: a top menu of the bar
  Caption caption;
  const char* shortcut;  // nullptr: none; "Cmd+Shift+Option+L" notation
  ItemClass itemClass;
  bool autoEnabled;
  int64_t index = -1;  // an element of an item array; -1 for other items
};

// Every row of the bar.
const std::vector<Row>& Rows();

}  // namespace MenuBarTable
