#pragma once
// The small plus button after the last tab of a MivoTabBar: a tab item without title or close
// box, 20 pixels wide, whose icon is a drawn plus sign centred in the item. A press anywhere in
// it appends a new selected tab. It lives in the bar's second list (SysTabList), so it has no
// tab index.
//
// The item sets itself up when Create raises the base's Open and then raises Events.Open for
// its own subclasses, which set their look there. Main thread only.
#include "widgets/MivoTabItem.h"

class MivoTabAddTabItem : public MivoTabItem {
 public:
  explicit MivoTabAddTabItem(MivoTabBar* bar);

  // With a live bar and the press in the item: InsertNewTab(true, -1). Always false; neither
  // records the press nor repaints.
  bool MouseDown(int64_t x, int64_t y) override;

  // The icon square centred in the item, one pixel up and left of the exact centre.
  Coordinates::sRect AreaIcon() const override;

 protected:
  void HandleOpen() override;
};
